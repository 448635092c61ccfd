// The catalogue update from document lines as users meet it: "更新商品库" of the quotation and
// the export contract editors (right, question, dialog), the dialog driven through its
// controls, and on both databases what the update writes: commodities created and updated in
// one transaction, the line pictures with their thumbnails, prices kept in another currency,
// an inquiry's supplier prices, a failure or a cancel that leaves nothing.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "contracts/export/kind.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/engine/progresssink.h"
#include "data/rights.h"
#include "data/rules/commodityupdate.h"
#include "linesources/comupdate.h"
#include "linesources/comupdatedialog.h"
#include "linesources/install.h"
#include "linesources/pricecomupdate.h"
#include "lists/listpage.h"
#include "lists/pagedescriptor.h"
#include "forms/pagegrid.h"
#include "lists/recordcommands.h"
#include "quotations/quotation/kind.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/sample/sampleedit.h"
#include "quotations/sample/samplelogic.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/quotationwindow.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::linesources;

namespace {

using M = QVariantMap;
using kvtest::insert;

QVariant one(const Db &db, const QString &sql, const M &p = {}) { return kvtest::firstValue(db, sql, p); }
int count(const Db &db, const QString &sql, const M &p = {}) { return kvtest::countOf(db, sql, p); }
bool exec(const Db &db, const QString &sql, const M &p = {}) { return shelltest::exec(db, sql, p); }

QByteArray jpeg(int w, int h, Qt::GlobalColor colour = Qt::red)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return out;
}

QSize sizeOf(const QVariant &blob)
{
    QImage image;
    image.loadFromData(blob.toByteArray());
    return image.size();
}

// 张三 (002) may change quotations and export contracts; customers C1, factories F1 and F2;
// the settings' tax rates 13 and 9.
bool fill(const Db &db)
{
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}, {"出口合同", 13, 12, true, "全部"},
                                                                  {"寄样管理", 70, 1, true, "全部"}})
        && insert(db, QStringLiteral("customer"), {{"cust_id", "C1"}, {"customer", "C1 Trading Ltd"}, {"brief", "C1"}, {"fenlei", "客户"}})
        && insert(db, QStringLiteral("customer"), {{"cust_id", "F1"}, {"customer", "宁波工厂"}, {"brief", "F1"}, {"fenlei", "供应商"}})
        && insert(db, QStringLiteral("customer"), {{"cust_id", "F2"}, {"customer", "义乌工厂"}, {"brief", "F2"}, {"fenlei", "供应商"}})
        && exec(db, QStringLiteral("update yuqi set taxrate=13, addtax=9"));
}

#define COMUPDATE_ENV(var) KV_WINDOW_ENV(var, fill)

bool addDocument(const Db &db, const QString &no, const QString &category, const QString &cust, const QString &currency)
{
    return insert(db, QStringLiteral("price"), {{"pricelist_id", no}, {"category", category}, {"cust_id", cust}, {"salesman", "张三"},
                                                {"depart", "业务一部"}, {"zt", "未审批"}, {"prcsize", 2}, {"paixv", "序号"},
                                                {"metric", "公制"}, {"curency", currency}, {"usdrate1", 1.0},
                                                {"wdate", QDateTime(QDate::currentDate(), QTime(9, 0))}});
}

bool addLine(const Db &db, const QString &no, int item, const QString &gsitem, bool ticked, const M &more = {})
{
    M v{{"pricelist_id", no}, {"item", item}, {"gsitem", gsitem}, {"unit", "PCS"}, {"punit", "一"}, {"update_new", ticked}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        v.insert(it.key(), it.value());
    return insert(db, QStringLiteral("pricelst"), v);
}

bool addCommodity(const Db &db, const QString &key, const QString &currency, double usdprice)
{
    return insert(db, QStringLiteral("commodity"), {{"bianhao", key}, {"curency", currency}, {"usdprice", usdprice}, {"commodity", "OLD NAME"},
                                                    {"metric", "公制"}, {"prcsize", 2}, {"wdate", QDateTime(QDate(2020, 1, 1), QTime())}});
}

// Quotation `no` in USD for C1: `<p>-NEW` (not in the catalogue, 150 × 100 picture and four
// more), `<p>-OLD` (in USD at 1.00, 90 × 180 picture), `<p>-EUR` (kept in EUR at 3.00), each
// ticked, and `<p>-OFF` not ticked.
bool addThreeLineQuotation(const Db &db, const QString &no, const QString &p)
{
    const QString fresh = p + QStringLiteral("-NEW"), old = p + QStringLiteral("-OLD"), euro = p + QStringLiteral("-EUR"),
                  off = p + QStringLiteral("-OFF");
    const M names{{"commodity", "TEDDY"}, {"description", "TEDDY BEAR 30CM"}, {"description_c", "熊"}, {"commodity_c", "毛绒熊"}};
    auto with = [&names](const M &more) {
        M m = names;
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            m.insert(it.key(), it.value());
        return m;
    };
    return addDocument(db, no, QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("USD"))
        && addCommodity(db, old, QStringLiteral("USD"), 1.0) && addCommodity(db, euro, QStringLiteral("EUR"), 3.0)
        && addLine(db, no, 1, fresh, true, with({{"unitprice", 1.5}, {"length", 50}, {"qtyctn", 24}, {"MOD", 100}, {"packunit", "CTNS"}}))
        && addLine(db, no, 2, old, true, with({{"unitprice", 2.5}, {"length", 0}, {"MOD", 200}}))
        && addLine(db, no, 3, euro, true, with({{"unitprice", 4.5}}))
        && addLine(db, no, 4, off, false, with({{"unitprice", 9.0}}))
        && insert(db, QStringLiteral("pricephoto"), {{"pricelist_id", no}, {"gsitem", fresh}, {"photo", jpeg(150, 100)}, {"图片二", jpeg(20, 20)},
                                                     {"图片三", jpeg(30, 30)}, {"图片四", jpeg(40, 40)}, {"图片五", jpeg(50, 50)}})
        && insert(db, QStringLiteral("pricephoto"), {{"pricelist_id", no}, {"gsitem", old}, {"photo", jpeg(90, 180)}, {"图片二", jpeg(20, 20)},
                                                     {"图片三", jpeg(30, 30)}, {"图片四", jpeg(40, 40)}, {"图片五", jpeg(50, 50)}});
}

// The lines of a quotation or inquiry as an editor holds them, and a target over them.
struct Held {
    std::unique_ptr<Dataset> header, lines;
    LineTargetPtr target;
};
Held hold(const Db &db, int kind, const QString &no)
{
    Held h;
    h.header = std::make_unique<Dataset>(db);
    h.header->setSql(QStringLiteral("select * from price where pricelist_id=:n"));
    h.header->setParam(QStringLiteral("n"), no);
    h.lines = std::make_unique<Dataset>(db);
    h.lines->setSql(QStringLiteral("select * from pricelst where pricelist_id=:n order by item"));
    h.lines->setParam(QStringLiteral("n"), no);
    h.lines->setBatch(true);
    if (!h.header->open() || !h.lines->open())
        return h;
    h.target = headerLineTarget(kind, h.header.get(), h.lines.get());
    return h;
}

// A shipping document and its lines, held as the shipping editor holds them.
Held holdShipping(const Db &db, const QString &no)
{
    Held h;
    h.header = std::make_unique<Dataset>(db);
    h.header->setSql(QStringLiteral("select * from document where invoice_id=:n"));
    h.header->setParam(QStringLiteral("n"), no);
    h.lines = std::make_unique<Dataset>(db);
    h.lines->setSql(QStringLiteral("select * from details where invoice_id=:n order by item"));
    h.lines->setParam(QStringLiteral("n"), no);
    if (!h.header->open() || !h.lines->open())
        return h;
    h.target = headerLineTarget(18, h.header.get(), h.lines.get());
    return h;
}

QSet<int> allBoxes()
{
    QSet<int> out;
    for (const rules::UpdateBox &b : rules::updateBoxes())
        out.insert(b.number);
    return out;
}

// A progress that asks to stop at step `stopAt`.
struct StoppingProgress : ProgressSink {
    int stopAt;
    int steps = 0;
    explicit StoppingProgress(int at) : stopAt(at) {}
    void start(const QString &, int) override {}
    bool step(int row) override
    {
        steps = row;
        return row < stopAt;
    }
    void finish() override {}
};

// The rows of goods list `code` as the page reads them (all data), by column name: those whose
// `column` is `number` (the database is shared by the test's cases).
QList<M> listRows(const Db &db, int code, const QString &column, const QString &number)
{
    QList<M> out;
    const lists::PageDescriptor *d = lists::descriptorVariant(code, false); // 104 per export line
    if (!d)
        return out;
    lists::PageLoad in;
    in.scopeLevel = ScopeAll;
    in.day = QDate::currentDate();
    const BoundQuery q = lists::pageQuery(*d, in);
    DbError err;
    auto rows = db.exec(q.sql, q.params, &err);
    while (rows && rows->next()) {
        M row;
        const QSqlRecord rec = rows->record();
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i), rows->value(i));
        if (row.value(column).toString() == number)
            out << row;
    }
    if (!rows)
        qWarning("%s", qPrintable(err.message));
    return out;
}

// Goods for the lists: quotation Q1 quotes the new item NEW1 (5.5 USD, purchase price 30,
// with its pictures); OLD1 is in the catalogue (USD, export 1, purchase 2, 工厂货号 KEEP,
// English description OLD DESC); export contract E1 sells OLD1 at 7.25 (24 a carton, no
// description); purchase contract P1 buys it at 33.
bool fillGoods(const Db &db)
{
    return insert(db, QStringLiteral("price"), {{"pricelist_id", "Q1"}, {"cust_id", "C1"}, {"curency", "USD"}, {"category", "报价"},
                                               {"salesman", "张三"}, {"depart", "业务一部"}, {"wdate", QDateTime::currentDateTime()}})
        && insert(db, QStringLiteral("pricelst"), {{"pricelist_id", "Q1"}, {"gsitem", "NEW1"}, {"unitprice", 5.5}, {"gcprice", 30.0},
                                                  {"gcitem", "F-1"}, {"khitem", "K-1"}, {"commodity", "BEAR"}, {"description", "PLUSH BEAR"},
                                                  {"description_c", "毛绒熊"}, {"commodity_c", "熊"}, {"unit", "PCS"}, {"punit", "一"},
                                                  {"length", 40.0}})
        && insert(db, QStringLiteral("pricephoto"), {{"pricelist_id", "Q1"}, {"gsitem", "NEW1"}, {"photo", jpeg(300, 200)},
                                                    {"图片二", jpeg(20, 20, Qt::blue)}, {"图片三", jpeg(20, 20, Qt::green)}})
        && insert(db, QStringLiteral("commodity"), {{"bianhao", "OLD1"}, {"curency", "USD"}, {"usdprice", 1.0}, {"rmbprice", 2.0},
                                                   {"gcitem", "KEEP"}, {"description", "OLD DESC"}})
        && insert(db, QStringLiteral("contract"), {{"cntr_id", "E1"}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"curency", "USD"},
                                                  {"salesman", "张三"}, {"depart", "业务一部"}, {"sdate", QDateTime::currentDateTime()}})
        && insert(db, QStringLiteral("cdetails"), {{"cntr_id", "E1"}, {"item", 1}, {"xvhao", 1}, {"gsitem", "OLD1"}, {"unitprice", 7.25},
                                                  {"qtyctn", 24.0}, {"gcitem", ""}, {"quantity", 10.0}})
        && insert(db, QStringLiteral("contract"), {{"cntr_id", "P1"}, {"cntr_type", "购货合同"}, {"cust_id", "F1"}, {"curency", "RMB"},
                                                  {"salesman", "张三"}, {"depart", "业务一部"}, {"sdate", QDateTime::currentDateTime()}})
        && insert(db, QStringLiteral("cdetails"), {{"cntr_id", "P1"}, {"item", 1}, {"gsitem", "OLD1"}, {"unitprice", 33.0}, {"quantity", 10.0}});
}

} // namespace

class TestComUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds();
        installLineSources();
    }
    void init()
    {
        kvtest::startSession();
        kvtest::grant(Right::xiaoshou);
        kvtest::grant(Right::caigou);
    }
    void cleanup()
    {
        kvtest::closeQuietly(quotations::TfrmPriceEdit::instance());
        kvtest::closeQuietly(contracts::TfrmContractEdit::instance());
        kvtest::closeQuietly(quotations::TfrmSample::instance());
    }

    // "更新商品库" of the quotation editor with three ticked lines: one commodity created with
    // the catalogue's defaults, two updated; the price kept for the commodity kept in EUR; the
    // five pictures with thumbnails 150×100 → 120×80 and 90×180 → 60×120.
    void fromQuotationEditor_data() { kvtest::addDbKinds(); }
    void fromQuotationEditor()
    {
        COMUPDATE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addThreeLineQuotation(db, QStringLiteral("QU-1"), QStringLiteral("A")));
        kvtest::grant(Right::updt);
        kvtest::MessageBoxes boxes;
        auto *ed = kvtest::openQuote(QStringLiteral("QU-1"));
        QVERIFY(ed);
        bool seen = false;
        kvtest::whenModal<TfrmComUpdate>([&seen](TfrmComUpdate *d) {
            seen = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("更新选项"));
            QVERIFY(d->box(19)->isVisible());        // pictures: a quotation's
            QVERIFY(!d->box(27)->isChecked());       // barcodes not ticked at start
            QCOMPARE(d->lineGrid()->model()->rowCount(), 4);
            QCOMPARE(d->lineGrid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("公司货号"));
            kvtest::shoot(d, QStringLiteral("comupdate"));
            QTest::mouseClick(d->updateButton(), Qt::LeftButton);
            QTest::keyClick(d, Qt::Key_Escape);
        });
        ed->runCommand(int(quotations::Command::UpdateCatalogue));
        QVERIFY(seen);
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown.at(0), QStringLiteral("将所列商品资料更新到商品库？"));
        const QString summary = boxes.shown.at(1);
        QVERIFY2(summary.startsWith(QStringLiteral("商品资料已更新：新建 1 个商品，更新 2 个商品。")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("A-EUR")) && !summary.contains(QStringLiteral("A-OLD")), qPrintable(summary));
        // The new commodity: the document's currency, the catalogue's containers, the
        // settings' tax rates, the ticked groups.
        const M fresh{{"k", "A-NEW"}};
        const auto row = db.firstRow(QStringLiteral("select * from commodity where bianhao=:k"), fresh);
        QVERIFY(row);
        QCOMPARE(row->value("curency").toString(), QStringLiteral("USD"));
        QCOMPARE(row->value("metric").toString(), QStringLiteral("公制"));
        QCOMPARE(row->value("c40hq").toDouble(), 65.0);
        QCOMPARE(row->value("c20wt").toInt(), 17);
        QCOMPARE(row->value("taxrate").toDouble(), 13.0);
        QCOMPARE(row->value("addtaxrate").toDouble(), 9.0);
        QCOMPARE(row->value("usdprice").toDouble(), 1.5);
        QCOMPARE(row->value("mod").toDouble(), 100.0);
        QCOMPARE(row->value("length").toDouble(), 50.0);
        QCOMPARE(row->value("salesman").toString(), QStringLiteral("张三"));
        QCOMPARE(row->value("description_c").toString(), QStringLiteral("熊"));
        QCOMPARE(row->value("commodity_c").toString(), QStringLiteral("毛绒熊"));
        // 中文报关品名 follows the Chinese name through the catalogue's rule.
        QCOMPARE(row->value(QStringLiteral("中文报关品名")).toString(), QStringLiteral("熊"));
        // The existing one: its price and names, today's date, its length kept (0 passes).
        const M old{{"k", "A-OLD"}};
        QCOMPARE(one(db, QStringLiteral("select usdprice from commodity where bianhao=:k"), old).toDouble(), 2.5);
        QCOMPARE(one(db, QStringLiteral("select commodity from commodity where bianhao=:k"), old).toString(), QStringLiteral("TEDDY"));
        QCOMPARE(one(db, QStringLiteral("select mod from commodity where bianhao=:k"), old).toDouble(), 200.0);
        QCOMPARE(one(db, QStringLiteral("select updatedate from commodity where bianhao=:k"), old).toDate(), QDate::currentDate());
        // The commodity in EUR keeps its price but takes the names.
        const M euro{{"k", "A-EUR"}};
        QCOMPARE(one(db, QStringLiteral("select usdprice from commodity where bianhao=:k"), euro).toDouble(), 3.0);
        QCOMPARE(one(db, QStringLiteral("select commodity from commodity where bianhao=:k"), euro).toString(), QStringLiteral("TEDDY"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from commodity where bianhao='A-OFF'")), 0);
        // Five pictures each, thumbnails 120 on the longer side.
        for (const auto &[key, thumb] : {std::pair{"A-NEW", QSize(120, 80)}, std::pair{"A-OLD", QSize(60, 120)}}) {
            const auto photo = db.firstRow(QStringLiteral("select * from photo where bianhao=:k"), {{"k", key}});
            QVERIFY2(photo, key);
            QCOMPARE(sizeOf(photo->value(QStringLiteral("图片五"))), QSize(50, 50));
            QCOMPARE(sizeOf(photo->value(QStringLiteral("图片二"))), QSize(20, 20));
            QCOMPARE(sizeOf(photo->value(QStringLiteral("smallphoto"))), thumb);
        }
        QCOMPARE(count(db, QStringLiteral("select count(*) from photo where bianhao is null")), 0);
    }

    // Without `updt` the editor says so and opens nothing; "否" to the question opens nothing.
    void refusals_data() { kvtest::addDbKinds(); }
    void refusals()
    {
        COMUPDATE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addThreeLineQuotation(db, QStringLiteral("QU-R"), QStringLiteral("R")));
        kvtest::grant(Right::updt, false);
        kvtest::MessageBoxes boxes;
        auto *ed = kvtest::openQuote(QStringLiteral("QU-R"));
        QVERIFY(ed);
        ed->runCommand(int(quotations::Command::UpdateCatalogue));
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("你没有更新的权限，请与管理员联系。")});
        kvtest::grant(Right::updt);
        boxes.shown.clear();
        boxes.answerYes = false;
        ed->runCommand(int(quotations::Command::UpdateCatalogue));
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("将所列商品资料更新到商品库？")});
        QCOMPARE(count(db, QStringLiteral("select count(*) from commodity where bianhao='R-NEW'")), 0);
    }

    // The export contract editor's "更新商品库": the contract's line into the catalogue,
    // without the pictures box (contracts carry none).
    void fromContractEditor_data() { kvtest::addDbKinds(); }
    void fromContractEditor()
    {
        COMUPDATE_ENV(env);
        const Db &db = env->db;
        QVERIFY(insert(db, QStringLiteral("contract"), {{"cntr_id", "K-UP"}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"salesman", "张三"},
                                                         {"depart", "业务一部"}, {"zt", "未审批"}, {"curency", "USD"}, {"prcsize", 2},
                                                         {"paixv", "序号"}, {"metric", "公制"}}));
        QVERIFY(insert(db, QStringLiteral("cdetails"), {{"cntr_id", "K-UP"}, {"item", 1}, {"gsitem", "K-NEW"}, {"quantity", 10}, {"unitprice", 4.0},
                                                         {"amount", 40.0}, {"punit", "一"}, {"unit", "PCS"}, {"commodity", "KITE"},
                                                         {"型号", "M-1"}, {"update_new", true}}));
        kvtest::grant(Right::updt);
        kvtest::MessageBoxes boxes;
        lists::RecordRequest r;
        r.moduleCode = 4;
        r.key = QStringLiteral("K-UP");
        auto *ed = contracts::TfrmContractEdit::open(r);
        QVERIFY(ed);
        kvtest::whenModal<TfrmComUpdate>([](TfrmComUpdate *d) {
            QVERIFY(!d->box(19)->isVisible());
            QVERIFY(!d->box(26)->isVisible());
            QTest::mouseClick(d->updateButton(), Qt::LeftButton);
            QTest::mouseClick(d->closeButton(), Qt::LeftButton);
        });
        ed->runCommand(int(contracts::ContractCommand::UpdateCatalogue));
        QCOMPARE(boxes.shown.size(), 2);
        QVERIFY2(boxes.shown.at(1).startsWith(QStringLiteral("商品资料已更新：新建 1 个商品，更新 0 个商品。")), qPrintable(boxes.shown.at(1)));
        const auto row = db.firstRow(QStringLiteral("select * from commodity where bianhao='K-NEW'"));
        QVERIFY(row);
        QCOMPARE(row->value("usdprice").toDouble(), 4.0);
        QCOMPARE(row->value("commodity").toString(), QStringLiteral("KITE"));
        QCOMPARE(row->value(QStringLiteral("型号")).toString(), QStringLiteral("M-1"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from photo where bianhao='K-NEW'")), 0);
    }

    // The sample editor's "更新商品资料": the sample's Chinese columns crossed into the
    // catalogue, the factory's item from 工厂货号, and this sample's making sheet (not another
    // sample's of the same item) as the five pictures.
    void fromSampleEditor_data() { kvtest::addDbKinds(); }
    void fromSampleEditor()
    {
        COMUPDATE_ENV(env);
        const Db &db = env->db;
        QVERIFY(insert(db, QStringLiteral("sample"), {{"bianhao", "SM-1"}, {"cust_id", "C1"}, {"salesman", "张三"}, {"depart", "业务一部"}}));
        QVERIFY(insert(db, QStringLiteral("sampledetails"), {{"bianhao", "SM-1"}, {"gsitem", "SM-NEW"}, {"工厂货号", "F-7"}, {"commodity_c", "熊"},
                                                              {"description_c", "毛绒熊"}, {"description", "TEDDY"}, {"quantity", 2},
                                                              {"update_new", true}}));
        QVERIFY(insert(db, QStringLiteral("dayang"), {{"bianhao", "SM-2"}, {"gsitem", "SM-NEW"}, {"photo", jpeg(40, 40)}}));
        QVERIFY(insert(db, QStringLiteral("dayang"), {{"bianhao", "SM-1"}, {"gsitem", "SM-NEW"}, {"photo", jpeg(150, 100)}, {"图片三", jpeg(30, 30)}}));
        kvtest::grant(Right::updt);
        kvtest::MessageBoxes boxes;
        lists::RecordRequest r;
        r.moduleCode = 40;
        r.key = QStringLiteral("SM-1");
        auto *ed = quotations::TfrmSample::open(r);
        QVERIFY(ed);
        kvtest::whenModal<TfrmComUpdate>([](TfrmComUpdate *d) {
            QVERIFY(d->box(19)->isVisible());
            QVERIFY(!d->box(7)->isVisible()); // no figures for samples
            QTest::mouseClick(d->updateButton(), Qt::LeftButton);
            QTest::keyClick(d, Qt::Key_Escape);
        });
        ed->runCommand(int(quotations::SampleCommand::UpdateCatalogue));
        QCOMPARE(boxes.shown.size(), 2);
        QVERIFY2(boxes.shown.at(1).startsWith(QStringLiteral("商品资料已更新：新建 1 个商品")), qPrintable(boxes.shown.at(1)));
        const auto row = db.firstRow(QStringLiteral("select * from commodity where bianhao='SM-NEW'"));
        QVERIFY(row);
        QCOMPARE(row->value("description_c").toString(), QStringLiteral("熊"));
        QCOMPARE(row->value("commodity_c").toString(), QStringLiteral("毛绒熊"));
        QCOMPARE(row->value("gcitem").toString(), QStringLiteral("F-7"));
        QCOMPARE(row->value("punit").toString(), QStringLiteral("一"));
        QCOMPARE(row->value("packunit").toString(), QStringLiteral("CTNS"));
        const auto photo = db.firstRow(QStringLiteral("select * from photo where bianhao='SM-NEW'"));
        QVERIFY(photo);
        QCOMPARE(sizeOf(photo->value("photo")), QSize(150, 100));
        QCOMPARE(sizeOf(photo->value(QStringLiteral("图片三"))), QSize(30, 30));
        QCOMPARE(sizeOf(photo->value("smallphoto")), QSize(120, 80));
    }

    // The dialog's controls: the lines' ticks by "全不选"/"全选" and by a click on one line's
    // "选定"; the boxes by "全不选"; nothing ticked says so and writes nothing; Esc closes.
    // "更新产品资料" of the goods lists, on rows read as the pages read them: a quoted new item is
    // created with the row's names (also as customs names), its export and purchase prices and
    // its two pictures; the export-contract goods list's price is the export price and an empty
    // description keeps the stored one; the purchase goods list's price is the purchase price.
    // The dialog offers the page's boxes ("工厂货号" unticked) and closes after the update; a
    // list without goods to update says so.
    void fromGoodsLists_data() { kvtest::addDbKinds(); }
    void fromGoodsLists()
    {
        KV_WINDOW_ENV(env, fill);
        const Db &db = env->db;
        QVERIFY(fillGoods(db));
        kvtest::MessageBoxes boxes;
        const QSet<int> quotedBoxes{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 19, 23};
        auto run = [&](int code, const QSet<int> &ticked) {
            const QString column = code == 102 ? QStringLiteral("报价单号") : QStringLiteral("cntr_id");
            const QString number = code == 102 ? QStringLiteral("Q1") : code == 104 ? QStringLiteral("E1") : QStringLiteral("P1");
            return runListCatalogueUpdate(db, {.pageCode = code, .rows = listRows(db, code, column, number), .boxes = ticked,
                                               .depart = QStringLiteral("业务一部"), .salesman = QStringLiteral("张三")});
        };
        ComUpdateResult r = run(102, quotedBoxes);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.created, 1);
        const M newKey{{"k", "NEW1"}};
        auto value = [&](const char *column) {
            return one(db, QStringLiteral("select %1 from commodity where bianhao=:k").arg(QString::fromUtf8(column)), newKey);
        };
        QCOMPARE(value("usdprice").toDouble(), 5.5);
        QCOMPARE(value("rmbprice").toDouble(), 30.0);
        QVERIFY(value("gcitem").toString().isEmpty()); // "工厂货号" unticked
        QCOMPARE(value("description_c").toString(), QStringLiteral("毛绒熊"));
        QCOMPARE(value("中文报关品名").toString(), QStringLiteral("毛绒熊"));
        QCOMPARE(value("英文报关品名").toString(), QStringLiteral("BEAR"));
        QCOMPARE(value("commodity_c").toString(), QStringLiteral("熊"));
        QCOMPARE(value("packunit").toString(), QStringLiteral("CTN"));
        QCOMPARE(value("punit").toString(), QStringLiteral("一"));
        QCOMPARE(value("metric").toString(), QStringLiteral("公制"));
        QCOMPARE(value("c40hq").toDouble(), 65.0);
        QCOMPARE(value("taxrate").toDouble(), 13.0);
        QCOMPARE(value("salesman").toString(), QStringLiteral("张三"));
        QCOMPARE(value("length").toDouble(), 40.0);
        // The main picture and 图片二 only; the thumbnail 300×200 → 120×80.
        QCOMPARE(sizeOf(one(db, QStringLiteral("select photo from photo where bianhao=:k"), newKey)), QSize(300, 200));
        QCOMPARE(sizeOf(one(db, QStringLiteral("select 图片二 from photo where bianhao=:k"), newKey)), QSize(20, 20));
        QVERIFY(one(db, QStringLiteral("select 图片三 from photo where bianhao=:k"), newKey).toByteArray().isEmpty());
        QCOMPARE(sizeOf(one(db, QStringLiteral("select smallphoto from photo where bianhao=:k"), newKey)), QSize(120, 80));

        // The export goods list through the dialog: its boxes, "更新", closed.
        const M oldKey{{"k", "OLD1"}};
        {
            TfrmPriceComUpdate dlg(db, 104, listRows(db, 104, QStringLiteral("cntr_id"), QStringLiteral("E1")));
            QCOMPARE(dlg.windowTitle(), QStringLiteral("更新选项"));
            QVERIFY(dlg.box(7)->isVisibleTo(&dlg));
            QVERIFY(!dlg.box(23)->isVisibleTo(&dlg));
            QVERIFY(!dlg.box(19)->isVisibleTo(&dlg));
            QVERIFY(!dlg.box(1)->isChecked());
            QVERIFY(dlg.box(15)->isChecked());
            dlg.show();
            kvtest::shoot(&dlg, QStringLiteral("pricecomupdate"));
            boxes.shown.clear();
            QTest::mouseClick(dlg.updateButton(), Qt::LeftButton);
            QCOMPARE(boxes.shown.join(QLatin1Char('|')), QStringLiteral("商品资料已更新：新建 0 个商品，更新 1 个商品。"));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(one(db, QStringLiteral("select usdprice from commodity where bianhao=:k"), oldKey).toDouble(), 7.25);
        QCOMPARE(one(db, QStringLiteral("select qtyctn from commodity where bianhao=:k"), oldKey).toDouble(), 24.0);
        QCOMPARE(one(db, QStringLiteral("select description from commodity where bianhao=:k"), oldKey).toString(), QStringLiteral("OLD DESC"));
        QCOMPARE(one(db, QStringLiteral("select gcitem from commodity where bianhao=:k"), oldKey).toString(), QStringLiteral("KEEP"));
        QCOMPARE(one(db, QStringLiteral("select rmbprice from commodity where bianhao=:k"), oldKey).toDouble(), 2.0);

        // The purchase goods list's grid menu on P1's row: the dialog without "单价", "更新".
        {
            PageContext ctx;
            ctx.caption = QStringLiteral("购货合同商品列表");
            ctx.rights.found = ctx.rights.enter = ctx.rights.granted = ctx.rights.modify = true;
            ctx.rights.viewScope = ScopeAll;
            lists::GenericListPage page(ctx.caption);
            page.load(ctx);
            QVERIFY(page.dataset()->locate(QStringLiteral("cntr_id"), QStringLiteral("P1")));
            page.grid()->view()->selectRow(page.dataset()->recNo());
            QAction *item = nullptr;
            for (QAction *a : page.grid()->view()->actions())
                if (a->text() == QStringLiteral("更新产品资料"))
                    item = a;
            QVERIFY(item);
            bool shown = false;
            kvtest::whenModal<TfrmPriceComUpdate>([&](TfrmPriceComUpdate *d) {
                shown = true;
                QVERIFY(!d->box(7)->isVisibleTo(d));
                QVERIFY(d->box(23)->isChecked());
                QTest::mouseClick(d->updateButton(), Qt::LeftButton);
            });
            item->trigger();
            QVERIFY(shown);
        }
        QCOMPARE(one(db, QStringLiteral("select rmbprice from commodity where bianhao=:k"), oldKey).toDouble(), 33.0);
        QCOMPARE(one(db, QStringLiteral("select usdprice from commodity where bianhao=:k"), oldKey).toDouble(), 7.25);

        r = run(103, {3});
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("该列表不能更新商品资料。"));
        r = runListCatalogueUpdate(db, {.pageCode = 104, .boxes = {3}});
        QCOMPARE(r.message, QStringLiteral("请先选定商品"));
    }

    void dialogControls_data() { kvtest::addDbKinds(); }
    void dialogControls()
    {
        COMUPDATE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addThreeLineQuotation(db, QStringLiteral("QU-D"), QStringLiteral("D")));
        Held h = hold(db, 2, QStringLiteral("QU-D"));
        QVERIFY(h.target);
        kvtest::MessageBoxes boxes;
        TfrmComUpdate d(h.target);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto ticks = [&h] {
            QString out;
            for (int r = 0; r < h.lines->recordCount(); ++r)
                out += h.lines->valueAt(r, h.lines->fieldIndex(QStringLiteral("update_new"))).toBool() ? QLatin1Char('y') : QLatin1Char('-');
            return out;
        };
        QCOMPARE(ticks(), QStringLiteral("yyy-"));
        QTest::mouseClick(d.noLinesButton(), Qt::LeftButton, {}, QPoint(8, d.noLinesButton()->height() / 2));
        QCOMPARE(ticks(), QStringLiteral("----"));
        QTableView *grid = d.lineGrid();
        const QRect second = grid->visualRect(grid->model()->index(1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(ticks(), QStringLiteral("-y--"));
        QTest::mouseClick(d.allLinesButton(), Qt::LeftButton, {}, QPoint(8, d.allLinesButton()->height() / 2));
        QCOMPARE(ticks(), QStringLiteral("yyyy"));
        QTest::mouseClick(d.noBoxesButton(), Qt::LeftButton, {}, QPoint(8, d.noBoxesButton()->height() / 2));
        for (const rules::UpdateBox &b : rules::updateBoxes())
            QVERIFY(!d.box(b.number)->isChecked());
        QTest::mouseClick(d.box(3), Qt::LeftButton, {}, QPoint(8, d.box(3)->height() / 2));
        QVERIFY(d.box(3)->isChecked());
        QTest::mouseClick(d.noLinesButton(), Qt::LeftButton, {}, QPoint(8, d.noLinesButton()->height() / 2));
        QTest::mouseClick(d.updateButton(), Qt::LeftButton);
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("没有选定要更新的商品。")});
        QCOMPARE(count(db, QStringLiteral("select count(*) from commodity where bianhao='D-NEW'")), 0);
        // The lines' ticks are the editor's: nothing of them was written.
        QCOMPARE(count(db, QStringLiteral("select count(*) from pricelst where pricelist_id='QU-D' and update_new=:t"), {{"t", true}}), 3);
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
    }

    // A failure at the third line (an unsaved Chinese name wider than the catalogue's column) and a
    // cancel at the second leave the catalogue as it was.
    void failureAndCancelLeaveNothing_data() { kvtest::addDbKinds(); }
    void failureAndCancelLeaveNothing()
    {
        COMUPDATE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addThreeLineQuotation(db, QStringLiteral("QU-F"), QStringLiteral("F")));
        Held h = hold(db, 2, QStringLiteral("QU-F"));
        QVERIFY(h.target);
        // The editor holds an unsaved Chinese name of 60 characters on the third line.
        QVERIFY(h.lines->moveTo(2));
        h.lines->setValue(QStringLiteral("description_c"), QString(60, QChar(0x718A)));
        QVERIFY(h.lines->post());
        ComUpdateResult r = runCatalogueUpdate(*h.target, {.boxes = allBoxes()});
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith(QStringLiteral("商品资料没有更新：")), qPrintable(r.message));
        QCOMPARE(count(db, QStringLiteral("select count(*) from commodity where bianhao='F-NEW'")), 0);
        QCOMPARE(one(db, QStringLiteral("select usdprice from commodity where bianhao='F-OLD'")).toDouble(), 1.0);
        QCOMPARE(one(db, QStringLiteral("select commodity from commodity where bianhao='F-OLD'")).toString(), QStringLiteral("OLD NAME"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from photo where bianhao like 'F-%'")), 0);
        // Cancelled at the second line.
        Held again = hold(db, 2, QStringLiteral("QU-F"));
        StoppingProgress stop(2);
        r = runCatalogueUpdate(*again.target, {.boxes = allBoxes()}, &stop);
        QVERIFY(r.cancelled);
        QCOMPARE(stop.steps, 2);
        QCOMPARE(count(db, QStringLiteral("select count(*) from commodity where bianhao='F-NEW'")), 0);
        QCOMPARE(one(db, QStringLiteral("select usdprice from commodity where bianhao='F-OLD'")).toDouble(), 1.0);
        // And the same run to its end writes.
        r = runCatalogueUpdate(*again.target, {.boxes = allBoxes()});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.created, 1);
        QCOMPARE(r.updated, 2);
    }

    // An unsettled shipping document pushes its ticked lines into the export contract they
    // came from and the purchase lines bought for it: quantities and prices with the amounts
    // by the price unit and the contracts' totals again; an approved contract is left alone
    // and named; "商品资料库" unticked leaves the catalogue alone.
    void shippingPush_data() { kvtest::addDbKinds(); }
    void shippingPush()
    {
        COMUPDATE_ENV(env);
        const Db &db = env->db;
        auto contract = [&db](const char *no, const char *type, const char *zt, double amount) {
            return insert(db, QStringLiteral("contract"), {{"cntr_id", no}, {"cntr_type", type}, {"cust_id", "C1"}, {"salesman", "张三"},
                                                            {"zt", zt}, {"curency", "USD"}, {"amount", amount}});
        };
        auto line = [&db](const char *no, int item, const char *gsitem, double qty, double price, const char *punit, const char *wxht) {
            return insert(db, QStringLiteral("cdetails"), {{"cntr_id", no}, {"item", item}, {"gsitem", gsitem}, {"quantity", qty}, {"unitprice", price},
                                                            {"amount", qty * price}, {"punit", punit}, {"wxht", wxht}, {"description", "OLD"}});
        };
        // Export contract E-OPEN: SP-1 100 at 2.00 per piece, SP-2 10 at 1.00; purchase
        // contract P-OPEN buys SP-1 for it at 12.00 per hundred; E-DONE is approved.
        QVERIFY(contract("E-OPEN", "出口合同", "未审批", 210) && line("E-OPEN", 1, "SP-1", 100, 2, "一", "")
                && line("E-OPEN", 2, "SP-2", 10, 1, "一", ""));
        QVERIFY(contract("P-OPEN", "购货合同", "未审批", 12) && line("P-OPEN", 1, "SP-1", 100, 0.12, "百", "E-OPEN"));
        QVERIFY(contract("E-DONE", "出口合同", "已审批", 50) && line("E-DONE", 1, "SP-3", 50, 1, "一", ""));
        QVERIFY(insert(db, QStringLiteral("document"), {{"invoice_id", "INV-P"}, {"cust_id", "C1"}, {"curency", "USD"}}));
        auto detail = [&db](int item, const char *gsitem, const char *order, double qty, double price) {
            return insert(db, QStringLiteral("details"), {{"invoice_id", "INV-P"}, {"item", item}, {"gsitem", gsitem}, {"order_id", order},
                                                           {"quantity", qty}, {"unitprice", price}, {"packnum", 5}, {"punit", "一"},
                                                           {"description", "NEW TEXT"}, {"update_new", true}});
        };
        QVERIFY(detail(1, "sp-1", "e-open", 120, 2.5) && detail(2, "SP-3", "E-DONE", 40, 1.5));
        Held h = holdShipping(db, QStringLiteral("INV-P"));
        QVERIFY(h.target);
        const ComUpdateResult r = runCatalogueUpdate(*h.target, {.boxes = {4, 7, 22}, .catalogue = false, .purchase = true, .exportContracts = true});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.contractLines, 2);
        QCOMPARE(r.approvedSkipped, QStringList{QStringLiteral("E-DONE")});
        QVERIFY2(r.message.contains(QStringLiteral("E-DONE")), qPrintable(r.message));
        auto lineOf = [&db](const char *no, const char *gsitem) {
            const auto row = db.firstRow(QStringLiteral("select quantity, unitprice, amount, packnum, description from cdetails where cntr_id=:c and gsitem=:g"),
                                         {{"c", no}, {"g", gsitem}});
            return row ? QStringLiteral("%1 × %2 = %3, %4 ctns, %5").arg(row->value("quantity").toDouble()).arg(row->value("unitprice").toDouble())
                                 .arg(row->value("amount").toDouble()).arg(row->value("packnum").toDouble()).arg(row->value("description").toString())
                       : QString();
        };
        // Export line: 120 × 2.50 = 300.00; purchase line keeps its price: 120 × 0.12 per
        // hundred = 0.144 → 0.14; totals: 300 + 10 = 310 and 0.14.
        QCOMPARE(lineOf("E-OPEN", "SP-1"), QStringLiteral("120 × 2.5 = 300, 5 ctns, NEW TEXT"));
        QCOMPARE(lineOf("P-OPEN", "SP-1"), QStringLiteral("120 × 0.12 = 0.14, 5 ctns, NEW TEXT"));
        QCOMPARE(lineOf("E-OPEN", "SP-2"), QStringLiteral("10 × 1 = 10, 0 ctns, OLD"));
        QCOMPARE(one(db, QStringLiteral("select amount from contract where cntr_id='E-OPEN'")).toDouble(), 310.0);
        QCOMPARE(one(db, QStringLiteral("select amount from contract where cntr_id='P-OPEN'")).toDouble(), 0.14);
        QCOMPARE(lineOf("E-DONE", "SP-3"), QStringLiteral("50 × 1 = 50, 0 ctns, OLD"));
        QCOMPARE(one(db, QStringLiteral("select amount from contract where cntr_id='E-DONE'")).toDouble(), 50.0);
        QCOMPARE(count(db, QStringLiteral("select count(*) from commodity where upper(bianhao) like 'SP-%'")), 0);
    }

    // An inquiry records every line's price as its factory's (ticked or not): the item's first
    // supplier is its main one with item 1, a second supplier comes after it, the same
    // supplier again only changes its price.
    void inquirySuppliers_data() { kvtest::addDbKinds(); }
    void inquirySuppliers()
    {
        COMUPDATE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addDocument(db, QStringLiteral("IN-S1"), QStringLiteral("询价"), QStringLiteral("F1"), QStringLiteral("RMB")));
        QVERIFY(addLine(db, QStringLiteral("IN-S1"), 1, QStringLiteral("S-ITEM"), false, {{"unitprice", 8.5}}));
        QVERIFY(addDocument(db, QStringLiteral("IN-S2"), QStringLiteral("询价"), QStringLiteral("F2"), QStringLiteral("RMB")));
        QVERIFY(addLine(db, QStringLiteral("IN-S2"), 1, QStringLiteral("s-item"), false, {{"unitprice", 7.0}}));
        auto rows = [&db] {
            QStringList out;
            DbError err;
            auto q = db.exec(QStringLiteral("select supplier_id, item, unitprice, bz from othersupplier where upper(gsitem)='S-ITEM' order by item"), {}, &err);
            while (q && q->next())
                out << QStringLiteral("%1:%2:%3:%4").arg(q->value(0).toString()).arg(q->value(1).toInt()).arg(q->value(2).toDouble()).arg(q->value(3).toBool() ? "main" : "-");
            return out;
        };
        {
            Held h = hold(db, 20, QStringLiteral("IN-S1"));
            const ComUpdateResult r = runCatalogueUpdate(*h.target, {.boxes = allBoxes()});
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(r.suppliers, 1);
            QCOMPARE(r.created, 0); // no ticked line: the catalogue is not touched
        }
        QCOMPARE(rows(), QStringList{QStringLiteral("F1:1:8.5:main")});
        {
            Held h = hold(db, 20, QStringLiteral("IN-S2"));
            QVERIFY(runCatalogueUpdate(*h.target, {.boxes = allBoxes()}).ok);
        }
        QCOMPARE(rows(), (QStringList{QStringLiteral("F1:1:8.5:main"), QStringLiteral("F2:2:7:-")}));
        QVERIFY(exec(db, QStringLiteral("update pricelst set unitprice=9 where pricelist_id='IN-S1'")));
        {
            Held h = hold(db, 20, QStringLiteral("IN-S1"));
            QVERIFY(runCatalogueUpdate(*h.target, {.boxes = allBoxes()}).ok);
        }
        QCOMPARE(rows(), (QStringList{QStringLiteral("F1:1:9:main"), QStringLiteral("F2:2:7:-")}));
        QCOMPARE(count(db, QStringLiteral("select count(*) from commodity where upper(bianhao)='S-ITEM'")), 0);
    }
};

QTEST_MAIN(TestComUpdate)
#include "test_comupdate.moc"
