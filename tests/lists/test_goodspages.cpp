// The goods lists and summary pages on both databases from one fixture: what each page lists by
// view scope and period, the shipment summary and the order summary (both forms) worked out by
// hand, columns by rights and the setting showgh, the goods searches driven through their
// dialogs, and thumbnails read for the rows on screen only.
//
// The fixture (the period of listfixture.h, 2026-01-01 to 2026-03-31; 张三 of 业务一部 signed in):
//   export contracts CK1 张三 业务一部 2026-02-01, CK2 李四 业务一部 2026-03-01, CK3 赵六 业务二部 2025-12-01
//     CK1 line 1  A  100 at 2     CK1 line 2  B  50 at 3     CK2 line 3  A  10     CK3 line 4  C  5
//   purchase contracts GH1 (S1, for CK1, 张三) line 1 A 100 at 1.5, both confirmations;
//                      GH2 (S1, for CK3, 赵六) line 4 C 5 at 1, the pre-production one only
//   shipping lines (invoice, export contract, purchase contract, line, item, supplier, quantity):
//     FP1 CK1 GH1 1 A S1 30 and FP2 CK1 GH1 1 A S1 20: GH1's line by all five keys
//     FP1, quantity 1 each, one key off: CK9 / GH9 / line 9 / item Z / supplier S9
//   FP1 张三 业务一部 shipped 2026-02-10; FP2 李四 业务一部 shipped 2026-03-05
//   delivery rows of GH1's line: 2026-02-15 60, 2026-04-10 40; of GH2's line: 2025-12-20 5
//   FP3 张三 shipped 2026-03-20, no lines; receipts and payments: FP1 goods payment 30 to S1
//   for GH1 and proceeds 40 at 7, FP3 proceeds 20 at 7 and no goods payment; FP1's cost sheet
//   with ocean freight 10; the item-Z line of FP1 invoiced by its supplier 2026-02-12.
#include "app/install.h"
#include "listfixture.h"

#include "data/engine/datasetmodel.h"
#include "data/logincontext.h"
#include "data/session.h"
#include "forms/form.h"
#include "forms/pagegrid.h"
#include "lists/goodspages.h"
#include "lists/search/searchdialog.h"
#include "lists/search/searchspecs.h"
#include "lists/thumbnails.h"
#include "masterdata/commodity/commodityview.h"
#include "masterdata/commodity/costpage.h"
#include "masterdata/commodity/historypage.h"
#include "platform/picture/pictureview.h"
#include "shell/pagearea.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPlainTextEdit>
#include "platform/rtf/richtexteditor.h"
#include "forms/linegrid.h"
#include <QPushButton>
#include <QTemporaryDir>
#include <QTabBar>
#include <QToolButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace kv;
using namespace kv::lists;
using kvtest::insert;

namespace {

QByteArray pictureBytes(const char *format)
{
    QImage img(32, 24, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    img.save(&buf, format);
    return bytes;
}

bool seedGoods(const Db &db)
{
    const auto contract = [&db](const char *id, const char *type, const char *cust, const char *who, const char *dep, QDate day,
                                const char *wxht) {
        return insert(db, QStringLiteral("contract"), {{"cntr_id", QString::fromUtf8(id)}, {"cntr_type", QString::fromUtf8(type)},
                                                       {"cust_id", QString::fromUtf8(cust)}, {"salesman", QString::fromUtf8(who)},
                                                       {"depart", QString::fromUtf8(dep)}, {"sdate", day}, {"delivery", day.addDays(30)},
                                                       {"wxht", QString::fromUtf8(wxht)}, {"curency", "USD"}});
    };
    const auto line = [&db](const char *id, int xvhao, const char *item, double qty, double price, const char *commodity,
                            const char *yp, const char *fy) {
        return insert(db, QStringLiteral("cdetails"), {{"cntr_id", QString::fromUtf8(id)}, {"xvhao", xvhao}, {"gsitem", QString::fromUtf8(item)},
                                                       {"quantity", qty}, {"unitprice", price}, {"amount", qty * price},
                                                       {"commodity", QString::fromUtf8(commodity)}, {"khitem", QStringLiteral("K_") + QString::fromUtf8(item)},
                                                       {"ypcfm", QString::fromUtf8(yp)}, {"fycfm", QString::fromUtf8(fy)}});
    };
    const auto doc = [&db](const char *inv, const char *who, QDate day) {
        return insert(db, QStringLiteral("document"), {{"invoice_id", QString::fromUtf8(inv)}, {"salesman", QString::fromUtf8(who)},
                                                       {"depart", QStringLiteral("业务一部")}, {"shipment", day}, {"invoicedate", day},
                                                       {"cust_id", "C1'"}, {"curency", "USD"}});
    };
    const auto ship = [&db](const char *inv, const char *ck, const char *gh, int xvhao, const char *item, const char *supplier, double qty) {
        return insert(db, QStringLiteral("details"), {{"invoice_id", QString::fromUtf8(inv)}, {"order_id", QString::fromUtf8(ck)},
                                                      {"ps_id", QString::fromUtf8(gh)}, {"xvhao", xvhao}, {"gsitem", QString::fromUtf8(item)},
                                                      {"supplier_id", QString::fromUtf8(supplier)}, {"quantity", qty}, {"amount", qty * 2}});
    };
    const auto sample = [&db](const char *id, const char *who, const char *dep, QDate day, QStringList items) {
        if (!insert(db, QStringLiteral("sample"), {{"bianhao", QString::fromUtf8(id)}, {"salesman", QString::fromUtf8(who)},
                                                   {"depart", QString::fromUtf8(dep)}, {"requestdate", day}, {"cust_id", "C1'"}}))
            return false;
        for (const QString &item : items)
            if (!insert(db, QStringLiteral("sampledetails"), {{"bianhao", QString::fromUtf8(id)}, {"gsitem", item}, {"quantity", 1.0}}))
                return false;
        return true;
    };
    const auto quote = [&db](const char *id, const char *category, const char *who, const char *dep, QDate day, QStringList items) {
        if (!insert(db, QStringLiteral("price"), {{"pricelist_id", QString::fromUtf8(id)}, {"category", QString::fromUtf8(category)},
                                                  {"salesman", QString::fromUtf8(who)}, {"depart", QString::fromUtf8(dep)}, {"wdate", day}}))
            return false;
        for (const QString &item : items)
            if (!insert(db, QStringLiteral("pricelst"), {{"pricelist_id", QString::fromUtf8(id)}, {"gsitem", item}, {"unitprice", 1.0}}))
                return false;
        return true;
    };
    const auto delivery = [&db](const char *gh, QDate day, double qty) {
        const QVariant lineId = db.scalar(QStringLiteral("select id from cdetails where cntr_id=:c"), {{QStringLiteral("c"), QString::fromUtf8(gh)}});
        return insert(db, QStringLiteral("cntrdelivery"), {{"cntr_id", QString::fromUtf8(gh)}, {"gsitem", "X"}, {"line_id", lineId},
                                                           {"delivery", day}, {"quantity", qty}});
    };
    const auto attach = [&db](const char *key, const char *category, QDate day) {
        return insert(db, QStringLiteral("priceatch"), {{"pricelist_id", QString::fromUtf8(key)}, {"category", QString::fromUtf8(category)},
                                                        {"wdate", day}, {"subject", QString::fromUtf8(key) + QStringLiteral(" 事由")}});
    };
    return contract("CK1", "出口合同", "C1'", "张三", "业务一部", QDate(2026, 2, 1), "") && contract("CK2", "出口合同", "C1'", "李四", "业务一部", QDate(2026, 3, 1), "")
        && contract("CK3", "出口合同", "C2", "赵六", "业务二部", QDate(2025, 12, 1), "")
        && contract("GH1", "购货合同", "S1", "张三", "业务一部", QDate(2026, 2, 5), "CK1") && contract("GH2", "购货合同", "S1", "赵六", "业务二部", QDate(2025, 12, 5), "CK3")
        && line("CK1", 1, "A", 100, 2, "Bear 50% off", "", "") && line("CK1", 2, "B", 50, 3, "O'Doll_big", "", "") && line("CK2", 3, "A", 10, 2, "bear", "", "")
        && line("CK3", 4, "C", 5, 2, "cup", "", "") && line("GH1", 1, "A", 100, 1.5, "Bear", "OK", "OK") && line("GH2", 4, "C", 5, 1, "cup", "OK", "")
        && doc("FP1", "张三", QDate(2026, 2, 10)) && doc("FP2", "李四", QDate(2026, 3, 5))
        && ship("FP1", "CK1", "GH1", 1, "A", "S1", 30) && ship("FP2", "CK1", "GH1", 1, "A", "S1", 20)
        && ship("FP1", "CK9", "GH1", 1, "A", "S1", 1) && ship("FP1", "CK1", "GH9", 1, "A", "S1", 1) && ship("FP1", "CK1", "GH1", 9, "A", "S1", 1)
        && ship("FP1", "CK1", "GH1", 1, "Z", "S1", 1) && ship("FP1", "CK1", "GH1", 1, "A", "S9", 1)
        && sample("YP1", "张三", "业务一部", QDate(2026, 2, 1), {"A", "B"}) && sample("YP2", "赵六", "业务二部", QDate(2026, 1, 15), {"C"})
        && sample("YP3", "张三", "业务一部", QDate(2025, 11, 1), {"D"})
        && quote("BJ1", "报价", "张三", "业务一部", QDate(2026, 2, 1), {"A", "B"}) && quote("XJ1", "询价", "李四", "业务一部", QDate(2026, 3, 1), {"C"})
        && quote("BJ2", "报价", "赵六", "业务二部", QDate(2025, 12, 1), {"D"})
        && delivery("GH1", QDate(2026, 2, 15), 60) && delivery("GH1", QDate(2026, 4, 10), 40) && delivery("GH2", QDate(2025, 12, 20), 5)
        && insert(db, QStringLiteral("customer"), {{"cust_id", "C1'"}, {"customer", QStringLiteral("汉斯贸易")}, {"brief", "HANSE"}, {"fenlei", QStringLiteral("客户")}, {"catrgory", QStringLiteral("国外客户")}})
        && insert(db, QStringLiteral("customer"), {{"cust_id", "S1"}, {"customer", QStringLiteral("第一工厂")}, {"brief", "S1"}, {"fenlei", QStringLiteral("供应商")}, {"catrgory", QStringLiteral("国内客户")}})
        && attach("GH1", "跟单", QDate(2026, 2, 20)) && attach("GH2", "跟单", QDate(2025, 12, 22)) && attach("YP1", "样品", QDate(2026, 2, 3))
        && attach("YP3", "样品", QDate(2025, 11, 5)) && attach("CK1", "索赔", QDate(2026, 3, 1)) && attach("CK3", "索赔", QDate(2025, 12, 9))
        && attach("FP1", "单证", QDate(2026, 2, 11))
        && doc("FP3", "张三", QDate(2026, 3, 20))
        && shelltest::exec(db, QStringLiteral("update details set yhzt=:s where gsitem='Z'"), {{QStringLiteral("s"), QStringLiteral("合格")}})
        && shelltest::exec(db, QStringLiteral("update details set yhzt=:s where quantity=30"), {{QStringLiteral("s"), QStringLiteral("不合格")}})
        && insert(db, QStringLiteral("samplefrom"), {{"category", QStringLiteral("验货")}, {"item", QStringLiteral("合格")}})
        && insert(db, QStringLiteral("samplefrom"), {{"category", QStringLiteral("验货")}, {"item", QStringLiteral("不合格")}})
        && insert(db, QStringLiteral("samplefrom"), {{"category", QStringLiteral("样品")}, {"item", QStringLiteral("工厂")}})
        && insert(db, QStringLiteral("sfmx"), {{"invoice_id", "FP1"}, {"descriptio", QStringLiteral("货款")}, {"cust_id", "S1"}, {"cntr_id", "GH1"},
                                               {"amount", 30.0}, {"rate", 1.0}, {"curency", "RMB"}, {"salesman", QStringLiteral("张三")}})
        && insert(db, QStringLiteral("sfmx"), {{"invoice_id", "FP1"}, {"descriptio", QStringLiteral("结汇款")}, {"amount", 40.0}, {"rate", 7.0},
                                               {"curency", "USD"}, {"salesman", QStringLiteral("张三")}})
        && insert(db, QStringLiteral("sfmx"), {{"invoice_id", "FP3"}, {"descriptio", QStringLiteral("结汇款")}, {"amount", 20.0}, {"rate", 7.0},
                                               {"curency", "USD"}, {"salesman", QStringLiteral("张三")}})
        && insert(db, QStringLiteral("cost"), {{"bianhao", "CB1"}, {"invoice_id", "FP1"}, {"usdfreight", 10.0}})
        && shelltest::exec(db, QStringLiteral("update details set kprq=:d where gsitem='Z'"), {{QStringLiteral("d"), QDate(2026, 2, 12)}})
        && insert(db, QStringLiteral("dayang"), {{"bianhao", "YP1"}, {"gsitem", "A"}, {"smallphoto", pictureBytes("PNG")}})
        && insert(db, QStringLiteral("dayang"), {{"bianhao", "YP1"}, {"gsitem", "B"}, {"smallphoto", QByteArray("not a picture")}})
        && insert(db, QStringLiteral("pricephoto"), {{"pricelist_id", "BJ1"}, {"gsitem", "B"}, {"smallphoto", pictureBytes("PNG")}})
        && insert(db, QStringLiteral("photo"), {{"bianhao", "A"}, {"smallphoto", pictureBytes("PNG")}})
        && insert(db, QStringLiteral("commodity"), {{"bianhao", "A"}, {"description_c", QStringLiteral("玩具熊")}, {"commodity", "Bear"},
                                                    {"photofile", "/nonexistent/korvalis/bear.jpg"}, {"salesman", QStringLiteral("张三")},
                                                    {"depart", QStringLiteral("业务一部")}, {"rmbprice", 12.5}});
}

#define GOODS_FIXTURE(var) KVLISTS_FIXTURE_OF(var, seedGoods)

using liststest::context;

// "field=value" cells of every row, in the page's order, blanks between; "-" for empty.
QStringList rows(Dataset *ds, const QStringList &fields)
{
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r) {
        ds->moveTo(r);
        QStringList cells;
        for (const QString &f : fields) {
            const QVariant v = ds->value(f);
            if (v.isNull() || v.toString().isEmpty())
                cells << QStringLiteral("-");
            else if (v.typeId() == QMetaType::QString)
                cells << v.toString().trimmed();
            else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                cells << v.toDate().toString(Qt::ISODate);
            else
                cells << QString::number(v.toDouble(), 'g', 10);
        }
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

QString sortedKeys(Dataset *ds, const QString &field)
{
    QStringList got = rows(ds, {field});
    got.sort();
    return got.join(QLatin1Char(' '));
}

bool columnShown(GenericListPage *p, const QString &field)
{
    const int c = p->grid()->model()->columns().indexOf(field);
    return c >= 0 && !p->grid()->view()->isColumnHidden(c);
}

bool setShowgh(liststest::Fixture *f, bool on)
{
    return shelltest::exec(f->db, QStringLiteral("update yuqi set showgh=:on"), {{QStringLiteral("on"), on}})
        && f->document->adodtstYuqi->requery();
}

// Ticks each "criterion=value|value" of `ticks` ("…;…") with the mouse and types its values;
// a list is chosen by typing its item's first letters.
void enterCriteria(search::SearchDialog *dlg, const QString &ticks)
{
    for (const QString &part : ticks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int i = dlg->criterion(part.section(QLatin1Char('='), 0, 0));
        QVERIFY2(i >= 0, qPrintable(part));
        QCheckBox *tick = dlg->tick(i);
        QVERIFY(tick->isVisible() && tick->isEnabled());
        QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
        QVERIFY(tick->isChecked());
        const QStringList values = part.section(QLatin1Char('='), 1).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        const QList<QWidget *> edits = dlg->entries(i);
        for (int v = 0; v < values.size(); ++v) {
            if (auto *box = qobject_cast<QComboBox *>(edits.value(v)); box && !box->isEditable()) {
                box->setFocus();
                for (const QChar ch : values[v]) // the characters as typed, Chinese too
                    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                QCOMPARE(box->currentText(), values[v]);
                continue;
            }
            auto *edit = qobject_cast<QLineEdit *>(edits.value(v));
            if (!edit) {
                dlg->fill(i, values); // date pickers
                break;
            }
            edit->setFocus();
            edit->selectAll();
            // A masked date edit takes the digits; its separators stand.
            QTest::keyClicks(edit, edit->inputMask().isEmpty() ? values[v] : QString(values[v]).remove(QLatin1Char('-')));
        }
    }
}

} // namespace

class TestGoodsPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds();
        search::installSearchDialogs();
        commodity::installCommodityView();
        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [this](const QString &, const QString &text) { messages_ << text; return true; });
    }
    void cleanupTestCase()
    {
        liststest::current().reset();
        setMessageHooks({}, {});
    }
    void init()
    {
        messages_.clear();
        session().PersonRights.fill(true);
    }

    // What each page lists by view scope and period (an unknown scope lists nothing).
    void scopeAndPeriod_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("period");
        QTest::addColumn<bool>("showgh");
        QTest::addColumn<QString>("listed");
        const struct { const char *caption, *field; int scope; bool period, showgh; const char *listed; } cases[] = {
            {"寄样商品列表", "产品编号", ScopeOwn, false, false, "A B D"},     {"寄样商品列表", "产品编号", ScopeAll, true, false, "A B C"},
            {"寄样商品列表", "产品编号", ScopeDepart, true, false, "A B"},     {"寄样商品列表", "产品编号", ScopeOther, false, false, ""},
            {"报价商品列表", "公司货号", ScopeOwn, false, false, "A B"},       {"报价商品列表", "公司货号", ScopeDepart, false, false, "A B C"},
            {"报价商品列表", "公司货号", ScopeAll, true, false, "A B C"},      {"报价商品列表", "公司货号", ScopeAll, false, false, "A B C D"},
            {"出运商品列表", "产品货号", ScopeOwn, false, false, "A A A A A Z"}, {"出运商品列表", "产品货号", ScopeDepart, true, false, "A A A A A A Z"},
            {"购货合同商品列表", "gsitem", ScopeOwn, false, false, "A"},       {"购货合同商品列表", "gsitem", ScopeAll, false, false, "A C"},
            {"购货合同商品列表", "gsitem", ScopeAll, true, false, "A"},
            {"交货管理", "交货数量", ScopeOwn, false, false, "40 60"},         {"交货管理", "交货数量", ScopeAll, false, false, "40 5 60"},
            {"交货管理", "交货数量", ScopeAll, true, false, "60"},             {"交货管理", "交货数量", ScopeOther, false, false, ""},
            // The summary rows sit under the highest invoice of their group, FP2 of 李四.
            {"出运汇总", "invoice_id", ScopeAll, false, false, "FP2"},         {"出运汇总", "invoice_id", ScopeOwn, false, false, ""},
            {"出运汇总", "invoice_id", ScopeDepart, true, false, "FP2"},
            {"订单汇总", "cntr_id", ScopeOwn, false, true, "CK1 CK1"},         {"订单汇总", "cntr_id", ScopeAll, true, true, "CK1 CK1 CK2"},
            {"订单汇总", "cntr_id", ScopeAll, false, false, "CK1 CK1 CK2 CK3"}, {"订单汇总", "cntr_id", ScopeOther, false, false, ""},
            {"出口合同商品列表", "cntr_id", ScopeDepart, false, false, "CK1 CK1 CK2"},
            {"出口合同商品列表", "cntr_id", ScopeDepart, true, true, "CK1 CK1 CK2"},
            // Inspection goods: FP1's lines of 张三, only the one that matches all five keys
            // carries its purchase contract.
            {"验货商品列表", "cntr_id", ScopeOwn, false, false, "- - - - - GH1"},
            {"验货商品列表", "cntr_id", ScopeDepart, true, false, "- - - - - GH1 GH1"},
            // Claims and inspections: every row whatever the scope.
            {"索赔汇总", "pricelist_id", ScopeOwn, false, false, "CK1 CK3"},   {"索赔汇总", "pricelist_id", ScopeOther, false, false, "CK1 CK3"},
            {"索赔汇总", "pricelist_id", ScopeDepart, true, false, "CK1"},     {"验货汇总", "pricelist_id", ScopeOwn, false, false, "FP1"},
            {"跟单汇总", "cntr_id", ScopeAll, false, false, "GH1 GH2"},        {"跟单汇总", "cntr_id", ScopeOwn, true, false, "GH1"},
            {"跟单汇总", "cntr_id", ScopeOther, false, false, ""},
            // Sample tracking: a sample without tracking rows is listed once; with the period
            // on, only tracking rows within it.
            {"样品跟踪汇总", "bianhao", ScopeAll, false, false, "YP1 YP2 YP3"}, {"样品跟踪汇总", "bianhao", ScopeOwn, true, false, "YP1"},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::addRow("%s %s scope %d%s%s", kind, c.caption, c.scope, c.period ? " period" : "", c.showgh ? " showgh" : "")
                    << QString::fromUtf8(kind) << QString::fromUtf8(c.caption) << QString::fromUtf8(c.field) << c.scope << c.period
                    << c.showgh << QString::fromUtf8(c.listed);
    }
    void scopeAndPeriod()
    {
        GOODS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QFETCH(int, scope);
        QFETCH(bool, period);
        QFETCH(bool, showgh);
        QFETCH(QString, listed);
        QVERIFY(setShowgh(f, showgh));
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, scope, period));
        QVERIFY2(page.loadError().isEmpty(), qPrintable(page.loadError()));
        QCOMPARE(session().ModuleCode, page.descriptor().code);
        QCOMPARE(sortedKeys(page.dataset(), field), listed);
    }

    // The figures of the summaries, worked out by hand from the fixture.
    void figures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("showgh");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("expected");
        for (const char *k : {"sqlite", "postgres"}) {
            const QString kind = QString::fromUtf8(k);
            // GH1's line by all five keys: 30 + 20 shipped; the line with another supplier is
            // no part of it (it was not bought on GH1's line); 50 of 100 at 1.5 = 75 payable.
            QTest::addRow("%s shipment summary", k) << kind << QStringLiteral("出运汇总") << false
                << QStringLiteral("invoice_id cntr_id gsitem quantity 合同数量 剩余数量 unitprice amount")
                << QStringList{"FP2 GH1 A 50 100 50 1.5 75"};
            // Per purchase line: shipped on line 1 from GH1, whatever the export contract, item
            // or supplier: 30 + 20 + 1 (CK9) + 1 (item Z) + 1 (S9) = 53.
            QTest::addRow("%s order summary per purchase line", k) << kind << QStringLiteral("订单汇总") << true
                << QStringLiteral("cntr_id xvhao ps_id gsitem quantity chqty unitprice")
                << QStringList{"CK1 1 GH1 A 100 53 2", "CK1 2 - - - - 3", "CK2 3 - - - - 2", "CK3 4 GH2 C 5 - 2"};
            // Per export line: everything shipped on line 1: 53 + 1 (GH9) = 54.
            QTest::addRow("%s order summary per export line", k) << kind << QStringLiteral("订单汇总") << false
                << QStringLiteral("cntr_id xvhao gsitem quantity chqty 未出数量")
                << QStringList{"CK1 1 A 100 54 46", "CK1 2 B 50 - 50", "CK2 3 A 10 - 10", "CK3 4 C 5 - 5"};
        }
    }
    void figures()
    {
        GOODS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(bool, showgh);
        QFETCH(QString, fields);
        QFETCH(QStringList, expected);
        QVERIFY(setShowgh(f, showgh));
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeAll, false));
        QVERIFY2(page.loadError().isEmpty(), qPrintable(page.loadError()));
        QStringList got = rows(page.dataset(), fields.split(QLatin1Char(' ')));
        got.sort();
        QCOMPARE(got, expected);
    }

    // Columns of the order summary and the export-contract goods by the price right, the
    // three person flags and showgh; the later rule decides.
    void columns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("rights"); // "price xiaoshou caigou showjhamt" as held
        QTest::addColumn<bool>("showgh");
        QTest::addColumn<QString>("shown");
        const QString summary = QStringLiteral("订单汇总"), goods = QStringLiteral("出口合同商品列表");
        const char *all = "curency gcprice bgamt customer unitprice htamt chamt supplier ps_id sdate1 delivery1 库存天数";
        const struct { const char *caption, *rights; bool showgh; const char *shown; } cases[] = {
            {"订单汇总", "price xiaoshou caigou showjhamt", true, all},
            {"订单汇总", "price xiaoshou caigou showjhamt", false, "curency gcprice bgamt customer unitprice htamt chamt supplier"},
            // Without showjhamt no export price, whatever the other rights.
            {"订单汇总", "price xiaoshou caigou", true, "curency gcprice bgamt customer supplier ps_id sdate1 delivery1 库存天数"},
            {"订单汇总", "showjhamt", false, "unitprice htamt chamt"},
            {"订单汇总", "caigou", false, "supplier"},
            {"订单汇总", "", true, "ps_id sdate1 delivery1 库存天数"},
            {"出口合同商品列表", "xiaoshou", true, "customer unitprice"},
            {"出口合同商品列表", "price caigou showjhamt", false, ""},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::addRow("%s %s [%s]%s", kind, c.caption, c.rights, c.showgh ? " showgh" : "")
                    << QString::fromUtf8(kind) << QString::fromUtf8(c.caption) << QString::fromUtf8(c.rights) << c.showgh
                    << QString::fromUtf8(c.shown);
        Q_UNUSED(summary);
        Q_UNUSED(goods);
    }
    void columns()
    {
        GOODS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, rights);
        QFETCH(bool, showgh);
        QFETCH(QString, shown);
        QVERIFY(setShowgh(f, showgh));
        const QStringList held = rights.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        session().PersonRights[size_t(Right::xiaoshou)] = held.contains(QStringLiteral("xiaoshou"));
        session().PersonRights[size_t(Right::caigou)] = held.contains(QStringLiteral("caigou"));
        session().PersonRights[size_t(Right::showjhamt)] = held.contains(QStringLiteral("showjhamt"));
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeAll, false, held.contains(QStringLiteral("price"))));
        QVERIFY2(page.loadError().isEmpty(), qPrintable(page.loadError()));
        QStringList got;
        for (const QString &field : QStringLiteral("curency gcprice bgamt customer unitprice htamt chamt supplier ps_id sdate1 delivery1 库存天数").split(QLatin1Char(' ')))
            if (columnShown(&page, field))
                got << field;
        QCOMPARE(got.join(QLatin1Char(' ')), shown);
    }

    // The order summary follows showgh changed after it loaded: at once while it shows, and in
    // the result of its search when it did not show at the change. Line 1 of CK1 is shipped 53
    // from its purchase line GH1 and 54 in all (one shipping line names GH9).
    void showghChanged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s shown", kind) << QString::fromUtf8(kind) << true;
            QTest::addRow("%s searched", kind) << QString::fromUtf8(kind) << false;
        }
    }
    void showghChanged()
    {
        GOODS_FIXTURE(f);
        QFETCH(bool, shown);
        const QString caption = QStringLiteral("订单汇总");
        const QStringList purchaseColumns{QStringLiteral("ps_id"), QStringLiteral("sdate1"), QStringLiteral("delivery1"),
                                          QStringLiteral("库存天数")};
        const auto purchaseShown = [&purchaseColumns](GenericListPage *p) {
            QStringList got;
            for (const QString &c : purchaseColumns)
                if (columnShown(p, c))
                    got << c;
            return got;
        };
        const auto firstLine = [](GenericListPage *p) {
            QStringList got = rows(p->dataset(), {QStringLiteral("cntr_id"), QStringLiteral("xvhao"), QStringLiteral("chqty")});
            got.sort();
            return got.value(0);
        };
        QVERIFY(setShowgh(f, false));
        GenericListPage page(caption, f->host.get());
        if (shown)
            f->host->show();
        page.load(context(caption, ScopeAll, false));
        QVERIFY2(page.loadError().isEmpty(), qPrintable(page.loadError()));
        QCOMPARE(purchaseShown(&page), QStringList());
        QCOMPARE(firstLine(&page), QStringLiteral("CK1 1 54"));

        QVERIFY(setShowgh(f, true));
        if (!shown) {
            // Not shown at the change: the page keeps its rows until it is searched or shown.
            QCOMPARE(purchaseShown(&page), QStringList());
            std::unique_ptr<search::SearchDialog> dlg = openDialog(&page);
            QVERIFY(dlg);
            dlg->show();
            enterCriteria(dlg.get(), QStringLiteral("合同编号=ck"));
            if (QTest::currentTestFailed())
                return;
            QTest::mouseClick(dlg->searchButton(), Qt::LeftButton);
            QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("; "))));
        }
        QCOMPARE(purchaseShown(&page), purchaseColumns);
        QCOMPARE(firstLine(&page), QStringLiteral("CK1 1 53"));

        if (shown) {
            QVERIFY(setShowgh(f, false));
            QCOMPARE(purchaseShown(&page), QStringList());
            QCOMPARE(firstLine(&page), QStringLiteral("CK1 1 54"));
        }
        f->host->hide();
    }

    // The inspection-goods dialog lists the inspection states of the pick list and no other
    // category's items.
    void inspectionStates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }
    void inspectionStates()
    {
        GOODS_FIXTURE(f);
        const QString caption = QStringLiteral("验货商品列表");
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeAll, false));
        std::unique_ptr<search::SearchDialog> dlg = openDialog(&page);
        QVERIFY(dlg);
        auto *box = qobject_cast<QComboBox *>(dlg->entries(dlg->criterion(QStringLiteral("验货状态"))).value(0));
        QVERIFY(box);
        QCOMPARE(box->accessibleName(), QStringLiteral("验货状态"));
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        items.sort();
        QCOMPARE(items, (QStringList{QString(), QStringLiteral("不合格"), QStringLiteral("合格")}));
    }

    // The searches: criteria typed into each dialog, "确定"/"查找" pressed; texts match
    // literally ('%', '_', a quote) whatever the letter case; the three confirmations.
    void searches_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("ticks"); // "criterion=value|value;…"
        QTest::addColumn<bool>("showgh");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("listed");
        const struct { const char *caption, *ticks; bool showgh; const char *field, *listed; } cases[] = {
            {"寄样商品列表", "样品单号=yp1", false, "产品编号", "A B"},
            {"寄样商品列表", "送样日期=2026-01-01|2026-01-31", false, "产品编号", ""}, // YP2 is 赵六's, outside 本人
            {"寄样商品列表", "公司货号=d", false, "产品编号", "D"},
            {"报价商品列表", "报价单号=bj1;公司货号=B", false, "公司货号", "B"},
            {"出运商品列表", "外销发票=fp2", false, "产品货号", ""},                     // 李四's
            {"出运商品列表", "购货合同=gh9", false, "产品货号", "A"},
            {"出运商品列表", "客户货号=x", false, "产品货号", ""},
            {"购货合同商品列表", "产前样已确认=", false, "gsitem", "A"},
            {"购货合同商品列表", "产前样已确认=;封样已确认=", false, "gsitem", "A"},
            {"购货合同商品列表", "规格已确认=", false, "gsitem", ""},
            {"出口合同商品列表", "英文商品名称=50%", false, "cntr_id", "CK1"},
            {"出口合同商品列表", "英文商品名称=5%", false, "cntr_id", ""},               // % taken literally
            {"出口合同商品列表", "客户货号=k_b", true, "cntr_id", ""},                   // per purchase line: B has none
            {"订单汇总", "英文商品名称=o'doll_", false, "cntr_id", "CK1"},
            {"订单汇总", "英文商品名称=BEAR", false, "cntr_id", "CK1"},
            {"订单汇总", "尚未出货=", false, "xvhao", "2"},
            {"订单汇总", "部分出货=", false, "xvhao", "1"},
            {"订单汇总", "尚未出货=;部分出货=", false, "xvhao", ""},
            {"订单汇总", "签约日期=2026-01-01|2026-03-31;合同编号=ck", true, "xvhao", "1 2"},
            {"样品跟踪汇总", "事由=yp1", false, "bianhao", "YP1"},
            {"样品跟踪汇总", "送样日期=2025-01-01|2025-12-31", false, "bianhao", "YP3"},
            // Inspected goods: the delivery date is that of the purchase line matched by all
            // five keys (GH1 signed 2026-02-05, delivery 30 days later).
            {"验货商品列表", "公司货号=z", false, "gsitem", "Z"},
            {"验货商品列表", "交货日期=2026-03-01|2026-03-31", false, "cntr_id", "GH1"},
            {"验货商品列表", "交货日期=2026-04-01|2026-04-30", false, "cntr_id", ""},
            // The inspection state chosen from its list matches that state only, not one
            // that ends with it (合格 is no 不合格).
            {"验货商品列表", "验货状态=合格", false, "gsitem", "Z"},
            {"验货商品列表", "验货状态=不合格", false, "gsitem", "A"},
            {"业务进程", "出口合同=ck", false, "出口合同", "CK1"},
            {"业务进程", "合同日期=2026-02-01|2026-02-28", false, "出口合同", "CK1"},
            {"业务进程", "合同日期=2026-03-01|2026-03-31", false, "出口合同", ""},
            // The business summary: FP3 has proceeds and no goods payment, and keeps its sums.
            {"业务汇总", "外销发票=fp3", false, "已结汇款", "20"},
            {"业务汇总", "外销发票=fp1", false, "已付货款", "30"},
            {"业务汇总", "发票日期=2026-03-01|2026-03-31", false, "外销发票", "FP3"},
            // Payables and receivables within 张三's own documents (FP2 is 李四's).
            {"应付货款", "厂商编号=s1", false, "invoice_id", "FP1"},
            {"应付货款", "外销发票=fp2", false, "invoice_id", ""},
            {"应收外汇", "客户编号=c1'", false, "invoice_id", "FP1 FP3"},
            {"应收外汇", "外销发票=FP", false, "amount", "20 40"},
            {"应付运保费", "外销发票=fp1", false, "海运费", "10"},
            {"应付运保费", "提单编号=x", false, "外销发票", ""},
            // Tax declarations: the export date of FP1's lines and the supplier's invoice date.
            {"进项申报明细", "产品货号=Z", false, "gsitem", "Z"},
            {"进项申报明细", "出口日期=2026-02-01|2026-02-28", false, "gsitem", "A A A A A Z"},
            {"进项申报明细", "出口日期=2026-02-01|2026-02-28;开票日期=2026-02-01|2026-02-28", false, "gsitem", "Z"},
            {"进项申报明细", "开票日期=2026-03-01|2026-03-31", false, "gsitem", ""},
            // Contract follow-up: number, department and month of the signing date.
            {"业务跟单", "发票编号=ck", false, "出口合同", "CK1"},
            {"业务跟单", "部门=业务一部", false, "出口合同", "CK1"},
            {"业务跟单", "历年月份=2", false, "出口合同", "CK1"},
            {"业务跟单", "历年月份=3", false, "出口合同", ""},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::addRow("%s %s %s%s", kind, c.caption, c.ticks, c.showgh ? " showgh" : "")
                    << QString::fromUtf8(kind) << QString::fromUtf8(c.caption) << QString::fromUtf8(c.ticks) << c.showgh
                    << QString::fromUtf8(c.field) << QString::fromUtf8(c.listed);
    }
    void searches()
    {
        GOODS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, ticks);
        QFETCH(bool, showgh);
        QFETCH(QString, field);
        QFETCH(QString, listed);
        QVERIFY(setShowgh(f, showgh));
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeOwn, false));
        QVERIFY2(page.loadError().isEmpty(), qPrintable(page.loadError()));
        std::unique_ptr<search::SearchDialog> dlg = openDialog(&page);
        QVERIFY(dlg);
        dlg->show();
        enterCriteria(dlg.get(), ticks);
        if (QTest::currentTestFailed())
            return;
        if (!qEnvironmentVariableIsEmpty("KV_SHOTS"))
            dlg->grab().save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/search%1.png").arg(page.descriptor().code));
        QTest::mouseClick(dlg->searchButton(), Qt::LeftButton);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("; "))));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(sortedKeys(page.dataset(), field), listed);
    }

    // A date that is no date is refused by name before anything runs; the page keeps its rows.
    void badDate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("listed");
        const struct { const char *caption, *criterion, *field, *listed; } cases[] = {
            {"出口合同商品列表", "交货日期", "xvhao", "1 2 3 4"},
            {"验货商品列表", "交货日期", "gsitem", "A A A A A A Z"},
            {"进项申报明细", "开票日期", "gsitem", "A A A A A A Z"},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::addRow("%s %s", kind, c.caption) << QString::fromUtf8(kind) << QString::fromUtf8(c.caption)
                                                        << QString::fromUtf8(c.criterion) << QString::fromUtf8(c.field)
                                                        << QString::fromUtf8(c.listed);
    }
    void badDate()
    {
        GOODS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, criterion);
        QFETCH(QString, field);
        QFETCH(QString, listed);
        QVERIFY(setShowgh(f, false));
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeAll, false));
        QCOMPARE(sortedKeys(page.dataset(), field), listed);
        std::unique_ptr<search::SearchDialog> dlg = openDialog(&page);
        QVERIFY(dlg);
        dlg->show();
        const int i = dlg->criterion(criterion);
        QTest::mouseClick(dlg->tick(i), Qt::LeftButton, {}, QPoint(6, dlg->tick(i)->height() / 2));
        auto *from = qobject_cast<QLineEdit *>(dlg->entries(i).value(0));
        QVERIFY(from);
        from->setFocus();
        QTest::keyClicks(from, QStringLiteral("20261399"));
        QTest::mouseClick(dlg->searchButton(), Qt::LeftButton);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.front().contains(criterion), qPrintable(messages_.front()));
        QVERIFY(dlg->result() != QDialog::Accepted);
        QCOMPARE(sortedKeys(page.dataset(), field), listed);
    }

    // The payable goods found by a search are the page's own rows: per invoice, supplier and
    // purchase contract, with what has been paid of them (FP1: 30 shipped at 1.5 = 45, paid 30;
    // FP2: 20 at 1.5 = 30, nothing paid).
    void payableSearchKeepsRows_data() { kvtest::addDbKinds(); }
    void payableSearchKeepsRows()
    {
        GOODS_FIXTURE(f);
        const QString caption = QStringLiteral("应付货款");
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeAll, false));
        QVERIFY2(page.loadError().isEmpty(), qPrintable(page.loadError()));
        const QStringList fields = QStringLiteral("invoice_id cust_id 购货合同 amount amount1").split(QLatin1Char(' '));
        const QStringList expected{QStringLiteral("FP1 S1 GH1 45 30"), QStringLiteral("FP2 S1 GH1 30 -")};
        QCOMPARE(rows(page.dataset(), fields), expected);
        std::unique_ptr<search::SearchDialog> dlg = openDialog(&page);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("查询条件"));
        dlg->fill(dlg->criterion(QStringLiteral("外销发票")), {QStringLiteral("fp")});
        QVERIFY(dlg->search());
        QCOMPARE(rows(page.dataset(), fields), expected);
    }

    // Business progress: the two totals over the contracts of the search that are bought in
    // full. CK3: 5 of 5 bought at 1 = 5 (rmb), its amount 5 at 2 = 10 less an empty freight
    // = 10 (usd); CK1 is bought 100 of 150 and adds nothing. Signed in 2026, nothing is left.
    void progressTotals_data() { kvtest::addDbKinds(); }
    void progressTotals()
    {
        GOODS_FIXTURE(f);
        const QString caption = QStringLiteral("业务进程");
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeAll, false));
        QVERIFY2(page.loadError().isEmpty(), qPrintable(page.loadError()));
        Dataset *totals = DataModule::find(QStringLiteral("TdtmdlDocument.adoYWCost"));
        QVERIFY(totals);
        const auto figures = [totals] {
            totals->first();
            return QStringLiteral("%1 %2").arg(totals->value(QStringLiteral("rmb")).toString(), totals->value(QStringLiteral("usd")).toString());
        };
        std::unique_ptr<search::SearchDialog> dlg = openDialog(&page);
        QVERIFY(dlg);
        dlg->show();
        // The summary's invoice criteria are not there, nor the "至" of their dates.
        QVERIFY(!dlg->tick(dlg->criterion(QStringLiteral("发票日期")))->isVisible());
        int to = 0;
        for (QLabel *l : dlg->findChildren<QLabel *>())
            to += l->isVisible() && l->text() == QStringLiteral("至");
        QCOMPARE(to, 1);
        QTest::mouseClick(dlg->searchButton(), Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(sortedKeys(page.dataset(), QStringLiteral("出口合同")), QStringLiteral("CK1 CK2 CK3"));
        QCOMPARE(figures(), QStringLiteral("5 10"));
        dlg = openDialog(&page);
        dlg->fill(dlg->criterion(QStringLiteral("合同日期")), {QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31")});
        QVERIFY(dlg->search());
        QCOMPARE(sortedKeys(page.dataset(), QStringLiteral("出口合同")), QStringLiteral("CK1 CK2"));
        QCOMPARE(figures(), QStringLiteral(" "));
    }

    // The quoted-goods search hides the shipped goods' criteria, and the other way round.
    void sharedDialog_data() { kvtest::addDbKinds(); }
    void sharedDialog()
    {
        GOODS_FIXTURE(f);
        for (const char *c : {"报价商品列表", "出运商品列表"}) {
            const QString caption = QString::fromUtf8(c);
            GenericListPage page(caption, f->host.get());
            page.load(context(caption, ScopeAll, false));
            std::unique_ptr<search::SearchDialog> dlg = openDialog(&page);
            QVERIFY(dlg);
            dlg->show();
            const bool quoted = page.descriptor().code == 102;
            QCOMPARE(dlg->windowTitle(), QStringLiteral("查找条件"));
            QCOMPARE(dlg->tick(dlg->criterion(QStringLiteral("报价单号")))->isVisible(), quoted);
            QCOMPARE(dlg->tick(dlg->criterion(QStringLiteral("购货合同")))->isVisible(), !quoted);
            QCOMPARE(dlg->tick(dlg->criterion(QStringLiteral("中文商品描述")))->isVisible(), quoted);
            QVERIFY(dlg->tick(dlg->criterion(QStringLiteral("客户货号")))->isVisible());
            if (!qEnvironmentVariableIsEmpty("KV_SHOTS"))
                dlg->grab().save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/search%1.png").arg(page.descriptor().code));
        }
    }

    // Thumbnails of the goods lists come from their own tables and are read for the rows on
    // screen only; a stored picture that does not decode shows empty.
    void thumbnails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("read");
        for (const char *kind : {"sqlite", "postgres"}) {
            // YP1/A decodes, YP1/B holds no picture, D has none.
            QTest::addRow("%s samples", kind) << QString::fromUtf8(kind) << QStringLiteral("寄样商品列表") << 1;
            // BJ1/B has a line picture; A's commodity picture is not a quotation's.
            QTest::addRow("%s quotations", kind) << QString::fromUtf8(kind) << QStringLiteral("报价商品列表") << 1;
            QTest::addRow("%s purchases", kind) << QString::fromUtf8(kind) << QStringLiteral("购货合同商品列表") << 1;
        }
    }
    void thumbnails()
    {
        GOODS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(int, read);
        GenericListPage *p = f->page(caption);
        p->load(context(caption, ScopeOwn, false));
        QVERIFY(p->thumbnails());
        QCOMPARE(p->thumbnails()->fetchedCount(), 0);
        QCOMPARE(p->grid()->model()->columns().value(0), QStringLiteral("smallphoto"));
        f->host->show();
        p->resize(900, 400);
        QCoreApplication::processEvents();
        p->grid()->view()->viewport()->grab();
        p->thumbnails()->fetchPending();
        QCOMPARE(p->thumbnails()->fetchedCount(), read);
        if (!qEnvironmentVariableIsEmpty("KV_SHOTS"))
            p->grab().save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/page%1.png").arg(p->descriptor().code));
        f->host->hide();
    }

    // The page area shows every page of these captions (no placeholder), with its title.
    void pageArea_data() { kvtest::addDbKinds(); }
    void pageArea()
    {
        GOODS_FIXTURE(f);
        PageArea area;
        registerListPages();
        const struct { const char *caption, *title; } pages[] = {
            {"寄样商品列表", "当前功能：寄样商品列表"}, {"报价商品列表", "当前功能：报(询)价商品列表"},
            {"出运商品列表", "当前功能：出运商品列表"}, {"出口合同商品列表", "当前功能：出口商品列表"},
            {"购货合同商品列表", "当前功能：购货合同商品列表"}, {"出运汇总", "当前功能：出运汇总"},
            {"交货管理", "当前功能：交货管理"}, {"订单汇总", "当前功能：订单汇总处理"},
            {"验货商品列表", "当前功能：验货商品列表"}, {"索赔汇总", "当前功能：索赔汇总"}, {"验货汇总", "当前功能：验货汇总"},
            {"跟单汇总", "当前功能：跟单汇总处理"}, {"样品跟踪汇总", "当前功能：样品跟踪汇总"}};
        for (const auto &pg : pages) {
            ListPage *p = area.showPage(QString::fromUtf8(pg.caption));
            QVERIFY2(p && !area.showsPlaceholder(), pg.caption);
            p->load(context(QString::fromUtf8(pg.caption), ScopeAll, false));
            QCOMPARE(p->pageTitle(), QString::fromUtf8(pg.title));
        }
    }

    // Edit on a goods list: the commodity view of the row's item; an item the catalogue does
    // not hold opens nothing and says so.
    void viewMissingItem_data() { kvtest::addDbKinds(); }
    void viewMissingItem()
    {
        GOODS_FIXTURE(f);
        const QString caption = QStringLiteral("购货合同商品列表");
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeAll, false));
        QVERIFY(page.dataset()->locate(QStringLiteral("gsitem"), QStringLiteral("C")));
        page.runCommand(QStringLiteral("编辑"));
        QCOMPARE(messages_, QStringList{QStringLiteral("商品库里没有该产品.")});
    }

    // The view: read-only fields; pictures 1 and 2 inserted and deleted at once with the
    // page's modify right, refused without it; a file that is no picture stores nothing; a
    // stored path that is gone is neither loaded nor opened; closing asks first.
    void view_data() { kvtest::addDbKinds(); }
    void view()
    {
        GOODS_FIXTURE(f);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("bear.png")), bad = dir.filePath(QStringLiteral("bear.jpg"));
        QImage picture(QSize(300, 200), QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(good));
        QFile text(bad);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no picture") > 0);
        text.close();
        const auto stored = [f](const char *field) {
            return f->db.scalar(QStringLiteral("select %1 from photo where bianhao='A'").arg(QString::fromUtf8(field))).toByteArray();
        };
        const QByteArray thumbBefore = stored("smallphoto");
        // The export prices are seen with the sales flag (the fixture's sign-in clears it).
        session().PersonRights[size_t(Right::xiaoshou)] = true;
        // A's cost sheet: one material line of 2 at 3, fees by rate, a stored price of 5.
        QVERIFY(insert(f->db, QStringLiteral("goods"), {{"bianhao", "A"}, {"xh", 1}, {"quantity", 2.0}, {"unitprice", 3.0}, {"amount", 6.0}}));
        QVERIFY(insert(f->db, QStringLiteral("goodscost"), {{"bianhao", "A"}, {"category", QStringLiteral("增值税")},
                                                            {"choice", QStringLiteral("按材料成本百分比分摊")}, {"mngfeerate", 10.0},
                                                            {"taxrate", 17.0}, {"price", 5.0}}));
        const auto costStored = [f] {
            return f->db.scalar(QStringLiteral("select price from goodscost where bianhao='A'")).toDouble();
        };

        ItemRights reader = liststest::rightsFor(ScopeAll);
        reader.modify = false;
        auto view = commodity::TfrmCommodityEditView::create(nullptr, f->db, QStringLiteral("ZZ"), reader);
        QVERIFY(!view);
        QCOMPARE(messages_, QStringList{QStringLiteral("商品库里没有该产品.")});
        messages_.clear();
        view = commodity::TfrmCommodityEditView::create(nullptr, f->db, QStringLiteral("A"), reader);
        QVERIFY(view);
        view->show();
        QCOMPARE(view->windowTitle(), QStringLiteral("商品资料--(只读)"));
        auto *name = view->form()->controlAs<QLineEdit>(QStringLiteral("description_c"));
        QVERIFY(name && name->isReadOnly());
        QCOMPARE(name->text(), QStringLiteral("玩具熊"));
        QVERIFY(!view->insertPicture(2, good));
        QCOMPARE(messages_, QStringList{QStringLiteral("您没有修改数据的权限。")});
        QVERIFY(stored("图片二").isEmpty());

        messages_.clear();
        ItemRights writer = liststest::rightsFor(ScopeAll);
        writer.modifyScope = QStringLiteral("全部");
        view = commodity::TfrmCommodityEditView::create(nullptr, f->db, QStringLiteral("A"), writer);
        view->show();
        QVERIFY(!view->insertPicture(1, bad));
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(stored("smallphoto"), thumbBefore);
        messages_.clear();
        QVERIFY(view->insertPicture(1, good));
        QVERIFY(view->insertPicture(2, good));
        QVERIFY(messages_.isEmpty());
        QImage main;
        QVERIFY(main.loadFromData(stored("photo")));
        QVERIFY(!stored("图片二").isEmpty());
        QVERIFY(stored("smallphoto") != thumbBefore); // the thumbnail follows the main picture
        QVERIFY(!view->picturePane(2)->isEmpty());
        if (!qEnvironmentVariableIsEmpty("KV_SHOTS"))
            view->grab().save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/view.png"));
        view->deletePicture(2);
        QVERIFY(stored("图片二").isEmpty());
        QVERIFY(view->picturePane(2)->isEmpty());

        // The stored path names no file: neither loaded nor opened.
        QString opened;
        commodity::TfrmCommodityEditView::setFileOpener([&opened](const QString &p) { opened = p; });
        QVERIFY(!view->loadPathPicture());
        QCOMPARE(messages_, QStringList{QStringLiteral("图片文件不存在.")});
        messages_.clear();
        QTest::mouseClick(view->pathLabel(), Qt::LeftButton);
        QCOMPARE(messages_, QStringList{QStringLiteral("文件:'/nonexistent/korvalis/bear.jpg'不已存在。")});
        QVERIFY(opened.isEmpty());
        commodity::TfrmCommodityEditView::setFileOpener({});

        // The price histories: read when their page is chosen on the tab bar; CK1's line of
        // item A (张三's own) is among the export prices.
        messages_.clear();
        QVERIFY(!view->histories()->rows(History::Export)->isOpen());
        QTabBar *tabs = view->pages()->tabBar();
        const int history = tabIndex(view->pages(), QStringLiteral("以往价格情况"));
        QCOMPARE(view->pages()->tabText(history), QStringLiteral("以往价格情况"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(history).center());
        QCOMPARE(view->pages()->currentIndex(), history);
        QVERIFY(view->histories()->rows(History::Export)->isOpen());
        QVERIFY(view->histories()->rows(History::Export)->recordCount() >= 1);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("; "))));

        // The cost sheet works its price out in memory from the view's own rows.
        const int cost = tabIndex(view->pages(), QStringLiteral("商品成本核算"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(cost).center());
        QToolButton *calculate = nullptr;
        for (QToolButton *b : view->costPage()->findChildren<QToolButton *>())
            if (b->text() == QStringLiteral("计算价格"))
                calculate = b;
        QVERIFY(calculate && calculate->isVisible());
        QTest::mouseClick(calculate, Qt::LeftButton);
        // Material 6, no fees or profit yet, tax 17 %: 6 × 1.17 = 7.02.
        QCOMPARE(qRound(view->costRow()->value(QStringLiteral("price")).toDouble() * 100), 702);
        if (!qEnvironmentVariableIsEmpty("KV_SHOTS"))
            view->grab().save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/viewcost.png"));

        // Esc asks before it closes.
        messages_.clear();
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QCOMPARE(messages_, QStringList{QStringLiteral("确认退出吗？")});
        QVERIFY(!view->isVisible());
        // The record itself is as it was.
        QCOMPARE(f->db.scalar(QStringLiteral("select description_c from commodity where bianhao='A'")).toString(), QStringLiteral("玩具熊"));
        // Nothing of the cost sheet was written.
        QCOMPARE(costStored(), 5.0);
        QCOMPARE(f->db.scalar(QStringLiteral("select count(*) from goods where bianhao='A'")).toInt(), 1);
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update photo set photo=null, 图片二=null where bianhao='A'"), {}));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from goods"), {}));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from goodscost"), {}));
    }

    // The view's packing, technical-standard and supplier-price pages show the record
    // read-only; material lines are added and deleted by their keys with the page's modify
    // right (in memory: the stored lines stay as they were) and refused without it; the grids
    // keep the widths the user dragged when the view closes.
    void viewPages_data() { kvtest::addDbKinds(); }
    void viewPages()
    {
        GOODS_FIXTURE(f);
        session().PersonRights[size_t(Right::caigou)] = true;
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update commodity set qtyctn=24, grsctn=12.5, standard=:s, metric=:m where bianhao='A'"),
                                {{QStringLiteral("s"), QStringLiteral("ISO 9001 标准")}, {QStringLiteral("m"), QStringLiteral("公制")}}));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update photo set tech=:t where bianhao='A'"),
                                {{QStringLiteral("t"), QByteArray("{\\rtf1\\ansi Packed in cartons\\par}")}}));
        QVERIFY(insert(f->db, QStringLiteral("othersupplier"), {{"gsitem", "A"}, {"item", 1}, {"supplier_id", "S1"}, {"unitprice", 9.5}, {"bz", true}}));
        QVERIFY(insert(f->db, QStringLiteral("goods"), {{"bianhao", "A"}, {"xh", 1}, {"quantity", 2.0}, {"unitprice", 3.0}, {"amount", 6.0}}));
        const auto storedLines = [f] { return f->db.scalar(QStringLiteral("select count(*) from goods where bianhao='A'")).toInt(); };

        ItemRights writer = liststest::rightsFor(ScopeAll);
        writer.modifyScope = QStringLiteral("全部");
        auto view = commodity::TfrmCommodityEditView::create(nullptr, f->db, QStringLiteral("A"), writer);
        QVERIFY(view);
        view->show();
        const auto choose = [&view](const char *caption) {
            QTabBar *tabs = view->pages()->tabBar();
            const int i = tabIndex(view->pages(), QString::fromUtf8(caption));
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            return view->pages()->currentIndex() == i;
        };

        QVERIFY(choose("包装及供货商价格"));
        auto *perCarton = view->packingForm()->controlAs<QLineEdit>(QStringLiteral("qtyctn"));
        QVERIFY(perCarton && perCarton->isVisible() && perCarton->isReadOnly());
        QCOMPARE(perCarton->text(), QStringLiteral("24"));
        QVERIFY(!view->packingForm()->control(QStringLiteral("metric"))); // on the record page
        QAbstractItemModel *prices = view->suppliersGrid()->view()->model();
        QCOMPARE(prices->rowCount(), 1);
        const QStringList supplierColumns = view->suppliersGrid()->model()->columns();
        QCOMPARE(prices->index(0, int(supplierColumns.indexOf(QStringLiteral("supplier")))).data().toString(), QStringLiteral("第一工厂"));
        if (!qEnvironmentVariableIsEmpty("KV_SHOTS"))
            view->grab().save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/viewpacking.png"));
        // "输入供货商价格": a row added in its dialog shows in the view's grid and is not written,
        // nor is the main supplier the dialog hands to the commodity.
        auto *enterPrices = view->findChild<QToolButton *>(QStringLiteral("btnSupplierPrices"));
        QVERIFY(enterPrices && enterPrices->isVisible());
        bool dialogSeen = false;
        QTimer::singleShot(0, this, [&dialogSeen] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || dialog->objectName() != QStringLiteral("TfrmOtherSupplier"))
                return;
            dialogSeen = true;
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("增加"))
                    QTest::mouseClick(b, Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        });
        QTest::mouseClick(enterPrices, Qt::LeftButton);
        QVERIFY(dialogSeen);
        QCOMPARE(prices->rowCount(), 2);
        QCOMPARE(f->db.scalar(QStringLiteral("select count(*) from othersupplier where gsitem='A'")).toInt(), 1);
        QVERIFY(f->db.scalar(QStringLiteral("select cust_id from commodity where bianhao='A'")).toString().isEmpty());

        QVERIFY(choose("技术标准"));
        auto *standard = view->techTextForm()->controlAs<QPlainTextEdit>(QStringLiteral("standard"));
        QVERIFY(standard && standard->isReadOnly());
        QCOMPARE(standard->toPlainText(), QStringLiteral("ISO 9001 标准"));
        QVERIFY(view->techPane()->textEdit()->toPlainText().contains(QStringLiteral("Packed in cartons")));
        QVERIFY(view->techPane()->textEdit()->isReadOnly());
        if (!qEnvironmentVariableIsEmpty("KV_SHOTS"))
            view->grab().save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/viewtech.png"));

        // Ctrl+A on the material grid adds a line, Ctrl+L deletes the current one; the grid's
        // context menu carries both.
        QVERIFY(choose("商品成本核算"));
        QTableView *materials = view->costPage()->materialsGrid()->view();
        QStringList menu;
        for (QAction *a : materials->actions())
            menu << a->text();
        QVERIFY2(menu.contains(QStringLiteral("增加一行材料")) && menu.contains(QStringLiteral("删除一行材料")), qPrintable(menu.join(',')));
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        materials->setFocus();
        QTest::keyClick(materials, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view->materials()->recordCount(), 2);
        QCOMPARE(view->materials()->str(QStringLiteral("bianhao")), QStringLiteral("A"));
        QTest::keyClick(materials, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(view->materials()->recordCount(), 1);
        QTest::keyClick(materials, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(view->materials()->recordCount(), 0);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("; "))));

        // The user widens the material name column by dragging its right edge.
        QHeaderView *header = materials->horizontalHeader();
        const int column = int(view->costPage()->materialsGrid()->model()->columns().indexOf(QStringLiteral("item")));
        QVERIFY(column >= 0);
        const int before = header->sectionSize(column);
        dragSectionEdge(header, column, 60);
        const int widened = header->sectionSize(column);
        QVERIFY2(widened > before + 30, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(widened)));

        QTest::keyClick(view.get(), Qt::Key_Escape);
        QCOMPARE(messages_, QStringList{QStringLiteral("确认退出吗？")});
        QVERIFY(!view->isVisible());
        view.reset();
        QCOMPARE(storedLines(), 1); // the lines deleted in the view are still stored

        // Opened again: the width as dragged; without the modify right no line is added.
        messages_.clear();
        ItemRights reader = liststest::rightsFor(ScopeAll);
        reader.modify = false;
        view = commodity::TfrmCommodityEditView::create(nullptr, f->db, QStringLiteral("A"), reader);
        QVERIFY(view);
        view->show();
        QVERIFY(choose("商品成本核算"));
        materials = view->costPage()->materialsGrid()->view();
        QCOMPARE(materials->horizontalHeader()->sectionSize(column), widened);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        materials->setFocus();
        QTest::keyClick(materials, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(messages_, QStringList{QStringLiteral("您没有修改数据的权限。")});
        QCOMPARE(view->materials()->recordCount(), 1);
        messages_.clear();
        view->close();
        view.reset();

        // Without the purchase flag the suppliers, their prices and the cost panels are hidden;
        // with it but without the price right only the prices are.
        for (const bool caigou : {false, true}) {
            session().PersonRights[size_t(Right::caigou)] = caigou;
            ItemRights seen = liststest::rightsFor(ScopeAll);
            seen.price = caigou ? false : true;
            view = commodity::TfrmCommodityEditView::create(nullptr, f->db, QStringLiteral("A"), seen);
            QVERIFY(view);
            QCOMPARE(!view->suppliersGrid()->isHidden(), caigou);
            const int price = int(view->suppliersGrid()->model()->columns().indexOf(QStringLiteral("unitprice")));
            QVERIFY(view->suppliersGrid()->view()->isColumnHidden(price));
            QVERIFY(!view->costPage()->materialsGrid()->isVisibleTo(view->costPage()));
            view.reset();
        }
        session().PersonRights[size_t(Right::caigou)] = true;
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from goods"), {}));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from othersupplier"), {}));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update photo set tech=null where bianhao='A'"), {}));
    }

private:
    static int tabIndex(QTabWidget *pages, const QString &caption)
    {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == caption)
                return i;
        return -1;
    }

    // Drags the right edge of a header section by `dx` pixels with the left button held.
    static void dragSectionEdge(QHeaderView *header, int section, int dx)
    {
        QWidget *port = header->viewport();
        const QPoint edge(header->sectionViewportPosition(section) + header->sectionSize(section) - 1, header->height() / 2);
        const auto send = [port](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, at, port->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(port, &e);
        };
        send(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, edge + QPoint(dx * step / 4, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, edge + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
    }

    std::unique_ptr<search::SearchDialog> openDialog(GenericListPage *page)
    {
        RecordRequest request;
        const int code = page->descriptor().code;
        registerSearchDialog(code, [&request](const RecordRequest &r) { request = r; });
        page->runCommand(QStringLiteral("查找"));
        search::installSearchDialogs();
        return search::makeSearchDialog(request);
    }

    QStringList messages_;
};

QTEST_MAIN(TestGoodsPages)
#include "test_goodspages.moc"
