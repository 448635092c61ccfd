// The commodity editor and what it decides without windows: lock and read-only state, the
// change guard, prices by rights and flags, navigation, the measurement switch, the packing
// chain, suppliers' rows with one main supplier, pictures, the technical standard, and save,
// close and delete in one transaction.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rules/hscode.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/lookupsearch.h"
#include "forms/picktarget.h"
#include "lists/recordcommands.h"
#include "masterdata/commodity/commodityedit.h"
#include "masterdata/commodity/commoditylogic.h"
#include "masterdata/commodity/othersupplier.h"
#include "platform/picture/picture.h"
#include "platform/picture/pictureview.h"
#include "platform/rtf/richtexteditor.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "shell/shellfixture.h"
#include "support/picturefiles.h"
#include "support/messageboxes.h"
#include "support/faults.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QInputMethodEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTest>

using namespace kv;
using namespace kv::commodity;

namespace {

ItemRights rightsWith(bool granted, bool modify, const QString &scope)
{
    ItemRights r;
    r.item = kRightsItem;
    r.found = r.enter = r.granted = granted;
    r.modify = r.newRight = r.price = modify;
    r.modifyScope = scope;
    r.viewScope = ScopeAll;
    return r;
}

using Boxes = kvtest::MessageBoxes;

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    auto q = db.exec(sql, p, &err);
    return q && q->next() ? q->value(0) : QVariant();
}

int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return one(db, sql, p).toInt(); }

// The fixture, on top of the persons of the shell's tests (张三 of 业务一部 may change every
// commodity; 王五 has no entry for the catalogue):
//   G1  packing: carton 50 × 40 × 30 cm, 8 kg, containers 28 / 58 / 68 m³ and 21 / 26 / 26 t,
//       PCS in CTNS; supplier S1 with one main row; standard "{\rtf1 G1}"
//   G2  no photo row (no pictures, no standard)
//   G3  metric, 20' 33 m³, 40' 67.5 m³, 40'HQ empty; carton 60 × 40 × 30 cm, 12 / 10 kg
//   K0  supplier S2 at 5.5, no supplier rows;  K1  three supplier rows (S1 main, S2, S3)
//   F1  two tiers, one supplier row: the failing writes
//   A'1 every kind of satellite, some spelled "a'1";  A'10 the same satellites, stays
//   N1, N2, N3  the list of the navigation test
bool fill(const Db &db)
{
    if (!shelltest::seedPersons(db) || !shelltest::addPermits(db, QStringLiteral("002"), {{"商品资料", 3, 2, true, "全部"}}))
        return false;
    using kvtest::insert;
    for (const char *s : {"S1", "S2", "S3"})
        if (!insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(s)}, {QStringLiteral("customer"), QString::fromUtf8(s) + QStringLiteral(" Factory")}, {QStringLiteral("fenlei"), QStringLiteral("供应商")},
                                        {QStringLiteral("email"), QString::fromUtf8(s).toLower() + QStringLiteral("@factory.example")}, {QStringLiteral("webadd"), QStringLiteral("javascript:alert(1)")}}))
            return false;
    if (!insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("C1 Ltd")}, {QStringLiteral("brief"), QStringLiteral("C1")},
                                    {QStringLiteral("fenlei"), QStringLiteral("客户")}, {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")}}))
        return false;
    const auto item = [&](const char *code, QVariantMap values) {
        values.insert(QStringLiteral("bianhao"), QString::fromUtf8(code));
        values.insert(QStringLiteral("salesman"), QStringLiteral("张三"));
        values.insert(QStringLiteral("depart"), QStringLiteral("业务一部"));
        if (!values.contains(QStringLiteral("metric")))
            values.insert(QStringLiteral("metric"), QStringLiteral("公制"));
        return insert(db, QStringLiteral("commodity"), values);
    };
    if (!item("G1", {{QStringLiteral("length"), 50.0}, {QStringLiteral("width"), 40.0}, {QStringLiteral("height"), 30.0}, {QStringLiteral("grsctn"), 8.0}, {QStringLiteral("c20"), 28.0},
                     {QStringLiteral("c40"), 58.0}, {QStringLiteral("c40hq"), 68.0}, {QStringLiteral("c20wt"), 21}, {QStringLiteral("c40wt"), 26}, {QStringLiteral("c40hqwt"), 26},
                     {QStringLiteral("unit"), QStringLiteral("PCS")}, {QStringLiteral("packunit"), QStringLiteral("CTNS")}, {QStringLiteral("cust_id"), QStringLiteral("S1")}, {QStringLiteral("rmbprice"), 10.0},
                     {QStringLiteral("rate"), 8.0}, {QStringLiteral("prcsize"), 2}})
        || !insert(db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("G1")}, {QStringLiteral("tech"), QByteArray("{\\rtf1 G1}")}})
        || !insert(db, QStringLiteral("othersupplier"), {{QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("supplier_id"), QStringLiteral("S1")}, {QStringLiteral("bz"), true}})
        || !item("G2", {})
        || !item("G3", {{QStringLiteral("c20"), 33.0}, {QStringLiteral("c40"), 67.5}, {QStringLiteral("length"), 60.0}, {QStringLiteral("width"), 40.0}, {QStringLiteral("height"), 30.0},
                        {QStringLiteral("grsctn"), 12.0}, {QStringLiteral("netctn"), 10.0}})
        || !item("K0", {{QStringLiteral("cust_id"), QStringLiteral("S2")}, {QStringLiteral("rmbprice"), 5.5}})
        || !item("K1", {{QStringLiteral("cust_id"), QStringLiteral("S1")}}))
        return false;
    const auto supplier = [&](const char *gsitem, int n, const char *s, bool main) {
        return insert(db, QStringLiteral("othersupplier"), {{QStringLiteral("item"), n}, {QStringLiteral("gsitem"), QString::fromUtf8(gsitem)}, {QStringLiteral("supplier_id"), QString::fromUtf8(s)}, {QStringLiteral("bz"), main}});
    };
    if (!supplier("K1", 1, "S1", true) || !supplier("K1", 2, "S2", false) || !supplier("K1", 3, "S3", false))
        return false;
    if (!item("F1", {}) || !supplier("F1", 1, "S1", true)
        || !insert(db, QStringLiteral("minqty"), {{QStringLiteral("bianhao"), QStringLiteral("F1")}, {QStringLiteral("qty1"), 1.0}, {QStringLiteral("unitprice"), 3.0}})
        || !insert(db, QStringLiteral("minqty"), {{QStringLiteral("bianhao"), QStringLiteral("F1")}, {QStringLiteral("qty1"), 100.0}, {QStringLiteral("unitprice"), 2.5}}))
        return false;
    for (const char *code : {"A'1", "A'10"}) {
        if (!item(code, {}))
            return false;
        for (const QString &spelled : {QString::fromUtf8(code), QString::fromUtf8(code).toLower()}) {
            if (!insert(db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), spelled}}) || !insert(db, QStringLiteral("minqty"), {{QStringLiteral("bianhao"), spelled}})
                || !insert(db, QStringLiteral("othersupplier"), {{QStringLiteral("gsitem"), spelled}, {QStringLiteral("item"), 1}})
                || !insert(db, QStringLiteral("goods"), {{QStringLiteral("bianhao"), spelled}}) || !insert(db, QStringLiteral("goodscost"), {{QStringLiteral("bianhao"), spelled}}))
                return false;
        }
    }
    for (const char *code : {"N1", "N2", "N3"})
        if (!item(code, {{QStringLiteral("commodity"), QString::fromUtf8(code) + QStringLiteral(" cup")}}))
            return false;
    // One commodity per case of the conflict table; two of one HS code for the refund rate.
    for (const char *code : {"X1", "X2", "X3", "X4", "X5"})
        if (!item(code, {{QStringLiteral("commodity"), QString::fromUtf8(code) + QStringLiteral(" mug")}}))
            return false;
    return item("H1", {{QStringLiteral("hscode"), QStringLiteral("9503AB")}, {QStringLiteral("taxrate"), 5.0}})
        && item("H2", {{QStringLiteral("hscode"), QStringLiteral("9503ab")}, {QStringLiteral("taxrate"), 5.0}})
        && insert(db, QStringLiteral("hscode"), {{QStringLiteral("hscode"), QStringLiteral("9503AB")}, {QStringLiteral("taxrate"), 5.0}});
}

struct Env {
    Db db;
    std::unique_ptr<TdtmdlBusiness> business;
    std::unique_ptr<TdtmdlDocument> document;
    std::unique_ptr<shelltest::PersonList> persons;
};

Env *envFor(const QString &kind, QString *why)
{
    static QHash<QString, Env *> envs;
    Env *e = envs.value(kind);
    if (!e) {
        auto db = kvtest::dbForRow(why);
        if (!db)
            return nullptr;
        if (!fill(*db)) {
            *why = QStringLiteral("the fixture could not be written");
            return nullptr;
        }
        e = new Env{*db, std::make_unique<TdtmdlBusiness>(), std::make_unique<TdtmdlDocument>(), nullptr};
        DbError err;
        if (!e->business->DataModuleCreate(*db, &err) || !e->document->DataModuleCreate(*db, &err)) {
            *why = err.message + err.cause;
            return nullptr;
        }
        e->persons = std::make_unique<shelltest::PersonList>(*db);
        envs.insert(kind, e);
    }
    dtmdlBusiness = e->business.get();
    dtmdlDocument = e->document.get();
    e->persons->signIn(QStringLiteral("002"));
    // What the commodity page loads for its lookups.
    e->business->dataset(QStringLiteral("adodtstSupplier"))->open();
    return e;
}

// A list of commodities as the commodity page holds it.
std::unique_ptr<Dataset> listOf(const Db &db, const QString &prefix)
{
    auto list = std::make_unique<Dataset>(db);
    list->setSql(QStringLiteral("select bianhao, commodity from commodity where bianhao like :p order by bianhao"));
    list->setParam(QStringLiteral("p"), prefix + QStringLiteral("%"));
    list->open();
    return list;
}

// Moves to the first row whose number field holds `value`.
bool moveToNumber(Dataset &ds, const QString &field, double value)
{
    for (int r = 0; r < ds.recordCount(); ++r)
        if (ds.moveTo(r) && ds.num(field) == value)
            return true;
    return false;
}

void closeEditor(TfrmCommodityEdit *ed)
{
    if (ed)
        ed->closeWithoutSaving();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void typeInto(forms::Form *form, const QString &field, const QString &text)
{
    auto *e = form->controlAs<QLineEdit>(field);
    QVERIFY2(e, qPrintable(field));
    e->setText(text);
    emit e->editingFinished();
}

using kvtest::refuseWrites;

bool refuseDeletes(const Db &db, const QString &table, bool on)
{
    return refuseWrites(db, table, QStringLiteral("delete"), on);
}

// Answers the message boxes in turn: the questions from `answers` (yes when it runs out).
struct AnswerQueue {
    QStringList shown;
    QList<bool> answers;
    AnswerQueue()
    {
        setMessageHooks([this](const QString &, const QString &t) { shown << t; },
                        [this](const QString &, const QString &t) {
                            shown << t;
                            return answers.isEmpty() || answers.takeFirst();
                        });
    }
    ~AnswerQueue() { setMessageHooks({}, {}); }
};

// A partner picker that picks one supplier at once.
void installFakeCustlist(const QString &supplier, int *opened = nullptr, QVariantMap *options = nullptr)
{
    forms::registerPicker(QStringLiteral("TfrmCustlist"), [supplier, opened, options](QWidget *, forms::PickTargetPtr t, const QVariantMap &o) {
        if (opened)
            ++*opened;
        if (options)
            *options = o;
        QString message;
        forms::deliverPick(t, {{QStringLiteral("cust_id"), supplier}, {QStringLiteral("customer"), supplier + QStringLiteral(" Factory")}}, &message);
    });
}

QString flagsText(std::initializer_list<bool> flags, const QString &letters)
{
    QString out;
    int i = 0;
    for (bool f : flags) {
        out += f ? letters.at(i) : QChar(u'-');
        ++i;
    }
    return out;
}

} // namespace

// The environment of a database kind: the data tag's, or a row's "kind" column.
#define COMMODITY_ENV_OF(var, kind)                                                \
    QString why_;                                                                  \
    Env *var = envFor(kind, &why_);                                                \
    if (!var) {                                                                    \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));              \
        QSKIP(qPrintable(why_));                                                   \
    }
#define COMMODITY_ENV(var) COMMODITY_ENV_OF(var, QTest::currentDataTag())

class TestCommodityEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); } // what New, Edit and the line sources know of each kind
    // A failed case leaves no editor behind for the next.
    void cleanup()
    {
        if (TfrmCommodityEdit *ed = TfrmCommodityEdit::instance()) {
            ed->discard();
            closeEditor(ed);
        }
    }

    // ---- decisions without windows -------------------------------------------------------

    // The lock and read-only table: modify right × lock × scope, an unknown scope, no entry.
    void state_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("expected"); // read-only, lock, unlock as "rlu" with '-'
        QTest::addColumn<QString>("caption");
        const QString ro = QStringLiteral("商品资料(只读)--公司货号：G1");
        const QString out = QStringLiteral("商品资料-(只读)"), locked = QStringLiteral("商品资料--(只读)"), open = QStringLiteral("商品资料");
        QTest::newRow("no entry") << false << false << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << false << QStringLiteral("r--") << ro;
        QTest::newRow("no right") << true << false << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << false << QStringLiteral("r--") << ro;
        QTest::newRow("no right, locked") << true << false << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << true << QStringLiteral("r--") << ro;
        QTest::newRow("all") << true << true << QStringLiteral("全部") << QStringLiteral("业务二部") << QStringLiteral("赵六") << false << QStringLiteral("-l-") << open;
        QTest::newRow("all, locked") << true << true << QStringLiteral("全部") << QStringLiteral("业务二部") << QStringLiteral("赵六") << true << QStringLiteral("r-u") << locked;
        QTest::newRow("dept, in") << true << true << QStringLiteral("本部门") << QStringLiteral("业务一部") << QStringLiteral("赵六") << false << QStringLiteral("-l-") << open;
        QTest::newRow("dept, out") << true << true << QStringLiteral("本部门") << QStringLiteral("业务二部") << QStringLiteral("张三") << false << QStringLiteral("r--") << out;
        QTest::newRow("dept, in, locked") << true << true << QStringLiteral("本部门") << QStringLiteral("业务一部") << QStringLiteral("赵六") << true << QStringLiteral("r-u") << locked;
        QTest::newRow("dept, out, locked") << true << true << QStringLiteral("本部门") << QStringLiteral("业务二部") << QStringLiteral("张三") << true << QStringLiteral("r--") << locked;
        QTest::newRow("own, in") << true << true << QStringLiteral("本人") << QStringLiteral("业务二部") << QStringLiteral("张三") << false << QStringLiteral("-l-") << open;
        QTest::newRow("own, out") << true << true << QStringLiteral("本人") << QStringLiteral("业务一部") << QStringLiteral("李四") << false << QStringLiteral("r--") << out;
        QTest::newRow("own, out, locked") << true << true << QStringLiteral("本人") << QStringLiteral("业务一部") << QStringLiteral("李四") << true << QStringLiteral("r--") << locked;
        QTest::newRow("unknown scope") << true << true << QStringLiteral("部分") << QStringLiteral("业务一部") << QStringLiteral("张三") << false << QStringLiteral("r--") << out;
        QTest::newRow("unknown scope, locked") << true << true << QStringLiteral("部分") << QStringLiteral("业务一部") << QStringLiteral("张三") << true << QStringLiteral("r--") << locked;
    }
    void state()
    {
        QFETCH(bool, granted);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, locked);
        QFETCH(QString, expected);
        QFETCH(QString, caption);
        const forms::GuardContext ctx{rightsWith(granted, modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), false};
        const EditorState s = editorState(ctx, {QString(), depart, salesman}, locked, QStringLiteral(" G1 "));
        QCOMPARE(flagsText({s.readOnly, s.lockEnabled, s.unlockEnabled}, QStringLiteral("rlu")), expected);
        QCOMPARE(s.caption, caption);
    }

    // The guard stops at the first refusal: right, department, own records, then the lock.
    void guardOrder_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("refusal");
        const QString noRight = QStringLiteral("您没有修改数据的权限。"), notOwn = QStringLiteral("您没有修改本单数据的权限。");
        QTest::newRow("may") << true << QStringLiteral("全部") << QStringLiteral("业务二部") << QStringLiteral("赵六") << false << QString();
        QTest::newRow("no right before the scope") << false << QStringLiteral("本人") << QStringLiteral("业务二部") << QStringLiteral("赵六") << true << noRight;
        QTest::newRow("other department") << true << QStringLiteral("本部门") << QStringLiteral("业务二部") << QStringLiteral("张三") << true << noRight;
        QTest::newRow("not own") << true << QStringLiteral("本人") << QStringLiteral("业务一部") << QStringLiteral("李四") << true << notOwn;
        QTest::newRow("locked, in scope") << true << QStringLiteral("本人") << QStringLiteral("业务一部") << QStringLiteral("张三") << true << lockedText();
        QTest::newRow("unknown scope") << true << QStringLiteral("部分") << QStringLiteral("业务一部") << QStringLiteral("张三") << false << noRight;
    }
    void guardOrder()
    {
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, locked);
        QFETCH(QString, refusal);
        // The approval switch has no say over the catalogue.
        const forms::GuardContext ctx{rightsWith(true, modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), true};
        const auto r = commandRefusal(ctx, {QStringLiteral("已审批"), depart, salesman}, locked);
        QCOMPARE(r.value_or(QString()), refusal);
    }

    // What a person sees of the prices: the price right, then 显示采购信息 and 显示销售信息.
    void prices_data()
    {
        QTest::addColumn<bool>("price");
        QTest::addColumn<bool>("caigou");
        QTest::addColumn<bool>("xiaoshou");
        // factory, export, summary, tiers, supplier grid, supplier prices, coded price, history, cost panels
        QTest::addColumn<QString>("shown");
        QTest::newRow("everything") << true << true << true << QStringLiteral("FESTGPCHK");
        QTest::newRow("no price right") << false << true << true << QStringLiteral("----G----");
        QTest::newRow("no purchase prices") << true << false << true << QStringLiteral("-EST--CH-");
        QTest::newRow("no sales prices") << true << true << false << QStringLiteral("F---GP-HK");
        QTest::newRow("neither flag") << true << false << false << QStringLiteral("-------H-");
        QTest::newRow("nothing") << false << false << false << QStringLiteral("---------");
    }
    void prices()
    {
        QFETCH(bool, price);
        QFETCH(bool, caigou);
        QFETCH(bool, xiaoshou);
        QFETCH(QString, shown);
        const PriceVisibility v = priceVisibility(price, caigou, xiaoshou);
        QCOMPARE(flagsText({v.factoryPrice, v.exportPrice, v.summary, v.tiers, v.supplierGrid, v.supplierPrices,
                            v.codedPrice, v.history, v.costPanels}, QStringLiteral("FESTGPCHK")),
                 shown);
    }

    void navigationButtons_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("firstPage");
        QTest::addColumn<QString>("expected"); // first, prior, next, last
        QTest::newRow("first of three") << 0 << 3 << true << QStringLiteral("--nl");
        QTest::newRow("middle") << 1 << 3 << true << QStringLiteral("fpnl");
        QTest::newRow("last") << 2 << 3 << true << QStringLiteral("fp--");
        QTest::newRow("only row") << 0 << 1 << true << QStringLiteral("----");
        QTest::newRow("another page") << 1 << 3 << false << QStringLiteral("----");
        QTest::newRow("no list") << -1 << 0 << true << QStringLiteral("----");
    }
    void navigationButtons()
    {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(bool, firstPage);
        QFETCH(QString, expected);
        const NavigationButtons b = commodity::navigationButtons(row, count, firstPage);
        QCOMPARE(flagsText({b.first, b.prior, b.next, b.last}, QStringLiteral("fpnl")), expected);
    }

    // Container capacities with a change of system: the Part's own figures.
    void capacities_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("toImperial");
        QTest::addColumn<double>("expected");
        QTest::newRow("33 m3") << 33.0 << true << 1165.0;      // 33 / 0.0283168 = 1165.38
        QTest::newRow("67.5 m3") << 67.5 << true << 2384.0;    // 2383.74
        QTest::newRow("1165 ft3") << 1165.0 << false << 32.99; // 32.9891
        QTest::newRow("2384 ft3") << 2384.0 << false << 67.51; // 67.5073
        QTest::newRow("half a foot, to even") << 0.0141584 << true << 0.0;
    }
    void capacities()
    {
        QFETCH(double, value);
        QFETCH(bool, toImperial);
        QFETCH(double, expected);
        QCOMPARE(double(convertedCapacity(value, toImperial)), expected);
    }

    void addresses()
    {
        QCOMPARE(addressUrl(QStringLiteral("s1@factory.example"), AddressKind::Mail)->toString(), QStringLiteral("mailto:s1@factory.example"));
        QCOMPARE(addressUrl(QStringLiteral("www.factory.example"), AddressKind::Web)->toString(), QStringLiteral("http://www.factory.example"));
        QCOMPARE(addressUrl(QStringLiteral("https://factory.example/a"), AddressKind::Web)->scheme(), QStringLiteral("https"));
        for (const char *bad : {"javascript:alert(1)", "file:///etc/passwd", "ftp://factory.example", "  "})
            QVERIFY2(!addressUrl(QString::fromUtf8(bad), AddressKind::Web), bad);
    }

    // ---- the editor ---------------------------------------------------------------------------

    // Without an entry for "商品资料" the editor opens read-only, whatever the page's rights were.
    void rightsSnapshot_data() { kvtest::addDbKinds(); }
    void rightsSnapshot()
    {
        COMMODITY_ENV(env);
        Boxes boxes;
        env->persons->signIn(QStringLiteral("004"));
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("g1"), nullptr, false);
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("商品资料(只读)--公司货号：G1"));
        QVERIFY(!ed->commandAction(int(Command::Lock))->isEnabled());
        QVERIFY(!ed->commandAction(int(Command::Delete))->isEnabled());
        QVERIFY(ed->form()->controlAs<QLineEdit>(QStringLiteral("commodity"))->isReadOnly());
        ed->addTier();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("您没有修改数据的权限。"));
        closeEditor(ed);
        env->persons->signIn(QStringLiteral("002"));
    }

    // Prices hidden in the window by the two flags.
    void priceHiding_data() { kvtest::addDbKinds(); }
    void priceHiding()
    {
        COMMODITY_ENV(env);
        session().PersonRights[size_t(Right::caigou)] = false;
        session().PersonRights[size_t(Right::xiaoshou)] = true;
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("G1"), nullptr, false);
        QVERIFY(ed);
        QVERIFY(ed->form()->control(QStringLiteral("rmbprice"))->isHidden());
        QVERIFY(!ed->form()->control(QStringLiteral("usdprice"))->isHidden());
        QVERIFY(ed->suppliersGrid()->isHidden());
        QVERIFY(ed->findChild<QToolButton *>(QStringLiteral("btnSupplierPrices"))->isHidden());
        QVERIFY(!ed->tiersGrid()->parentWidget()->isHidden());
        closeEditor(ed);
        session().PersonRights[size_t(Right::caigou)] = true;
        session().PersonRights[size_t(Right::xiaoshou)] = false;
        ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("G1"), nullptr, false);
        QVERIFY(!ed->form()->control(QStringLiteral("rmbprice"))->isHidden());
        QVERIFY(ed->form()->control(QStringLiteral("usdprice"))->isHidden());
        QVERIFY(ed->form()->control(QStringLiteral("curency"))->isHidden());
        QVERIFY(ed->tiersGrid()->parentWidget()->isHidden());
        QVERIFY(!ed->suppliersGrid()->isHidden());
        closeEditor(ed);
        session().PersonRights[size_t(Right::xiaoshou)] = true;
    }

    // inner × outer → pieces per carton → the container text, typed into the packing page.
    // Carton 50 × 40 × 30 cm = 0.06 m³, 3 × 4 = 12 pieces, 8 kg:
    //   20'   28 m³ / 0.06 = 466.67 → 467 cartons, 3736 kg ≤ 21 t → 5604 pieces
    //   40'   58 / 0.06 = 966.67 → 967 cartons, 7736 kg ≤ 26 t → 11604 pieces
    //   40'HQ 68 / 0.06 = 1133.33 → 1133 cartons, 9064 kg ≤ 26 t → 13596 pieces
    void packingChain_data() { kvtest::addDbKinds(); }
    void packingChain()
    {
        COMMODITY_ENV(env);
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("G1"), nullptr, false);
        QVERIFY(ed);
        Dataset *c = dtmdlBusiness->dataset(QStringLiteral("adodtstCommodity"));
        typeInto(ed->packingForm(), QStringLiteral("inner"), QStringLiteral("3"));
        typeInto(ed->packingForm(), QStringLiteral("outer"), QStringLiteral("4"));
        QCOMPARE(c->num(QStringLiteral("qtyctn")), 12.0);
        QCOMPARE(ed->packingForm()->controlAs<QLineEdit>(QStringLiteral("qtyctn"))->text(), QStringLiteral("12"));
        QCOMPARE(c->value(QStringLiteral("cnterqty")).toString(),
                 QStringLiteral("20' 5604PCS OR 467CTNS\r\n40' 11604PCS OR 967CTNS\r\n40'HQ 13596PCS OR 1133CTNS"));
        // A carton without a height leaves the text as it was.
        typeInto(ed->packingForm(), QStringLiteral("height"), QStringLiteral("0"));
        typeInto(ed->packingForm(), QStringLiteral("inner"), QStringLiteral("2"));
        QCOMPARE(c->num(QStringLiteral("qtyctn")), 8.0);
        QVERIFY(c->value(QStringLiteral("cnterqty")).toString().startsWith(QStringLiteral("20' 5604PCS")));
        ed->discard();
        closeEditor(ed);
    }

    // The measurement switch both ways: capacities converted, captions follow, carton kept.
    void metricSwitch_data() { kvtest::addDbKinds(); }
    void metricSwitch()
    {
        COMMODITY_ENV(env);
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("G3"), nullptr, false);
        QVERIFY(ed);
        Dataset *c = dtmdlBusiness->dataset(QStringLiteral("adodtstCommodity"));
        QCOMPARE(ed->unitCaption(QStringLiteral("weight")), QStringLiteral("KGS"));
        auto *metric = ed->packingForm()->controlAs<QComboBox>(QStringLiteral("metric"));
        QVERIFY(metric);
        const auto choose = [metric](const QString &system) {
            metric->setCurrentText(system); // as the user chooses it
            emit metric->activated(metric->currentIndex());
        };
        choose(QStringLiteral("英制"));
        QCOMPARE(c->str(QStringLiteral("metric")), QStringLiteral("英制"));
        QCOMPARE(c->num(QStringLiteral("c20")), 1165.0);
        QCOMPARE(c->num(QStringLiteral("c40")), 2384.0);
        QVERIFY(c->isNull(QStringLiteral("c40hq")));
        QCOMPARE(ed->unitCaption(QStringLiteral("weight")), QStringLiteral("lbs"));
        QCOMPARE(ed->unitCaption(QStringLiteral("length")), QStringLiteral("IN"));
        QCOMPARE(ed->unitCaption(QStringLiteral("volume")), QStringLiteral("CBFT"));
        kvtest::shoot(ed, QStringLiteral("commodity-imperial"));
        choose(QStringLiteral("英制")); // the same system again converts nothing
        QCOMPARE(c->num(QStringLiteral("c20")), 1165.0);
        choose(QStringLiteral("公制"));
        QCOMPARE(c->num(QStringLiteral("c20")), 32.99);
        QCOMPARE(c->num(QStringLiteral("c40")), 67.51);
        QCOMPARE(ed->unitCaption(QStringLiteral("volume")), QStringLiteral("CBM"));
        for (const auto &[field, value] : {std::pair{"length", 60.0}, {"width", 40.0}, {"height", 30.0}, {"grsctn", 12.0}, {"netctn", 10.0}})
            QCOMPARE(c->num(QString::fromUtf8(field)), value);
        ed->discard();
        closeEditor(ed);
    }

    // Suppliers: a commodity without rows, adding in the middle, one main supplier, the
    // main-supplier step; written only by the editor's save.
    void suppliers_data() { kvtest::addDbKinds(); }
    void suppliers()
    {
        COMMODITY_ENV(env);
        Boxes boxes;
        Dataset *rows = dtmdlBusiness->dataset(QStringLiteral("adoOtherSupplier"));
        Dataset *c = dtmdlBusiness->dataset(QStringLiteral("adodtstCommodity"));

        // K0 has no rows: the dialog starts with one for its own supplier and price.
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("K0"), nullptr, false);
        QVERIFY(ed);
        {
            TfrmOtherSupplier dlg(c, rows, ed->rights(), {}, ed);
            QCOMPARE(rows->recordCount(), 1);
            QCOMPARE(rows->num(QStringLiteral("item")), 1.0);
            QCOMPARE(rows->str(QStringLiteral("supplier_id")), QStringLiteral("S2"));
            QCOMPARE(rows->num(QStringLiteral("unitprice")), 5.5);
            QVERIFY(rows->flag(QStringLiteral("bz")));
            dlg.accept();
        }
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from othersupplier where gsitem='K0'")), 0); // not yet
        QVERIFY(ed->isDirty());
        QVERIFY(ed->save());
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from othersupplier where gsitem='K0' and bz=:t"), {{QStringLiteral("t"), true}}), 1);
        closeEditor(ed);

        // K1: rows 1, 2, 3; adding while the second is current gives 4, not a second 3.
        ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("K1"), nullptr, false);
        QVERIFY(ed);
        {
            TfrmOtherSupplier dlg(c, rows, ed->rights(), {}, ed);
            QVERIFY(rows->locate(QStringLiteral("item"), 2));
            dlg.addRow();
            QCOMPARE(rows->num(QStringLiteral("item")), 4.0);
            QVERIFY(!rows->flag(QStringLiteral("bz")));
            rows->setValue(QStringLiteral("supplier_id"), QStringLiteral("S2"));
            rows->post();
            // Ticking S3 as main supplier takes the flag from S1.
            QVERIFY(rows->locate(QStringLiteral("item"), 3));
            rows->setValue(QStringLiteral("bz"), true);
            rows->post();
            QCoreApplication::processEvents();
            QCOMPARE(mainSuppliers(*rows), QStringList{QStringLiteral("S3")});
            dlg.accept();
        }
        QCOMPARE(c->str(QStringLiteral("cust_id")), QStringLiteral("S3")); // the commodity's main supplier follows
        QCOMPARE(ed->mainSupplierBox()->currentData().toString(), QStringLiteral("S3"));

        // "查找供货商" picks S1: the only main supplier again, no new row.
        int opened = 0;
        QVariantMap options;
        installFakeCustlist(QStringLiteral("S1"), &opened, &options);
        ed->findSupplier();
        QCOMPARE(opened, 1);
        QCOMPARE(options.value(QStringLiteral("kind")).toString(), QStringLiteral("供应商"));
        QCOMPARE(c->str(QStringLiteral("cust_id")), QStringLiteral("S1"));
        QCOMPARE(mainSuppliers(*rows), QStringList{QStringLiteral("S1")});
        QCOMPARE(rows->recordCount(), 4);
        // … and a supplier without a row gets the next free number.
        QVERIFY(kvtest::insert(env->db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("S9")}, {QStringLiteral("fenlei"), QStringLiteral("供应商")}}));
        installFakeCustlist(QStringLiteral("S9"));
        ed->findSupplier();
        QCOMPARE(rows->recordCount(), 5);
        QCOMPARE(rows->num(QStringLiteral("item")), 5.0);
        QCOMPARE(mainSuppliers(*rows), QStringList{QStringLiteral("S9")});
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from othersupplier where gsitem='K1'")), 3); // nothing written yet
        QVERIFY(ed->save());
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from othersupplier where gsitem='K1'")), 5);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from othersupplier where gsitem='K1' and bz=:t"), {{QStringLiteral("t"), true}}), 1);
        QCOMPARE(count(env->db, QStringLiteral("select count(distinct item) from othersupplier where gsitem='K1'")), 5);
        QCOMPARE(one(env->db, QStringLiteral("select cust_id from commodity where bianhao='K1'")).toString(), QStringLiteral("S9"));

        // The supplier's addresses open only as mail and web addresses.
        QList<QUrl> openedUrls;
        setOpenUrlHook([&](const QUrl &url) { openedUrls << url; });
        QVERIFY(rows->locate(QStringLiteral("supplier_id"), QStringLiteral("S2")));
        ed->mailSupplier();
        ed->visitSupplierSite(); // "javascript:alert(1)" is refused
        setOpenUrlHook({});
        QCOMPARE(openedUrls, QList<QUrl>{QUrl(QStringLiteral("mailto:s2@factory.example"))});
        QVERIFY(boxes.shown.last().contains(QStringLiteral("不能打开")));
        forms::registerPicker(QStringLiteral("TfrmCustlist"), {});
        closeEditor(ed);
    }

    // Save and close with a satellite write that the database refuses: nothing is written, the
    // commodity's own message with what failed, the edits stay, the window stays open.
    // Closing asks "确认退出吗？": no keeps the window, yes saves and fails the same way. Delete
    // with a failing satellite: nothing deleted, window open.
    void saveCloseDelete_data() { kvtest::addDbKinds(); }
    void saveCloseDelete()
    {
        COMMODITY_ENV(env);
        Boxes boxes;
        Dataset *c = dtmdlBusiness->dataset(QStringLiteral("adodtstCommodity"));
        Dataset *tiers = dtmdlBusiness->dataset(QStringLiteral("adoMinqty"));
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("F1"), nullptr, false);
        QVERIFY(ed);
        QPointer<TfrmCommodityEdit> alive(ed);
        typeInto(ed->form(), QStringLiteral("commodity"), QStringLiteral("Cup"));
        QVERIFY(moveToNumber(*tiers, QStringLiteral("qty1"), 100));
        tiers->setValue(QStringLiteral("unitprice"), 2.4);
        tiers->post();
        QVERIFY(refuseWrites(env->db, QStringLiteral("minqty"), QStringLiteral("update"), true));
        QVERIFY(!ed->save());
        QVERIFY2(boxes.shown.last().startsWith(QStringLiteral("数据保存出错，你所做的修改未被保存.\n保存“数量价格”时出错")),
                 qPrintable(boxes.shown.last()));
        QVERIFY(boxes.shown.last().contains(QStringLiteral("refused"))); // the cause
        QVERIFY(one(env->db, QStringLiteral("select commodity from commodity where bianhao='F1'")).isNull());
        QCOMPARE(c->str(QStringLiteral("commodity")), QStringLiteral("Cup"));
        QVERIFY(ed->isDirty());
        boxes.answerYes = false;
        QVERIFY(!ed->close());
        QCOMPARE(boxes.shown.last(), QStringLiteral("确认退出吗？"));
        boxes.answerYes = true;
        QVERIFY(!ed->close());
        QVERIFY(alive);
        QVERIFY(boxes.shown.last().contains(QStringLiteral("数量价格")));
        QVERIFY(one(env->db, QStringLiteral("select commodity from commodity where bianhao='F1'")).isNull());
        QVERIFY(refuseWrites(env->db, QStringLiteral("minqty"), QStringLiteral("update"), false));
        // Discard, then the same edit saves.
        ed->discard();
        QCOMPARE(c->str(QStringLiteral("commodity")), QString());
        typeInto(ed->form(), QStringLiteral("commodity"), QStringLiteral("Cup"));
        QVERIFY(ed->save());
        QCOMPARE(one(env->db, QStringLiteral("select commodity from commodity where bianhao='F1'")).toString(), QStringLiteral("Cup"));

        // Delete refused by the database in a satellite: everything stays, the window too.
        QVERIFY(refuseDeletes(env->db, QStringLiteral("othersupplier"), true));
        boxes.answerYes = true;
        ed->deleteCommodity();
        QVERIFY(alive);
        QVERIFY(boxes.shown.last().startsWith(QStringLiteral("删除失败")));
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from commodity where bianhao='F1'")), 1);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from minqty where bianhao='F1'")), 2);
        QVERIFY(refuseDeletes(env->db, QStringLiteral("othersupplier"), false));
        closeEditor(ed);
    }

    // Another user changes or deletes the record while it is open: the save is refused with the
    // engine's message and the window offers to read the record again (keeping nothing) or to
    // drop the edits and close. Either way the window can be left, also by closing every window
    // at once, as the main window's 退出 does.
    void conflict_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("deleted"); // the other user deletes instead of changing
        QTest::addColumn<bool>("reload");  // the answer: read again, or drop the edits and close
        int n = 0;
        for (const char *kind : {"sqlite", "postgres"}) {
            n = 0;
            for (bool deleted : {false, true})
                for (bool reload : {true, false})
                    QTest::addRow("%s %s, %s", kind, deleted ? "deleted" : "changed", reload ? "reload" : "close")
                        << QString::fromUtf8(kind) << QStringLiteral("X%1").arg(++n) << deleted << reload;
        }
    }
    void conflict()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(bool, deleted);
        QFETCH(bool, reload);
        COMMODITY_ENV_OF(env, kind);
        AnswerQueue boxes;
        const QVariantMap key{{QStringLiteral("k"), code}};
        auto *ed = TfrmCommodityEdit::open(nullptr, code, nullptr, false);
        QVERIFY(ed);
        QPointer<TfrmCommodityEdit> alive(ed);
        typeInto(ed->form(), QStringLiteral("commodity"), QStringLiteral("mine"));
        Db other = kvtest::secondConnection(env->db, QStringLiteral("conflict-") + QTest::currentDataTag());
        QVERIFY(deleted ? other.exec(QStringLiteral("delete from commodity where bianhao=:k"), key).has_value()
                        : other.exec(QStringLiteral("update commodity set commodity='theirs' where bianhao=:k"), key).has_value());
        other.close();

        boxes.answers = {reload};
        QVERIFY(!ed->save());
        QVERIFY2(boxes.shown.first().contains(deleted ? QStringLiteral("已被其他用户删除。") : QStringLiteral("已被其他用户修改，对方的修改已保存。")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(!boxes.shown.first().contains(Dataset::updateErrorText()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Nothing of the user's is written.
        QCOMPARE(one(env->db, QStringLiteral("select commodity from commodity where bianhao=:k"), key).toString(),
                 deleted ? QString() : QStringLiteral("theirs"));
        if (reload && !deleted) {
            QVERIFY(alive);
            QCOMPARE(ed->form()->controlAs<QLineEdit>(QStringLiteral("commodity"))->text(), QStringLiteral("theirs"));
            QVERIFY(!ed->isDirty());
            // The same edit on the record read again saves.
            typeInto(ed->form(), QStringLiteral("commodity"), QStringLiteral("mine"));
            QVERIFY(ed->save());
            QCOMPARE(one(env->db, QStringLiteral("select commodity from commodity where bianhao=:k"), key).toString(), QStringLiteral("mine"));
            // The program can be left: closing every window closes the editor.
            boxes.answers = {true}; // 确认退出吗？
            QApplication::closeAllWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!alive);
    }

    // The same refusal met on the way out: closing every window (the main window's 退出) asks
    // "确认退出吗？", the save is refused, and dropping the edits closes the editor.
    void conflictOnExit_data() { kvtest::addDbKinds(); }
    void conflictOnExit()
    {
        COMMODITY_ENV(env);
        AnswerQueue boxes;
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("X5"), nullptr, false);
        QVERIFY(ed);
        QPointer<TfrmCommodityEdit> alive(ed);
        typeInto(ed->form(), QStringLiteral("commodity"), QStringLiteral("mine"));
        QVERIFY(env->db.exec(QStringLiteral("update commodity set remark='theirs' where bianhao='X5'")).has_value());
        boxes.answers = {true, false}; // 确认退出吗？ yes; then drop the edits and close
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        QCOMPARE(boxes.shown.value(0), QStringLiteral("确认退出吗？"));
        QVERIFY(boxes.shown.value(1).contains(QStringLiteral("已被其他用户修改，对方的修改已保存。")));
        QCOMPARE(one(env->db, QStringLiteral("select commodity from commodity where bianhao='X5'")).toString(), QStringLiteral("X5 mug"));
    }

    // A refund rate changed through the HS codes while a commodity of that code is open is the
    // program's own change: the editor's save stores the user's edit and the new rate (and the
    // other commodity of the code, spelled in another case, has the rate too).
    void hsRateWhileOpen_data() { kvtest::addDbKinds(); }
    void hsRateWhileOpen()
    {
        COMMODITY_ENV(env);
        Boxes boxes;
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("H1"), nullptr, false);
        QVERIFY(ed);
        typeInto(ed->form(), QStringLiteral("commodity"), QStringLiteral("Teddy bear"));
        Dataset hs(env->db);
        hs.setSql(QStringLiteral("select * from hscode order by hscode"));
        hs.setBatch(true);
        QVERIFY(hs.open());
        QVERIFY(hs.locate(QStringLiteral("hscode"), QStringLiteral("9503AB")));
        hs.setValue(QStringLiteral("taxrate"), 13.0);
        DbError err;
        QVERIFY2(rules::saveHsCodes(hs, true, &err), qPrintable(err.message + err.cause));
        QCOMPARE(one(env->db, QStringLiteral("select taxrate from commodity where bianhao='H2'")).toDouble(), 13.0);
        // Back in the editor (its activation) the new rate shows, and the edit stays.
        ed->activate();
        QCOMPARE(ed->form()->controlAs<QLineEdit>(QStringLiteral("taxrate"))->text().toDouble(), 13.0);
        QCOMPARE(ed->form()->controlAs<QLineEdit>(QStringLiteral("commodity"))->text(), QStringLiteral("Teddy bear"));

        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(one(env->db, QStringLiteral("select commodity from commodity where bianhao='H1'")).toString(), QStringLiteral("Teddy bear"));
        QCOMPARE(one(env->db, QStringLiteral("select taxrate from commodity where bianhao='H1'")).toDouble(), 13.0);
        QCOMPARE(ed->form()->controlAs<QLineEdit>(QStringLiteral("commodity"))->text(), QStringLiteral("Teddy bear"));

        // A rate the user typed himself meanwhile is his.
        typeInto(ed->form(), QStringLiteral("taxrate"), QStringLiteral("9"));
        QVERIFY(hs.locate(QStringLiteral("hscode"), QStringLiteral("9503AB")));
        hs.setValue(QStringLiteral("taxrate"), 15.0);
        QVERIFY(rules::saveHsCodes(hs, true, &err));
        QVERIFY(ed->save());
        QCOMPARE(one(env->db, QStringLiteral("select taxrate from commodity where bianhao='H1'")).toDouble(), 9.0);
        closeEditor(ed);
    }

    // Delete removes the loaded record and every row that hangs on it, spelled in any case;
    // a neighbour whose code extends it stays.
    void deleteWithSatellites_data() { kvtest::addDbKinds(); }
    void deleteWithSatellites()
    {
        COMMODITY_ENV(env);
        Boxes boxes;
        // Codes ignore letter case: a second commodity "a'1" cannot exist beside "A'1".
        DbError err;
        QVERIFY(!env->db.exec(QStringLiteral("insert into commodity (bianhao) values ('a''1')"), {}, &err).has_value());
        auto list = listOf(env->db, QStringLiteral("A"));
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("A'1"), list.get(), false);
        QVERIFY(ed);
        QPointer<TfrmCommodityEdit> alive(ed);
        boxes.answerYes = false;
        ed->deleteCommodity();
        QVERIFY(alive);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from commodity where bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("A'1")}}), 1);
        boxes.answerYes = true;
        ed->deleteCommodity();
        QCOMPARE(boxes.shown.last(), QStringLiteral("删除当前资料？"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        for (const char *t : {"commodity", "photo", "minqty", "goods", "goodscost"}) {
            QCOMPARE(count(env->db, QStringLiteral("select count(*) from %1 where bianhao in ('A''1', 'a''1')").arg(QString::fromUtf8(t))), 0);
            QCOMPARE(count(env->db, QStringLiteral("select count(*) from %1 where bianhao='A''10'").arg(QString::fromUtf8(t))), qstrcmp(t, "commodity") ? 2 : 1);
        }
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from othersupplier where gsitem in ('A''1', 'a''1')")), 0);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from othersupplier where gsitem='A''10'")), 2);
        QCOMPARE(list->recordCount(), 1); // the page list read again
    }

    // Stepping through the page's list with unsaved edits: save, discard, or stay.
    void navigation_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("shown");   // the record shown afterwards
        QTest::addColumn<QString>("stored");  // N1's name in the database afterwards
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s save", kind) << QString::fromUtf8(kind) << int(SaveChoice::Save) << QStringLiteral("N2") << QStringLiteral("edited");
            QTest::addRow("%s discard", kind) << QString::fromUtf8(kind) << int(SaveChoice::Discard) << QStringLiteral("N2") << QStringLiteral("N1 cup");
            QTest::addRow("%s cancel", kind) << QString::fromUtf8(kind) << int(SaveChoice::Cancel) << QStringLiteral("N1") << QStringLiteral("N1 cup");
        }
    }
    void navigation()
    {
        QFETCH(QString, kind);
        QFETCH(int, choice);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        COMMODITY_ENV_OF(env, kind);
        Boxes boxes;
        boxes.saveChoice = SaveChoice(choice);
        QVERIFY(env->db.exec(QStringLiteral("update commodity set commodity='N1 cup' where bianhao='N1'")).has_value());
        auto list = listOf(env->db, QStringLiteral("N"));
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("N1"), list.get(), false);
        QVERIFY(ed);
        QVERIFY(!ed->commandAction(int(Command::First))->isEnabled());
        QVERIFY(ed->commandAction(int(Command::Next))->isEnabled());
        Dataset *c = dtmdlBusiness->dataset(QStringLiteral("adodtstCommodity"));

        // Without edits no question is asked.
        QVERIFY(ed->navigate(TfrmCommodityEdit::Move::Last));
        QCOMPARE(ed->code(), QStringLiteral("N3"));
        QVERIFY(!ed->commandAction(int(Command::Next))->isEnabled());
        QVERIFY(!ed->commandAction(int(Command::Last))->isEnabled());
        QVERIFY(ed->navigate(TfrmCommodityEdit::Move::First));
        QCOMPARE(boxes.saveQuestions, 0);

        typeInto(ed->form(), QStringLiteral("commodity"), QStringLiteral("edited"));
        ed->navigate(TfrmCommodityEdit::Move::Next);
        QCOMPARE(boxes.saveQuestions, 1);
        QCOMPARE(ed->code(), shown);
        QCOMPARE(c->str(QStringLiteral("bianhao")), shown);
        QCOMPARE(one(env->db, QStringLiteral("select commodity from commodity where bianhao='N1'")).toString(), stored);
        QCOMPARE(ed->isDirty(), SaveChoice(choice) == SaveChoice::Cancel);
        // Another page switches the navigation off.
        ed->pages()->setCurrentIndex(1);
        QVERIFY(!ed->commandAction(int(Command::Prior))->isEnabled());
        ed->pages()->setCurrentIndex(0);
        ed->discard();
        closeEditor(ed);
    }

    // Pictures are written at once; the main picture brings its thumbnail and file name.
    void pictures_data() { kvtest::addDbKinds(); }
    void pictures()
    {
        COMMODITY_ENV(env);
        Boxes boxes;
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("cup.png"));
        QVERIFY(kvtest::writeFile(png, kvtest::qtEncoded(kvtest::testPicture(300, 200), "png")));
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("G2"), nullptr, false); // no photo row yet
        QVERIFY(ed);
        QVERIFY(ed->insertPicture(1, png));
        const QVariantMap key{{QStringLiteral("k"), QStringLiteral("G2")}};
        QCOMPARE(picture::jpegSize(one(env->db, QStringLiteral("select photo from photo where bianhao=:k"), key).toByteArray()).value_or(QSize()), QSize(300, 200));
        QCOMPARE(picture::jpegSize(one(env->db, QStringLiteral("select smallphoto from photo where bianhao=:k"), key).toByteArray()).value_or(QSize()), QSize(120, 80));
        Dataset *c = dtmdlBusiness->dataset(QStringLiteral("adodtstCommodity"));
        QCOMPARE(c->str(QStringLiteral("photofile")), QFileInfo(png).absoluteFilePath()); // with the record's save
        QVERIFY(!ed->picturePane(1)->isEmpty());
        QVERIFY(ed->insertPicture(3, png));
        QVERIFY(!one(env->db, QStringLiteral("select 图片三 from photo where bianhao=:k"), key).isNull());
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from photo where bianhao=:k"), key), 1);
        ed->deletePicture(1);
        QVERIFY(one(env->db, QStringLiteral("select photo from photo where bianhao=:k"), key).isNull());
        QVERIFY(one(env->db, QStringLiteral("select smallphoto from photo where bianhao=:k"), key).isNull());
        QVERIFY(ed->picturePane(1)->isEmpty());
        // A file that is no picture leaves the row as it was.
        const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
        QVERIFY(kvtest::writeFile(bad, "not a picture"));
        QVERIFY(!ed->insertPicture(2, bad));
        QVERIFY(one(env->db, QStringLiteral("select 图片二 from photo where bianhao=:k"), key).isNull());
        QVERIFY(!one(env->db, QStringLiteral("select 图片三 from photo where bianhao=:k"), key).isNull());
        ed->discard();
        closeEditor(ed);
    }

    // The technical standard belongs to the record shown: an empty one clears the editor,
    // typed text survives a modal dialog (no reload on activation), and a save writes it into
    // its own record's row only; a picture inserted is stored at once.
    void techStandard_data() { kvtest::addDbKinds(); }
    void techStandard()
    {
        COMMODITY_ENV(env);
        auto list = listOf(env->db, QStringLiteral("G"));
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("G1"), list.get(), false);
        QVERIFY(ed);
        rtf::RichTextEditor *tech = ed->techPane();
        QCOMPARE(tech->textEdit()->toPlainText().trimmed(), QStringLiteral("G1"));
        QVERIFY(!ed->isDirty());
        QVERIFY(ed->navigate(TfrmCommodityEdit::Move::Next));
        QCOMPARE(ed->code(), QStringLiteral("G2"));
        QVERIFY(tech->isEmpty());
        QVERIFY(ed->save());
        QVERIFY(one(env->db, QStringLiteral("select tech from photo where bianhao='G2'")).isNull());

        // Typed text, then a modal dialog and the activation that follows it.
        tech->textEdit()->setFocus();
        QInputMethodEvent chinese; // as an input method commits it
        chinese.setCommitString(QStringLiteral("杯体无毛刺 "));
        QCoreApplication::sendEvent(tech->textEdit(), &chinese);
        QTest::keyClicks(tech->textEdit(), QStringLiteral("No burrs"));
        QVERIFY(tech->isModified());
        {
            QDialog dialog(ed);
            QTimer::singleShot(0, &dialog, &QDialog::accept);
            dialog.exec();
        }
        QEvent activation(QEvent::ActivationChange);
        QCoreApplication::sendEvent(ed, &activation);
        QCOMPARE(tech->textEdit()->toPlainText(), QStringLiteral("杯体无毛刺 No burrs"));
        QVERIFY(ed->isDirty());
        QVERIFY(ed->save());
        QVERIFY(!ed->isDirty());
        const QByteArray stored = one(env->db, QStringLiteral("select tech from photo where bianhao='G2'")).toByteArray();
        QVERIFY(rtf::isRtf(stored));
        QCOMPARE(rtf::toPlainText(stored).trimmed(), QStringLiteral("杯体无毛刺 No burrs"));
        QCOMPARE(one(env->db, QStringLiteral("select tech from photo where bianhao='G1'")).toByteArray(), QByteArray("{\\rtf1 G1}"));

        // A picture inserted into the standard is stored with it at once.
        QCOMPARE(tech->insertPicture(kvtest::testPicture(40, 30)), QString());
        QVERIFY(!tech->isModified());
        QVERIFY(one(env->db, QStringLiteral("select tech from photo where bianhao='G2'")).toByteArray().contains("\\pict"));
        closeEditor(ed);
    }

    // Lock and unlock are written with the record; the lock makes it read-only at once.
    void lock_data() { kvtest::addDbKinds(); }
    void lock()
    {
        COMMODITY_ENV(env);
        Boxes boxes;
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("N3"), nullptr, false);
        QVERIFY(ed);
        QVERIFY(!ed->isReadOnly());
        QVERIFY(ed->commandAction(int(Command::Lock))->isEnabled());
        QVERIFY(!ed->commandAction(int(Command::Unlock))->isEnabled());
        ed->lockRecord();
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("商品资料--(只读)"));
        QCOMPARE(one(env->db, QStringLiteral("select zt from commodity where bianhao='N3'")).toString(), kLocked);
        QVERIFY(ed->commandAction(int(Command::Unlock))->isEnabled());
        ed->addTier();
        QCOMPARE(boxes.shown.value(0), lockedText());
        ed->unlockRecord();
        QVERIFY(!ed->isReadOnly());
        QVERIFY(one(env->db, QStringLiteral("select zt from commodity where bianhao='N3'")).toString().isEmpty());
        closeEditor(ed);
    }

    // The commodity page opens the editor modally for Edit and modeless for a new record;
    // every page is shown for a look.
    void openFromPage_data() { kvtest::addDbKinds(); }
    void openFromPage()
    {
        COMMODITY_ENV(env);
        installKinds();
        auto list = listOf(env->db, QStringLiteral("G"));
        lists::RecordRequest r;
        r.moduleCode = 1;
        r.key = QStringLiteral("G1");
        r.list = list.get();
        QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
        TfrmCommodityEdit *ed = TfrmCommodityEdit::instance();
        QVERIFY(ed);
        QCOMPARE(ed->windowModality(), Qt::ApplicationModal);
        QCOMPARE(list->str(QStringLiteral("bianhao")), QStringLiteral("G1"));
        QCOMPARE(ed->pages()->count(), 5);
        QVERIFY(ed->pages()->isTabEnabled(4));
        QVERIFY(ed->commandAction(int(Command::Print))->isEnabled());
        if (qEnvironmentVariableIsSet("KV_SHOTS")) {
            closeEditor(ed);
            session().PersonRights[size_t(Right::xiaoshou)] = true;
            QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
            ed = TfrmCommodityEdit::instance();
            for (int i = 0; i < 3; ++i) {
                ed->pages()->setCurrentIndex(i);
                QTest::qWait(50);
                ed->grab().save(QStringLiteral("/tmp/commodity-page%1-%2.png").arg(i).arg(QTest::currentDataTag()));
            }
            qobject_cast<QTabWidget *>(ed->techPane()->parentWidget()->parentWidget())->setCurrentIndex(1);
            ed->techPane()->setRtf("{\\rtf1\\ansi\\ansicpg936 {\\b 1.} \\'b2\\'c4\\'c1\\'cf ASTM D4236\\par 2. EN71-3\\par}");
            QTest::qWait(50);
            ed->grab().save(QStringLiteral("/tmp/commodity-page2b-%1.png").arg(QTest::currentDataTag()));
            ed->pages()->setCurrentIndex(0);
            TfrmOtherSupplier dlg(dtmdlBusiness->dataset(QStringLiteral("adodtstCommodity")), dtmdlBusiness->dataset(QStringLiteral("adoOtherSupplier")),
                                  ed->rights(), {}, ed);
            dlg.show();
            QTest::qWait(50);
            dlg.grab().save(QStringLiteral("/tmp/commodity-suppliers.png"));
            dlg.reject();
            ed->discard();
        }
        closeEditor(ed);
        r.key = QStringLiteral("G2");
        r.newRecord = true;
        QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
        ed = TfrmCommodityEdit::instance();
        QVERIFY(ed);
        QCOMPARE(ed->code(), QStringLiteral("G2"));
        QCOMPARE(ed->windowModality(), Qt::NonModal);
        closeEditor(ed);
    }

    // "所属客户" among a hundred thousand customers is typed: a name found ignoring letter
    // case takes its customer, a name that two customers share asks which, a name of none says
    // so and keeps the customer; the box never reads the whole list.
    void buyerIsTypedAndLookedUp_data() { kvtest::addDbKinds(); }
    void buyerIsTypedAndLookedUp()
    {
        COMMODITY_ENV(env);
        const Db &db = env->db;
        QVERIFY(db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                                       "INSERT INTO customer (cust_id, brief, customer, fenlei, salesman, depart) "
                                       "SELECT 'K' || i, 'Brief ' || i, 'Hanse Trading ' || i, '客户', '张三', '业务一部' FROM n")));
        QVERIFY(db.exec(QStringLiteral("UPDATE customer SET brief = 'Twins & Co' WHERE cust_id IN ('K17', 'K71')")));
        Boxes boxes;
        QStringList offered;
        setChoiceHook([&offered](const QString &, const QString &, const QStringList &choices) {
            offered = choices;
            return 1;
        });
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("G2"), nullptr, false);
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowActive(ed));
        Dataset *c = dtmdlBusiness->dataset(QStringLiteral("adodtstCommodity"));
        auto *box = ed->form()->controlAs<forms::LookupSearch>(QStringLiteral("buyer_id"));
        QVERIFY(box);
        QCOMPARE(box->accessibleName(), QStringLiteral("所属客户"));

        // Typed in another case: the completer offers it, Enter takes it.
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("hanse trading 4242"));
        QTRY_VERIFY(box->completer()->completionModel()->rowCount() > 0);
        QVERIFY(box->completer()->completionModel()->index(0, 0).data().toString().startsWith(QLatin1String("K4242")));
        QTest::keyClick(box->completer()->popup(), Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(c->str(QStringLiteral("buyer_id")), QStringLiteral("K4242"));
        QCOMPARE(box->text(), QStringLiteral("K4242"));
        QCOMPARE(box->nameLabel()->text(), QStringLiteral("Brief 4242"));

        // A name of two customers asks which; the second is taken. (Enter moved the focus on:
        // the user clicks into the field again.)
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("TWINS & CO"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(offered.size(), 2);
        QVERIFY(offered.at(0).startsWith(QLatin1String("K17")) && offered.at(1).startsWith(QLatin1String("K71")));
        QCOMPARE(c->str(QStringLiteral("buyer_id")), QStringLiteral("K71"));

        // A name of none: said, and the customer stays.
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("nobody at all"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(boxes.shown.last().startsWith(QStringLiteral("所属客户“nobody at all”不存在")));
        QCOMPARE(c->str(QStringLiteral("buyer_id")), QStringLiteral("K71"));
        QCOMPARE(box->text(), QStringLiteral("K71"));

        setChoiceHook({});
        ed->discard();
        closeEditor(ed);
        QVERIFY(db.exec(QStringLiteral("DELETE FROM customer WHERE cust_id LIKE 'K%'")));
    }
};

QTEST_MAIN(TestCommodityEdit)
#include "test_commodityedit.moc"
