// The cost sheet TfrmCost driven through its controls on both databases: the state and
// caption by right and scope, the export mode's fields, clearing the principal, "打印" (the
// layout by mode, the sheet as shown, nothing written), "WORD" (the own-export layout, the
// sheet written first, a failed write stopping it), "删除" written with the close, closing
// (the exchange cost stored, a failed write keeping the window, a read-only sheet writing
// nothing), and the print by number that a list uses.
#include "data/engine/dataset.h"
#include "forms/form.h"
#include "lists/listpage.h"
#include "platform/report/reportpages.h"
#include "platform/report/reportpreview.h"
#include "printing/docprnchoice.h"
#include "printing/printwindow.h"
#include "shipping/cost/costlogic.h"
#include "shipping/cost/costsheet.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/printfixture.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <tuple>

using namespace kv;
using namespace kv::shipping;

namespace {

bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

bool fill(const Db &db) { return shelltest::seedPersons(db); }

// Two sheets of 李四 in 业务一部 (张三's department). CS-OWN, own export: 1,000 USD at 7 to the
// RMB and 7 to the dollar, purchase cost 5,000, refund 500, nothing else:
//   RMB proceeds 7,000, net 1,000 dollars, total cost 5,000,
//   exchange cost after the refund (5,000 - 500) / 1,000 = 4.5000, before it 5,000 / 1,000 = 5.000.
// CS-AG, agency export for principal T1, the same figures.
bool resetSheets(const Db &db)
{
    if (!exec(db, QStringLiteral("delete from cost")))
        return false;
    for (const auto &[number, mode] : {std::pair{"CS-OWN", "自营出口"}, std::pair{"CS-AG", "代理出口"}}) {
        if (!kvtest::insert(db, QStringLiteral("cost"),
                            {{QStringLiteral("bianhao"), QString::fromLatin1(number)}, {QStringLiteral("invoice_id"), QStringLiteral("INV-1")},
                             {QStringLiteral("ckfs"), QString::fromUtf8(mode)}, {QStringLiteral("trust_id"), QStringLiteral("T1")},
                             {QStringLiteral("jsfs"), QStringLiteral("按净收汇每美元代理费为：")}, {QStringLiteral("jurate"), 0.1},
                             {QStringLiteral("salesman"), QStringLiteral("李四")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                             {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("amount"), 1000.0},
                             {QStringLiteral("rmbrate"), 7.0}, {QStringLiteral("rmbusdrate"), 7.0}, {QStringLiteral("cost"), 5000.0},
                             {QStringLiteral("tax"), 500.0}}))
            return false;
    }
    return true;
}

#define COST_ENV(var, kind)                 \
    KV_WINDOW_ENV_OF(var, kind, fill);      \
    kv::PrintHub hub_(var->db);             \
    kv::printHub = &hub_;                   \
    QVERIFY(resetSheets(var->db));

TfrmCost *openSheet(const QString &number, const ItemRights &rights)
{
    lists::RecordRequest r;
    r.moduleCode = 15;
    r.key = number;
    r.rights = rights;
    return TfrmCost::open(r);
}

ItemRights rightsOf(bool modify, const QString &scope, bool exportRight = true)
{
    ItemRights r = kvtest::itemRights(QStringLiteral("成本测算"), modify, scope);
    r.exportRight = exportRight;
    return r;
}

// Types into a number field and leaves it, as a user does.
void type(TfrmCost *w, const char *field, const QString &text)
{
    auto *e = w->form()->controlAs<QLineEdit>(QString::fromLatin1(field));
    QVERIFY(e);
    QVERIFY(!e->isReadOnly());
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    emit e->editingFinished();
}

void click(QAbstractButton *b)
{
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

bool shown(TfrmCost *w, const char *field)
{
    QWidget *c = w->form()->control(QString::fromLatin1(field));
    return c && !c->isHidden();
}

// The preview a print opened (closed and taken away).
QString takePreviewText()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<report::ReportPreview *>(top); p && p->isVisible()) {
            QString text;
            for (int i = 0; i < p->report().pageCount(); ++i)
                text += p->report().pageText(i);
            p->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return text;
        }
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *p = top->findChild<report::ReportPreview *>(); p && top->isVisible()) {
            QString text;
            for (int i = 0; i < p->report().pageCount(); ++i)
                text += p->report().pageText(i);
            top->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return text;
        }
    return {};
}

// Text as the RTF writer escapes it: every character beyond ASCII as \\uN? (N signed 16 bits).
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode())) : "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
    return out;
}

void addKinds(const std::function<void(const char *kind)> &rows)
{
    for (const char *kind : {"sqlite", "postgres"})
        rows(kind);
}

} // namespace

class TestCostWindow : public QObject, kvtest::PrintFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startPrintTests()); }
    void init() { startPrintTest(); }
    void cleanup()
    {
        if (TfrmCost *w = TfrmCost::window())
            kvtest::closeQuietly(w);
        endPrintTest();
    }

    // The layout by mode and output, and the fields of an agency export.
    void layouts_data()
    {
        QTest::addColumn<QString>("ckfs");
        QTest::addColumn<bool>("word");
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("agencyShown");
        QTest::newRow("own, print") << "自营出口" << false << int(OwnExportLayout) << false;
        QTest::newRow("agency, print") << "代理出口" << false << int(AgencyLayout) << true;
        QTest::newRow("agency, word") << "代理出口" << true << int(OwnExportLayout) << true;
        QTest::newRow("agency with blanks") << " 代理出口 " << false << int(AgencyLayout) << true;
        QTest::newRow("empty mode") << "" << false << int(OwnExportLayout) << false;
    }
    void layouts()
    {
        QFETCH(QString, ckfs);
        QFETCH(bool, word);
        QFETCH(int, layout);
        QFETCH(bool, agencyShown);
        QCOMPARE(int(printLayout(ckfs, word)), layout);
        QCOMPARE(agencyFieldsShown(ckfs), agencyShown);
    }

    // Editable with the modify right inside the modify scope (the sheet is 李四's of 业务一部,
    // the person 张三 of 业务一部); otherwise read-only, "删除" disabled, the read-only caption.
    void state_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("readOnly");
        addKinds([](const char *kind) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(k + ": all")) << k << true << "全部" << false;
            QTest::newRow(qPrintable(k + ": department")) << k << true << "本部门" << false;
            QTest::newRow(qPrintable(k + ": own only")) << k << true << "本人" << true;
            QTest::newRow(qPrintable(k + ": no modify right")) << k << false << "全部" << true;
        });
    }
    void state()
    {
        QFETCH(QString, kind);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(bool, readOnly);
        COST_ENV(env, kind);
        TfrmCost *w = openSheet(QStringLiteral("CS-OWN"), rightsOf(modify, scope));
        QVERIFY(w);
        QCOMPARE(w->isReadOnly(), readOnly);
        QCOMPARE(w->windowTitle(), readOnly ? QStringLiteral("成本测算(只读)") : QStringLiteral("成本测算"));
        QCOMPARE(w->commandAction(int(CostCommand::Delete))->isEnabled(), !readOnly);
        QCOMPARE(w->modeButton(true)->isEnabled(), !readOnly);
        QCOMPARE(w->form()->controlAs<QLineEdit>(QStringLiteral("amount"))->isReadOnly(), readOnly);
        // The figures of the sheet: net 1,000 dollars, exchange cost 4.5 after the refund.
        QCOMPARE(w->form()->controlAs<QLineEdit>(QStringLiteral("netamount"))->text().remove(QLatin1Char(',')).toDouble(), 1000.0);
        QCOMPARE(w->sheet()->value(QStringLiteral("usdcost")).toDouble(), 4.5);
        kvtest::shoot(w, QStringLiteral("cost-%1-%2").arg(kind, readOnly ? QStringLiteral("ro") : QStringLiteral("rw")));
    }

    // The page "成本测算": Edit opens the sheet of the row under the mouse with the page's
    // rights; without the price right it says so and opens nothing.
    void fromPage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("price");
        addKinds([](const char *kind) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(k + ": price right")) << k << true;
            QTest::newRow(qPrintable(k + ": no price right")) << k << false;
        });
    }
    void fromPage()
    {
        QFETCH(QString, kind);
        QFETCH(bool, price);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        PageContext ctx;
        ctx.caption = QStringLiteral("成本测算");
        ctx.rights = rightsOf(true, QStringLiteral("全部"));
        ctx.rights.price = price;
        lists::GenericListPage page(QStringLiteral("成本测算"));
        page.load(ctx);
        QVERIFY(page.dataset() && page.dataset()->locate(QStringLiteral("bianhao"), QStringLiteral("CS-AG")));
        page.editRecord();
        if (!price) {
            QCOMPARE(boxes.shown, QStringList{QStringLiteral("您没有查看的权限")});
            QVERIFY(!TfrmCost::window());
            return;
        }
        TfrmCost *w = TfrmCost::window();
        QVERIFY(w);
        QCOMPARE(w->recordKey(), QStringLiteral("CS-AG"));
        QVERIFY(w->modeButton(true)->isChecked());
        QVERIFY(!w->isReadOnly());
    }

    // The export mode shows the agency fields for "代理出口" only; switching back hides them
    // and keeps their values; the button beside the principal clears it.
    void exportMode_data() { kvtest::addDbKinds(); }
    void exportMode()
    {
        COST_ENV(env, QString::fromLatin1(QTest::currentDataTag()));
        TfrmCost *w = openSheet(QStringLiteral("CS-OWN"), rightsOf(true, QStringLiteral("全部")));
        QVERIFY(w);
        w->show();
        QVERIFY(w->modeButton(false)->isChecked());
        for (const char *f : {"trust_id", "jsfs", "jurate", "wtf_profit"})
            QVERIFY2(!shown(w, f), f);
        click(w->modeButton(true));
        QCOMPARE(w->sheet()->str(QStringLiteral("ckfs")), QStringLiteral("代理出口"));
        for (const char *f : {"trust_id", "jsfs", "jurate", "wtf_profit"})
            QVERIFY2(shown(w, f), f);
        kvtest::shoot(w, QStringLiteral("cost-agency-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        click(w->modeButton(false));
        QCOMPARE(w->sheet()->str(QStringLiteral("ckfs")), QStringLiteral("自营出口"));
        QVERIFY(!shown(w, "trust_id"));
        QCOMPARE(w->sheet()->str(QStringLiteral("trust_id")), QStringLiteral("T1"));
        QCOMPARE(w->sheet()->str(QStringLiteral("jsfs")), QStringLiteral("按净收汇每美元代理费为："));
        click(w->modeButton(true));
        QAbstractButton *clear = w->clearPrincipalButton();
        QVERIFY(clear && clear->isEnabled());
        QCOMPARE(clear->toolTip(), QStringLiteral("删除委托方"));
        click(clear);
        QVERIFY(w->sheet()->value(QStringLiteral("trust_id")).isNull());
        // Nothing is written before the close.
        QCOMPARE(one(env->db, QStringLiteral("select trust_id from cost where bianhao='CS-OWN'")).toString(), QStringLiteral("T1"));
    }

    // "打印" and "WORD" need the export right, also on a read-only sheet.
    void outputRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("command");
        addKinds([](const char *kind) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(k + ": print")) << k << int(CostCommand::Print);
            QTest::newRow(qPrintable(k + ": word")) << k << int(CostCommand::Word);
        });
    }
    void outputRefused()
    {
        QFETCH(QString, kind);
        QFETCH(int, command);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        TfrmCost *w = openSheet(QStringLiteral("CS-OWN"), rightsOf(true, QStringLiteral("全部"), false));
        QVERIFY(w);
        QString target = out_.filePath(QStringLiteral("refused-%1.rtf").arg(kind));
        printing::setSaveFileHook([&](const QString &, const QString &) { return target; });
        w->commandAction(command)->trigger();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("您没有打印的权限。")});
        QVERIFY(takePreviewText().isEmpty());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(opened_.isEmpty());
    }

    // "打印": the agency layout for an agency sheet, the figures as the window shows them, and
    // nothing written. A read-only sheet prints too. The writable rows type a purchase cost of
    // 6,000 (unsaved):
    //   own: exchange cost after the refund (6,000 - 500) / 1,000 = 5.5000;
    //   agency at 0.1 per net dollar: the principal's profit = refund 500 + (RMB net 7,000
    //   - cost 6,000 - 0.1 x 1,000) = 1,400.00; read-only, at the stored 5,000: 2,400.00.
    void print_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("figure");
        addKinds([](const char *kind) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(k + ": own")) << k << "CS-OWN" << false << "出口成本测算表" << "5.5000";
            QTest::newRow(qPrintable(k + ": agency")) << k << "CS-AG" << false << "代理出口成本测算表" << "1,400.00";
            QTest::newRow(qPrintable(k + ": read-only")) << k << "CS-AG" << true << "代理出口成本测算表" << "2,400.00";
        });
    }
    void print()
    {
        QFETCH(QString, kind);
        QFETCH(QString, number);
        QFETCH(bool, readOnly);
        QFETCH(QString, title);
        QFETCH(QString, figure);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        TfrmCost *w = openSheet(number, rightsOf(true, readOnly ? QStringLiteral("本人") : QStringLiteral("全部")));
        QVERIFY(w);
        QCOMPARE(w->isReadOnly(), readOnly);
        if (!readOnly)
            type(w, "cost", QStringLiteral("6000"));
        w->commandAction(int(CostCommand::Print))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        const QString text = takePreviewText();
        QVERIFY(text.split(QLatin1Char('\n')).contains(title));
        QVERIFY2(text.split(QLatin1Char('\n')).contains(figure), qPrintable(text));
        QCOMPARE(one(env->db, QStringLiteral("select cost from cost where bianhao=:b"), {{QStringLiteral("b"), number}}).toDouble(), 5000.0);
        QVERIFY(one(env->db, QStringLiteral("select usdcost1 from cost where bianhao=:b"), {{QStringLiteral("b"), number}}).isNull());
    }

    // The print by number that a list uses reads the stored sheet, whatever window is open.
    void printByNumber_data() { kvtest::addDbKinds(); }
    void printByNumber()
    {
        COST_ENV(env, QString::fromLatin1(QTest::currentDataTag()));
        // The stored sheets: own 4.5000 after the refund, agency the principal's 2,400.00 (above).
        for (const auto &[number, title, figure] : {std::tuple{"CS-OWN", "出口成本测算表", "4.5000"},
                                                    std::tuple{"CS-AG", "代理出口成本测算表", "2,400.00"}}) {
            const lists::PrintRequest r = costPrintRequest(env->db, QString::fromLatin1(number), rightsOf(true, QStringLiteral("全部")));
            report::PreparedReport pages;
            QString error;
            QVERIFY2(printing::prepareRequest(r, &pages, &error), qPrintable(error));
            QVERIFY(pages.pageCount() >= 1);
            QVERIFY(pages.pageText(0).split(QLatin1Char('\n')).contains(QString::fromUtf8(title)));
            QVERIFY2(pages.pageText(0).split(QLatin1Char('\n')).contains(QString::fromUtf8(figure)), qPrintable(pages.pageText(0)));
        }
        lists::PrintRequest missing = costPrintRequest(env->db, QStringLiteral("NONE"), rightsOf(true, QStringLiteral("全部")));
        report::PreparedReport pages;
        QString error;
        QVERIFY(!printing::prepareRequest(missing, &pages, &error));
        QCOMPARE(error, QStringLiteral("找不到成本测算表“NONE”。"));
    }

    // "打印" on the cost page prints the page's row through the sheet's own print by number:
    // a sheet open in its window on another row, with an edit not yet saved, stays open and
    // visible on its own row with the edit, and nothing is written; the print shows the
    // stored agency sheet (the principal's 2,400.00, above).
    void listPrintLeavesWindow_data() { kvtest::addDbKinds(); }
    void listPrintLeavesWindow()
    {
        COST_ENV(env, QString::fromLatin1(QTest::currentDataTag()));
        kvtest::MessageBoxes boxes;
        QPointer<TfrmCost> w = openSheet(QStringLiteral("CS-OWN"), rightsOf(true, QStringLiteral("全部")));
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        type(w, "cost", QStringLiteral("6000"));
        const QString shownCost = w->form()->controlAs<QLineEdit>(QStringLiteral("cost"))->text();

        PageContext ctx;
        ctx.caption = QStringLiteral("成本测算");
        ctx.rights = rightsOf(true, QStringLiteral("全部"));
        lists::GenericListPage page(QStringLiteral("成本测算"));
        page.load(ctx);
        page.resize(900, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.dataset()->locate(QStringLiteral("bianhao"), QStringLiteral("CS-AG")));
        kvtest::whenModal<TfrmDocPrnChoice>([](TfrmDocPrnChoice *choice) {
            QRadioButton *sheet = choice->button(QStringLiteral("打印成本测算单"));
            QVERIFY(sheet);
            QTest::mouseClick(sheet, Qt::LeftButton);
            QTest::mouseClick(choice->okButton, Qt::LeftButton);
        });
        page.runCommand(QStringLiteral("打印"));
        TfrmPrint *hub = TfrmPrint::instance();
        QVERIFY(hub->isVisible());
        QCOMPARE(hub->request().key, QStringLiteral("CS-AG"));
        QTest::mouseClick(hub->printButton, Qt::LeftButton);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        const QString text = takePreviewText();
        QVERIFY(text.split(QLatin1Char('\n')).contains(QStringLiteral("代理出口成本测算表")));
        QVERIFY2(text.split(QLatin1Char('\n')).contains(QStringLiteral("2,400.00")), qPrintable(text));
        hub->leave();

        QVERIFY(w);
        QCOMPARE(TfrmCost::window(), w.data());
        QVERIFY(w->isVisible());
        QCOMPARE(w->recordKey(), QStringLiteral("CS-OWN"));
        QCOMPARE(w->form()->controlAs<QLineEdit>(QStringLiteral("cost"))->text(), shownCost);
        QCOMPARE(w->sheet()->value(QStringLiteral("cost")).toDouble(), 6000.0);
        QCOMPARE(one(env->db, QStringLiteral("select cost from cost where bianhao='CS-OWN'")).toDouble(), 5000.0);
        QCOMPARE(one(env->db, QStringLiteral("select cost from cost where bianhao='CS-AG'")).toDouble(), 5000.0);
    }

    // "WORD": the sheet is written first (with the exchange cost), then exported with the
    // own-export layout and opened; a failed write says so, exports nothing and keeps the
    // window with the edit. The agency sheet at a cost of 6,000 pays its principal 1,400
    // (above): total cost 7,400, exchange cost (7,400 - 500) / 1,000 = 6.9000.
    void word_data() { kvtest::addDbKinds(); }
    void word()
    {
        const QString kind = QString::fromLatin1(QTest::currentDataTag());
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        TfrmCost *w = openSheet(QStringLiteral("CS-AG"), rightsOf(true, QStringLiteral("全部")));
        QVERIFY(w);
        const QString target = out_.filePath(QStringLiteral("CS-AG-%1").arg(kind));
        printing::setSaveFileHook([&](const QString &, const QString &) { return target; });
        type(w, "cost", QStringLiteral("6000"));
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("cost"), QStringLiteral("update"), true));
        w->commandAction(int(CostCommand::Word))->trigger();
        QVERIFY2(!boxes.shown.isEmpty() && boxes.shown.first().startsWith(QStringLiteral("数据更新出错，最后所做的修改未被保存.")),
                 qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".rtf")));
        QVERIFY(opened_.isEmpty());
        QCOMPARE(w->sheet()->value(QStringLiteral("cost")).toDouble(), 6000.0);
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("cost"), QStringLiteral("update"), false));
        boxes.shown.clear();
        w->commandAction(int(CostCommand::Word))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(opened_, QStringList{target + QStringLiteral(".rtf")});
        QFile rtf(target + QStringLiteral(".rtf"));
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        const QByteArray bytes = rtf.readAll();
        QVERIFY(bytes.startsWith("{\\rtf"));
        QVERIFY(bytes.contains("6.9000"));
        QVERIFY(bytes.contains(rtfText(QStringLiteral("\\b 出口成本测算表"))));
        QVERIFY(!bytes.contains(rtfText(QStringLiteral("代理出口成本测算表")))); // the agency layout
        QVERIFY(!bytes.contains(rtfText(QStringLiteral("委托方"))));
        QCOMPARE(one(env->db, QStringLiteral("select cost from cost where bianhao='CS-AG'")).toDouble(), 6000.0);
        QCOMPARE(one(env->db, QStringLiteral("select usdcost1 from cost where bianhao='CS-AG'")).toDouble(), 6.9);
    }

    // Closing a writable sheet stores the exchange cost also when nothing was edited; a
    // failed write keeps the window open with its edits; a read-only sheet writes nothing.
    void close_data() { kvtest::addDbKinds(); }
    void close()
    {
        COST_ENV(env, QString::fromLatin1(QTest::currentDataTag()));
        kvtest::MessageBoxes boxes;
        TfrmCost *w = openSheet(QStringLiteral("CS-OWN"), rightsOf(true, QStringLiteral("全部")));
        QVERIFY(w);
        QPointer<TfrmCost> guard(w);
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("cost"), QStringLiteral("update"), true));
        w->commandAction(int(CostCommand::Exit))->trigger();
        QVERIFY2(!boxes.shown.isEmpty() && boxes.shown.first().startsWith(QStringLiteral("数据更新出错，最后所做的修改未被保存.")),
                 qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(w->isVisible());
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("cost"), QStringLiteral("update"), false));
        w->commandAction(int(CostCommand::Exit))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QCOMPARE(one(env->db, QStringLiteral("select usdcost1 from cost where bianhao='CS-OWN'")).toDouble(), 4.5);

        // Read-only: the stored exchange cost stays empty, nothing else changes.
        TfrmCost *ro = openSheet(QStringLiteral("CS-AG"), rightsOf(true, QStringLiteral("本人")));
        QVERIFY(ro && ro->isReadOnly());
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("cost"), QStringLiteral("update"), true));
        boxes.shown.clear();
        QPointer<TfrmCost> roGuard(ro);
        ro->commandAction(int(CostCommand::Exit))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("cost"), QStringLiteral("update"), false));
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(!roGuard);
        QVERIFY(one(env->db, QStringLiteral("select usdcost1 from cost where bianhao='CS-AG'")).isNull());
    }

    // "删除" asks; No keeps the sheet; Yes removes it with the close.
    void deleteSheet_data() { kvtest::addDbKinds(); }
    void deleteSheet()
    {
        COST_ENV(env, QString::fromLatin1(QTest::currentDataTag()));
        kvtest::MessageBoxes boxes;
        TfrmCost *w = openSheet(QStringLiteral("CS-OWN"), rightsOf(true, QStringLiteral("全部")));
        QVERIFY(w);
        QPointer<TfrmCost> guard(w);
        boxes.answerYes = false;
        w->commandAction(int(CostCommand::Delete))->trigger();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("删除当前测算表？")});
        QVERIFY(w->isVisible());
        QCOMPARE(one(env->db, QStringLiteral("select count(*) from cost where bianhao='CS-OWN'")).toInt(), 1);
        boxes.answerYes = true;
        w->commandAction(int(CostCommand::Delete))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QCOMPARE(one(env->db, QStringLiteral("select count(*) from cost where bianhao='CS-OWN'")).toInt(), 0);
        QCOMPARE(one(env->db, QStringLiteral("select count(*) from cost")).toInt(), 1);
    }
};

QTEST_MAIN(TestCostWindow)
#include "test_costwindow.moc"
