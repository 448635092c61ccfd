// The refresh of lines from the catalogue: which boxes copy which columns for every document
// kind, the ticks each kind opens with, the unknown item left alone, the pictures of a
// quotation line (the third to fifth kept), a cancel that changes nothing, and the window
// driven from the quotation and the export contract editor, on both databases.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "data/engine/dataset.h"
#include "forms/linegrid.h"
#include "lists/recordcommands.h"
#include "quotations/pricecalc/heldlines.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/refresh/refreshcom.h"
#include "quotations/refresh/refreshcomwindow.h"
#include "shell/shellfixture.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/quotationwindow.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace kv;
using namespace kv::quotations;

namespace {

using kvtest::row;

// The commodity C1 with a value of its own in every column the boxes copy, and its pictures.
bool fill(const Db &db)
{
    return shelltest::seedPersons(db)
           && shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}, {"出口合同", 13, 12, true, "全部"}})
           && kvtest::insert(db, "customer", row({{"cust_id", "C1"}, {"brief", "ACME"}, {"fenlei", "客户"}}))
           && kvtest::insert(db, "commodity", row({{"bianhao", "C1"}, {"khitem", "K-NEW"}, {"gcitem", "F-NEW"}, {"commodity", "NEW NAME"},
                                                   {"description", "NEW DESC"}, {"commodity_c", "新名称"}, {"description_c", "新描述"},
                                                   {"unit", "SETS"}, {"packunit", "BOX"}, {"package", "NEW PACK"}, {"qtyctn", 48.0},
                                                   {"length", 61.0}, {"width", 41.0}, {"height", 31.0}, {"grsctn", 12.5}, {"netctn", 11.5},
                                                   {"color", "RED"}, {"inner", 6.0}, {"hscode", "9503000090"}, {"codebar1", "690001"},
                                                   {"codebar2", "790001"}, {"型号", "M-NEW"}, {"material", "PP"}, {"weight", "1KG"}}))
           && kvtest::insert(db, "photo", row({{"bianhao", "C1"}, {"photo", QByteArray("P1")}, {"smallphoto", QByteArray("S1")},
                                               {"图片二", QByteArray("E1")}, {"图片三", QByteArray("T1")}}));
}

// The same old values in every line: what a refresh must replace or leave.
QVariantMap oldLine(const char *table, const char *docField, const QString &doc, int item, const char *gsitem, bool ticked)
{
    QVariantMap m = row({{"item", item}, {"gsitem", QString::fromUtf8(gsitem)}, {"update_new", ticked}, {"khitem", "K-OLD"},
                         {"gcitem", "F-OLD"}, {"commodity", "OLD"}, {"description", "OLD"}, {"commodity_c", "旧"},
                         {"description_c", "旧"}, {"unit", "PCS"}, {"packunit", "CTN"}, {"package", "OLD"}, {"qtyctn", 10.0},
                         {"length", 1.0}, {"width", 1.0}, {"height", 1.0}, {"grsctn", 1.0}, {"netctn", 1.0}, {"color", "OLD"},
                         {"inner", 1.0}, {"hscode", "0"}, {"codebar1", "0"}, {"codebar2", "0"}, {"型号", "M-OLD"}, {"material", "OLD"},
                         {"weight", "OLD"}});
    m.insert(QString::fromUtf8(docField), doc);
    if (QByteArray(table) == "pricelst")
        m.insert(QStringLiteral("MOD"), 100.0);
    else
        m.insert(QStringLiteral("quantity"), 100.0);
    return m;
}

// Lines 1 (c1 in lower case, ticked), 2 (C1, not ticked) and 3 (an item the catalogue does
// not know, ticked) of document `doc`.
bool addLines(const Db &db, const char *table, const char *docField, const QString &doc)
{
    return kvtest::insert(db, QString::fromUtf8(table), oldLine(table, docField, doc, 1, "c1", true))
           && kvtest::insert(db, QString::fromUtf8(table), oldLine(table, docField, doc, 2, "C1", false))
           && kvtest::insert(db, QString::fromUtf8(table), oldLine(table, docField, doc, 3, "NOPE", true));
}

// What `column` holds on each line (as text: numbers and texts compare alike).
QStringList columnOf(Dataset &lines, const QString &column)
{
    QStringList out;
    for (int i = 0; i < lines.recordCount(); ++i)
        out << lines.valueAt(i, lines.fieldIndex(column)).toString();
    return out;
}

// The new value of each box's column, as the commodity holds it.
const QHash<QString, QString> &newValues()
{
    static const QHash<QString, QString> v{
        {"khitem", "K-NEW"}, {"gcitem", "F-NEW"}, {"commodity", "NEW NAME"}, {"description", "NEW DESC"}, {"commodity_c", "新名称"},
        {"description_c", "新描述"}, {"unit", "SETS"}, {"packunit", "BOX"}, {"package", "NEW PACK"}, {"qtyctn", "48"}, {"length", "61"},
        {"width", "41"}, {"height", "31"}, {"grsctn", "12.5"}, {"netctn", "11.5"}, {"color", "RED"}, {"inner", "6"},
        {"hscode", "9503000090"}, {"codebar1", "690001"}, {"codebar2", "790001"}, {"型号", "M-NEW"}, {"material", "PP"}, {"weight", "1KG"}};
    return v;
}

QByteArray blob(const Db &db, const QString &column, const QString &doc)
{
    return kvtest::firstValue(db, QStringLiteral("select %1 from pricephoto where pricelist_id=:p").arg(column), {{"p", doc}}).toByteArray();
}

} // namespace

#define REFRESH_ENV(var) KV_WINDOW_ENV(var, fill)

class TestRefreshcom : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init() { kvtest::startSession({.rights = {Right::xiaoshou, Right::caigou}}); }
    void cleanup() { kvtest::closeQuietly(TfrmPriceEdit::instance()); }

    void kinds_data()
    {
        QTest::addColumn<int>("moduleCode");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<bool>("tickAll");
        QTest::newRow("quotation") << 2 << true << true;
        QTest::newRow("inquiry") << 20 << true << true;
        QTest::newRow("export contract") << 4 << false << true;
        for (int code : {5, 6, 7, 11, 13})
            QTest::addRow("contract kind %d", code) << code << false << false;
    }
    void kinds()
    {
        QFETCH(int, moduleCode);
        const RefreshKind k = refreshKindFor(moduleCode);
        QTEST(k.pictures, "pictures");
        QTEST(k.tickAll, "tickAll");
    }

    // Every box × every kind: the ticked line of a known item takes the box's column, the
    // unticked line (of kinds that keep their stored ticks) and the unknown item keep theirs,
    // and no other column moves. Quotation lines are written at once, contract lines held.
    void columns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("moduleCode");
        QTest::addColumn<int>("box");
        for (const char *kind : {"sqlite", "postgres"})
            for (int code : {2, 20, 4, 5, 6, 7, 11, 13})
                for (int box = 0; box < 24; ++box)
                    if (box != kPictureBox && (box % 5 == code % 5 || box == 15)) // a spread of boxes per kind, colour always
                        QTest::addRow("%s kind %d box %d", kind, code, box + 1) << QString::fromLatin1(kind) << code << box;
    }
    void columns()
    {
        QFETCH(QString, kind);
        QFETCH(int, moduleCode);
        QFETCH(int, box);
        KV_WINDOW_ENV_OF(env, kind, fill);
        const Db &db = env->db;
        const bool quote = moduleCode == 2 || moduleCode == 20;
        const char *table = quote ? "pricelst" : "cdetails";
        const char *docField = quote ? "pricelist_id" : "cntr_id";
        const QString doc = QStringLiteral("R%1-%2").arg(moduleCode).arg(box);
        QVERIFY(addLines(db, table, docField, doc));
        Dataset lines(db);
        lines.setSql(QStringLiteral("select * from %1 where %2=:d order by item").arg(QString::fromUtf8(table), QString::fromUtf8(docField)));
        lines.setParam(QStringLiteral("d"), doc);
        lines.setBatch(!quote);
        QVERIFY(lines.open());
        const RefreshKind k = refreshKindFor(moduleCode);
        HeldLines held(lines, HeldLines::CatalogueLooksUp);
        if (k.tickAll)
            tickAllLines(lines);
        QList<bool> ticked(24, false);
        ticked[box] = true;
        DbError err;
        int refreshed = 0;
        QVERIFY2(refreshFromCatalogue(lines, held, refreshPlan(ticked, k.pictures, doc), {}, &err, &refreshed) == RefreshOutcome::Done,
                 qPrintable(err.message + err.cause));
        const QString column = refreshBoxes()[box].column;
        const QString fresh = newValues().value(column);
        const QString old = lines.valueAt(2, lines.fieldIndex(column)).toString(); // the unknown item's
        QCOMPARE(refreshed, k.tickAll ? 2 : 1);
        QCOMPARE(columnOf(lines, column), QStringList({fresh, k.tickAll ? fresh : old, old}));
        // Another column stays.
        const QString other = column == QStringLiteral("color") ? QStringLiteral("material") : QStringLiteral("color");
        QCOMPARE(columnOf(lines, other).value(0), QStringLiteral("OLD"));
        const QString stored = kvtest::firstValue(db, QStringLiteral("select %1 from %2 where %3=:d and item=1").arg(column, QString::fromUtf8(table),
                                                                                                                 QString::fromUtf8(docField)),
                                                  {{"d", doc}})
                                   .toString();
        if (quote)
            QCOMPARE(stored, fresh);      // written at once
        else
            QCOMPARE(stored == fresh, false); // held for the contract's save
    }

    // An item without a picture row in the quotation gets one, with the commodity's pictures.
    void picturesAdded_data() { kvtest::addDbKinds(); }
    void picturesAdded()
    {
        REFRESH_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("RP1");
        QVERIFY(addLines(db, "pricelst", "pricelist_id", no));
        Dataset lines(db);
        lines.setSql(QStringLiteral("select * from pricelst where pricelist_id=:d order by item"));
        lines.setParam(QStringLiteral("d"), no);
        QVERIFY(lines.open());
        HeldLines held(lines, HeldLines::CatalogueLooksUp);
        QList<bool> ticked(24, false);
        ticked[kPictureBox] = true;
        DbError err;
        QVERIFY2(refreshFromCatalogue(lines, held, refreshPlan(ticked, true, no), {}, &err) == RefreshOutcome::Done, qPrintable(err.message + err.cause));
        QCOMPARE(kvtest::countOf(db, "select count(*) from pricephoto where pricelist_id=:p", {{"p", no}}), 1);
        QCOMPARE(blob(db, QStringLiteral("photo"), no), QByteArray("P1"));
        QCOMPARE(blob(db, QStringLiteral("smallphoto"), no), QByteArray("S1"));
        QCOMPARE(blob(db, QStringLiteral("图片二"), no), QByteArray("E1"));
        QVERIFY(blob(db, QStringLiteral("图片三"), no).isEmpty());
        // The lines' columns stay: only the pictures were asked for.
        QCOMPARE(columnOf(lines, QStringLiteral("color")), QStringList({"OLD", "OLD", "OLD"}));
    }

    // From the quotation editor: every line ticked (nothing written), "全选" leaves the last
    // three boxes, the pictures go to the line's picture row with its third picture kept.
    void fromQuotation_data() { kvtest::addDbKinds(); }
    void fromQuotation()
    {
        REFRESH_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("RQ1");
        QVERIFY(kvtest::insert(db, "price", row({{"pricelist_id", no}, {"cust_id", "C1"}, {"category", "报价"}, {"zt", "未审批"},
                                                 {"paixv", "序号"}, {"salesman", "张三"}})));
        QVERIFY(addLines(db, "pricelst", "pricelist_id", no));
        QVERIFY(kvtest::insert(db, "pricephoto", row({{"pricelist_id", no}, {"gsitem", "C1"}, {"photo", QByteArray("old")},
                                                      {"图片三", QByteArray("Q3")}})));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = kvtest::openQuote(no);
        QVERIFY(ed);
        bool driven = false;
        kvtest::whenModal<TfrmRefreshcom>([&](TfrmRefreshcom *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("刷新商品资料"));
            Dataset *lines = dlg->lineGrid()->dataset();
            QCOMPARE(columnOf(*lines, QStringLiteral("update_new")), QStringList({"true", "true", "true"}));
            QCOMPARE(kvtest::countOf(db, "select count(*) from pricelst where pricelist_id=:n and update_new=:t", {{"n", no}, {"t", true}}), 2);
            QVERIFY(dlg->selectNoneButton()->isChecked());
            QVERIFY(!dlg->boxes()[kPictureBox]->isHidden());
            QTest::mouseClick(dlg->selectAllButton(), Qt::LeftButton, {}, QPoint(8, dlg->selectAllButton()->height() / 2));
            for (int i = 0; i < 24; ++i)
                QCOMPARE(dlg->boxes()[i]->isChecked(), i < 21);
            kvtest::shoot(dlg, QStringLiteral("refreshcom"));
            QTest::mouseClick(dlg->refreshButton(), Qt::LeftButton);
            driven = true;
        });
        QVERIFY(ed->runCommand(int(Command::RefreshFromCatalogue)));
        QVERIFY(driven);
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("商品信息刷新完成。")});
        // Line 2 was ticked at opening: both C1 lines refreshed, the unknown item not; the last
        // three boxes were not ticked by "全选".
        const auto cell = [&](const char *column, int item) {
            return kvtest::firstValue(db, QStringLiteral("select %1 from pricelst where pricelist_id=:n and item=:i").arg(QString::fromUtf8(column)),
                                      {{"n", no}, {"i", item}})
                .toString();
        };
        QCOMPARE(cell("commodity", 1), QStringLiteral("NEW NAME"));
        QCOMPARE(cell("commodity", 2), QStringLiteral("NEW NAME"));
        QCOMPARE(cell("commodity", 3), QStringLiteral("OLD"));
        QCOMPARE(cell("qtyctn", 1).toDouble(), 48.0);
        QCOMPARE(cell("型号", 1), QStringLiteral("M-OLD"));
        QCOMPARE(cell("material", 1), QStringLiteral("OLD"));
        QCOMPARE(cell("weight", 1), QStringLiteral("OLD"));
        // One picture row: the main picture, thumbnail and second picture taken, the third kept.
        QCOMPARE(kvtest::countOf(db, "select count(*) from pricephoto where pricelist_id=:p", {{"p", no}}), 1);
        QCOMPARE(blob(db, QStringLiteral("photo"), no), QByteArray("P1"));
        QCOMPARE(blob(db, QStringLiteral("smallphoto"), no), QByteArray("S1"));
        QCOMPARE(blob(db, QStringLiteral("图片二"), no), QByteArray("E1"));
        QCOMPARE(blob(db, QStringLiteral("图片三"), no), QByteArray("Q3"));
    }

    // A cancel while the commodities are read leaves the lines as they were.
    void cancel_data() { kvtest::addDbKinds(); }
    void cancel()
    {
        REFRESH_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("RC1");
        QVERIFY(kvtest::insert(db, "contract", row({{"cntr_id", no}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"salesman", "张三"},
                                                    {"zt", "未审批"}})));
        QVERIFY(addLines(db, "cdetails", "cntr_id", no));
        kvtest::MessageBoxes boxes;
        lists::RecordRequest request;
        request.moduleCode = 4;
        request.key = no;
        contracts::TfrmContractEdit *ed = contracts::TfrmContractEdit::open(request);
        QVERIFY(ed);
        auto closeAfter = qScopeGuard([ed] { kvtest::closeQuietly(ed); });
        bool driven = false;
        kvtest::whenModal<TfrmRefreshcom>([&](TfrmRefreshcom *dlg) {
            // An export contract offers no pictures.
            QVERIFY(dlg->boxes()[kPictureBox]->isHidden());
            dlg->boxes()[15]->setChecked(true); // 颜色
            dlg->setProgressHook([dlg](int, int) {
                QVERIFY(dlg->progressBar()->isVisible());
                QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
            });
            QVERIFY(!dlg->refresh());
            QCOMPARE(boxes.shown, QStringList{QStringLiteral("刷新已取消，商品明细没有改变。")});
            QCOMPARE(columnOf(*dlg->lineGrid()->dataset(), QStringLiteral("color")), QStringList({"OLD", "OLD", "OLD"}));
            QVERIFY(!dlg->progressBar()->isVisible());
            // Again without the cancel: the contract's lines take the colour, held for the save.
            dlg->setProgressHook({});
            QTest::mouseClick(dlg->refreshButton(), Qt::LeftButton);
            driven = true;
        });
        QVERIFY(ed->runCommand(int(contracts::ContractCommand::RefreshFromCatalogue)));
        QVERIFY(driven);
        QCOMPARE(columnOf(*ed->lineGrid()->dataset(), QStringLiteral("color")), QStringList({"RED", "RED", "OLD"}));
        QCOMPARE(kvtest::firstValue(db, "select color from cdetails where cntr_id=:n and item=1", {{"n", no}}).toString(), QStringLiteral("OLD"));
        QVERIFY(ed->save());
        QCOMPARE(kvtest::firstValue(db, "select color from cdetails where cntr_id=:n and item=1", {{"n", no}}).toString(), QStringLiteral("RED"));
    }
};

QTEST_MAIN(TestRefreshcom)
#include "test_refreshcom.moc"
