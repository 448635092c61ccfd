// The sample dispatch: its command checks, print options and sheet plan as tables; and on both
// databases the editor's save of header, lines, sheets and follow-ups in one transaction (a
// failed sheet write leaves everything as it was and the window open), the delete of one
// sample with its satellites, the sheets that follow their lines, the making sheet's text
// surviving the enlarged view and its fitted pictures, the reference dialog, the mail's
// subjects and recipients and the output gates.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/logincontext.h"
#include "data/session.h"
#include "forms/changeguard.h"
#include "forms/fieldbinder.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "lists/recordcommands.h"
#include "platform/mail/mailhandoff.h"
#include "platform/picture/pictureview.h"
#include "printing/emailchoice.h"
#include "printing/reportoutput.h"
#include "quotations/followup/followuppage.h"
#include "quotations/sample/dayang.h"
#include "quotations/sample/kind.h"
#include "quotations/sample/sampleedit.h"
#include "quotations/sample/samplelogic.h"
#include "quotations/sample/samplerefs.h"
#include "support/mailstandin.h"
#include "support/messageboxes.h"
#include "support/printfixture.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QScopeGuard>
#include <QFileInfo>

using namespace kv;
using namespace kv::quotations;
using forms::GuardContext;
using forms::RecordFacts;
using C = SampleCommand;

namespace {

// The tests read the database through these two helpers instead of the editor's datasets, so an
// assertion sees what was stored and not what the window still holds in memory.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::countOf(db, sql, p); }

// A picture encoded in memory, ready to bind as the value of a picture column. The buffer writes
// straight into `bytes`, so nothing touches the disk.
QByteArray jpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // QImage leaves the pixels of a new image uninitialised, so the fill is what gives the picture
    // defined content.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// 张三 (业务一部) may change every sample. Customer C1 "ACME" with an address, factory F1
// with one, factory F2 without; C1 has an export contract EX'1, a quotation BJ1 and an
// invoice INV1.
bool fill(const Db &db)
{
    using kvtest::insert;
    // Returns the insert's result, so the calls below can be chained with &&. The names are
    // Chinese narrow literals and have to be read as UTF-8.
    auto partner = [&](const char *id, const char *name, const char *brief, const char *kind, const char *email) {
        return insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("customer"), QString::fromUtf8(name)},
                                                       {QStringLiteral("brief"), QString::fromUtf8(brief)}, {QStringLiteral("fenlei"), QString::fromUtf8(kind)},
                                                       {QStringLiteral("email"), QString::fromUtf8(email)}});
    };
    // The chain stops at the first insert that fails and returns false. Two rows are there for one
    // test each: PO1 belongs to the same customer as EX'1 but has another type, so the reference
    // dialog must filter it out to show one contract, and F2 has an empty address for the mail
    // that must not be sent.
    return shelltest::seedPersons(db) && shelltest::addPermits(db, QStringLiteral("002"), {{"寄样管理", 70, 1, true, "全部"}})
        && partner("C1", "ACME TRADING", "ACME", "客户", "buyer@acme.example") && partner("F1", "宁波制衣厂", "宁波", "供应商", "f1@example.com")
        && partner("F2", "温州鞋厂", "温州", "供应商", "")
        && insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("EX'1")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                   {QStringLiteral("cust_id"), QStringLiteral("C1")}})
        && insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("PO1")}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")},
                                                   {QStringLiteral("cust_id"), QStringLiteral("C1")}})
        && insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}})
        && insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("INV1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}});
}

// Sample `no` of `salesman` for C1 made by F1 with three lines (G1, G1, G2), a sheet of G1
// with a picture, and a follow-up row.
bool addSample(const Db &db, const QString &no, const QString &zt = {}, const QString &salesman = QStringLiteral("张三"))
{
    using kvtest::insert;
    // The approver `spr` is filled with 李四 only when a state is given. An approved sample
    // therefore belongs to 张三 but was approved by somebody else, which is what makes the
    // withdrawal in approvedSample a refusal.
    if (!insert(db, QStringLiteral("sample"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                               {QStringLiteral("supplier_id"), QStringLiteral("F1")}, {QStringLiteral("salesman"), salesman},
                                               {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), zt},
                                               {QStringLiteral("spr"), zt.isEmpty() ? QString() : QStringLiteral("李四")}}))
        return false;
    // G1 stands twice on purpose: sheetsFollowLines deletes one of the two and expects the sheet
    // to stay. The quantity 2 differs from the 1 of a newly added line and from the 9 that
    // failedSave writes, so a count by quantity tells the rows apart.
    for (const char *item : {"G1", "G1", "G2"})
        if (!insert(db, QStringLiteral("sampledetails"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("gsitem"), QString::fromUtf8(item)},
                                                         {QStringLiteral("quantity"), 2}, {QStringLiteral("category"), QStringLiteral("开发")}}))
            return false;
    // G2 is left without a sheet, so a test can make one. The follow-up table holds the sample
    // number in `pricelist_id`, and the category 样品 marks the row as belonging to a sample;
    // queries that count follow-ups use these two columns.
    return insert(db, QStringLiteral("dayang"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("gsitem"), QStringLiteral("G1")},
                                                 {QStringLiteral("remark"), QStringLiteral("原样")}, {QStringLiteral("photo"), jpeg(20, 10)}})
        && insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("category"), QStringLiteral("样品")},
                                                    {QStringLiteral("subject"), QStringLiteral("已寄出")}});
}

// Opens the editor as the list would, by module code and number. The result can be checked for
// null before use; cleanup() closes the window through TfrmSample::instance(), so a test need not
// do it.
TfrmSample *openSample(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 40;
    r.key = no;
    return TfrmSample::open(r);
}

// The number goes in as a bound value, so one that holds a quote, such as DL'1, needs no escaping
// in the tests' own queries.
QVariantMap key(const QString &no) { return {{QStringLiteral("k"), no}}; }
int rowsOf(const Db &db, const char *table, const char *column, const QString &no)
{
    // Table and column names cannot be bound as parameters and are put into the text; the callers
    // pass fixed literals for them.
    return count(db, QStringLiteral("select count(*) from %1 where %2=:k").arg(QString::fromLatin1(table), QString::fromLatin1(column)), key(no));
}

// Makes the wanted line the current one, since the editor's sheet and line commands work on the
// current row. `nth` counts from 0 and drops only on a matching item: with nth = 1 the first G1
// compares 1 with 0 and goes on, the second compares 0 with 0 and is taken. When nothing matches,
// the dataset is left on its last row, so the result has to be checked.
bool goToItem(Dataset *lines, const QString &item, int nth = 0)
{
    for (int row = 0; row < lines->recordCount(); ++row) {
        lines->moveTo(row);
        if (lines->str(QStringLiteral("gsitem")) == item && nth-- == 0)
            return true;
    }
    return false;
}

// Written as PNG although sheets store JPEG: the signature check in sheetWindow can then tell a
// converted picture from one that was copied through. The file lives as long as the caller's
// `dir`.
QString picturePath(QTemporaryDir &dir, const char *name, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir.filePath(QString::fromLatin1(name));
    image.save(path, "PNG");
    return path;
}

// Runs `inside` on the next modal dialog once it shows, then accepts it.
std::shared_ptr<bool> onNextDialog(std::function<void(QDialog *)> inside)
{
    // Both objects are shared because the timers run after this function has returned. `ran` lets
    // the caller see whether a dialog came up at all; it is set before `inside` runs, so it says
    // nothing about the checks made there. The retry function holds a pointer to itself, a cycle
    // that lasts until one of the exits below assigns nullptr.
    auto ran = std::make_shared<bool>(false);
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [inside, ran, attempt](int tries) {
        // Without a modal widget the cast gets null and gives null, so "no dialog yet" and "a
        // modal widget that is no dialog" take the same path. A dialog that exists but is not yet
        // visible is waited for too.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            // Starting from 100, the attempts come 10 ms apart, which makes about one second of
            // waiting. After the last one the function lets go of itself and `ran` stays false.
            if (tries > 0)
                QTimer::singleShot(10, [attempt, tries] { (*attempt)(tries - 1); });
            else
                *attempt = nullptr;
            return;
        }
        *ran = true;
        // A failing QVERIFY in `inside` returns from that callback alone. The accept below still
        // runs and ends the modal loop, so the test goes on to report instead of hanging. The
        // visibility is asked again because `inside` may have closed the dialog itself.
        inside(dialog);
        if (dialog->isVisible())
            dialog->accept();
        *attempt = nullptr;
    };
    // The zero timer fires once an event loop runs, normally the modal loop of the dialog itself.
    // So this helper has to be called before the command that opens the dialog, as that command
    // does not return until the dialog is closed.
    QTimer::singleShot(0, [attempt] { if (*attempt) (*attempt)(100); });
    return ran;
}

} // namespace

// Names the seed for the environment in one place. A database test calls this first, takes
// `env->db`, and then adds its own sample under a number no other test uses.
#define SAMPLE_ENV(var) KV_PRINT_ENV(var, fill)

// Qt Test runs the private slots, and a slot `x` once for each row made by `x_data`. The tests on
// a database get their rows from addDbKinds(), so the same body runs on each kind of database.
// `out_` is the fixture's output folder.
class TestSample : public QObject, kvtest::PrintFixture {
    Q_OBJECT
private slots:
    // When this check fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(startPrintTests()); }
    void init() { startPrintTest(); }
    void cleanup()
    {
        // The hooks are static and outlive a test, while a lambda set in one may refer to its
        // locals, as sheetWindow's does to `viewed`. They are reset here and not at the end of the
        // test, because a failed QVERIFY leaves the test early but cleanup still runs.
        TfrmDayang::setPictureViewHook({});
        TfrmSample::setAddressHook({});
        TfrmEmailChoice::setAddressHook({});
        kvtest::closeQuietly(TfrmSample::instance());
        endPrintTest();
    }

    // ---- rules as tables ------------------------------------------------------------------------

    // The change check of a command by state, right, scope; the read-only state (CheckSp) and
    // the approval buttons. The sample is 张三's of 业务一部; the person is 张三 or 王五 of 二部.
    void commands_data()
    {
        // The order and types of the columns must match what `row` streams below. The command is
        // kept as an int, the form in which ruleOf() takes it.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        const QString noRight = QStringLiteral("您没有修改数据的权限。"), notOwn = QStringLiteral("您没有修改本单证数据的权限。");
        const QString approved = QStringLiteral("已审批过的资料不能修改。");
        auto row = [](const char *name, C c, const char *zt, bool m, const char *scope, const char *user, const QString &r) {
            QTest::newRow(name) << int(c) << QString::fromUtf8(zt) << m << QString::fromUtf8(scope) << QString::fromUtf8(user) << r;
        };
        // Rows vary one condition at a time. The department scope refuses 王五, whose department is
        // not the sample's, with the general text; the scope 本人 refuses him with the text about
        // this document. The approved rows have right and scope in order, so the state alone can
        // refuse them. An empty scope refuses even with the right to modify, and copy and sheet
        // pass with everything against them.
        row("add line", C::AddLine, "", true, "全部", "张三", {});
        row("add line without right", C::AddLine, "", false, "全部", "张三", noRight);
        row("add line other department", C::AddLine, "", true, "本部门", "王五", noRight);
        row("add line own department", C::AddLine, "", true, "本部门", "张三", {});
        row("add line another's sample", C::AddLine, "", true, "本人", "王五", notOwn);
        row("save another's sample", C::Save, "", true, "本人", "王五", notOwn);
        row("save own", C::Save, "", true, "本人", "张三", {});
        row("delete approved", C::Delete, "已审批", true, "全部", "张三", approved);
        row("import approved", C::Import, "已审批", true, "全部", "张三", approved);
        row("delete unknown scope", C::Delete, "", true, "", "张三", noRight);
        row("copy approved", C::Copy, "已审批", false, "全部", "王五", {});
        row("sheet approved", C::Sheet, "已审批", false, "全部", "王五", {});
    }
    void commands()
    {
        QFETCH(int, command);
        QFETCH(QString, zt);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, user);
        QFETCH(QString, refusal);
        // The department is derived from the name: 张三 sits in the sample's own department, any
        // other name counts as 二部. A row with a third person would need this line changed.
        GuardContext ctx{kvtest::itemRights(QStringLiteral("寄样管理"), modify, scope), user == QStringLiteral("张三") ? QStringLiteral("业务一部") : QStringLiteral("业务二部"),
                         user, true};
        const RecordFacts facts{zt, QStringLiteral("业务一部"), QStringLiteral("张三")};
        const auto rule = sampleSpec().ruleOf(command);
        // The rule is dereferenced just below; a command missing from the specification has to
        // stop the test here.
        QVERIFY(rule);
        const auto r = forms::commandRefusal(ctx, facts, *rule, sampleSpec().texts);
        // An allowed command gives no value at all, which value_or turns into the empty string
        // used in the table.
        QCOMPARE(r.value_or(QString()), refusal);
    }

    // CheckSp: approved reads only for everybody; another salesman's sample with scope 本人
    // reads only (the mended rule); approve and withdraw follow `ypsp` and the state.
    void checkSp_data()
    {
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("ypsp");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("approve");
        QTest::addColumn<bool>("withdraw");
        // The last three values of a row are the expected ones: read only, approve enabled,
        // withdraw enabled. "another department" shows that they are decided separately: the scope
        // makes the sample read only for 王五, yet with `ypsp` he may still approve it. "approved,
        // no flag" shows that the state alone does not enable the withdrawal.
        QTest::newRow("open, may approve") << "" << true << "全部" << "张三" << true << false << true << false;
        QTest::newRow("open, no flag") << "" << true << "全部" << "张三" << false << false << false << false;
        QTest::newRow("no modify right") << "" << false << "全部" << "张三" << false << true << false << false;
        QTest::newRow("another's, 本人") << "" << true << "本人" << "王五" << false << true << false << false;
        QTest::newRow("another department") << "" << true << "本部门" << "王五" << true << true << true << false;
        QTest::newRow("approved") << "已审批" << true << "全部" << "张三" << true << true << false << true;
        QTest::newRow("approved, no flag") << "已审批" << true << "全部" << "张三" << false << true << false << false;
    }
    void checkSp()
    {
        QFETCH(QString, zt);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, user);
        QFETCH(bool, ypsp);
        QFETCH(bool, readOnly);
        QFETCH(bool, approve);
        QFETCH(bool, withdraw);
        GuardContext ctx{kvtest::itemRights(QStringLiteral("寄样管理"), modify, scope), user == QStringLiteral("张三") ? QStringLiteral("业务一部") : QStringLiteral("业务二部"),
                         user, true};
        const forms::ApprovalState s = forms::approvalState(ctx, {zt, QStringLiteral("业务一部"), QStringLiteral("张三")}, ypsp);
        QCOMPARE(s.readOnly, readOnly);
        QCOMPARE(s.approveEnabled, approve);
        QCOMPARE(s.withdrawEnabled, withdraw);
    }

    // The first argument is the recorded approver, the second the person at work. A trailing blank
    // in the stored name must not make the approver a stranger, hence the second call with "李四 ".
    // The refusal names the approver, so the user knows whom to ask.
    void withdrawByApprover()
    {
        QVERIFY(!sampleWithdrawRefusal(QStringLiteral("李四"), QStringLiteral("李四")));
        QVERIFY(!sampleWithdrawRefusal(QStringLiteral("李四 "), QStringLiteral("李四")));
        QCOMPARE(sampleWithdrawRefusal(QStringLiteral("李四"), QStringLiteral("张三")).value_or(QString()),
                 QStringLiteral("你不是该样品单的审批人，请原审批人:李四撤消审批."));
    }

    // Every option with its file and what each output says: mail and Word exist for the two
    // notices only; print, mail and Word need the approval and the export right.
    void options_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("file");
        // The position in this array is the option's number, so it has to keep the order of
        // sampleOptions(). A new option needs an entry here, the loop's limit and the size checked
        // in options() raised, and an installed file.
        const char *files[] = {"mailadv.xml", "sendadv.xml", "samplelog.xml", "EMS.xml", "DHL.xml", "FedEx.xml",
                               "UPS.xml",     "TNT.xml",     "SF.xml",        "申通.xml", "样品发票.xml"};
        for (int i = 0; i < 11; ++i)
            QTest::newRow(qPrintable(sampleOptions().at(i))) << i << QString::fromUtf8(files[i]);
    }
    void options()
    {
        QFETCH(int, option);
        QFETCH(QString, file);
        QCOMPARE(sampleOptions().size(), 11);
        QCOMPARE(sampleTemplateFile(option), file);
        // The file of every option is installed.
        QVERIFY2(QFile::exists(lists::reportFolder() + QLatin1Char('/') + file), qPrintable(file));
        // Options 0 and 1 are the two notices; from here on the expected texts depend on this flag
        // alone, not on the single option.
        const bool notice = option <= 1;
        const QString none = QStringLiteral("没有该功能"), approve = QStringLiteral("请先审批后再打印.");
        struct Case {
            C command;
            bool approved, right;
            QString expected;
        };
        // `right` stands for whichever right the command needs: the refusals speak of printing,
        // exporting or modifying. For an option without mail the answer is 没有该功能 even when the
        // approval is missing too, so the missing function is told first. Preview passes without
        // either, and the template design asks for its right but not for the approval.
        const Case cases[] = {
            {C::PrintEnvelope, true, true, {}},
            {C::PrintEnvelope, false, true, approve},
            {C::PrintEnvelope, true, false, QStringLiteral("您没有打印的权限。")},
            {C::Preview, false, false, {}},
            {C::Email, true, true, notice ? QString() : none},
            {C::Email, false, true, notice ? approve : none},
            {C::Email, true, false, notice ? QStringLiteral("您没有打印的权限。") : none},
            {C::Word, true, true, notice ? QString() : none},
            {C::Word, true, false, notice ? QStringLiteral("您没有导出数据的权限。") : none},
            {C::TemplateDesign, false, true, {}},
            {C::TemplateDesign, true, false, QStringLiteral("您没有修改的权限。")},
        };
        for (const Case &c : cases)
            QCOMPARE(sampleOutputRefusal(c.command, option, c.approved, c.right).value_or(QString()), c.expected);
        // Two recipients for option 0, one for option 1, none for the rest, in step with the
        // refusals above.
        QCOMPARE(sampleMailRecipients(option).size(), option == 0 ? 2 : option == 1 ? 1 : 0);
    }

    // The order of the recipients counts as well: the mail test expects the customer's address
    // before the factory's on the command line.
    void mailSubjects()
    {
        QCOMPARE(sampleMailSubject(0), QStringLiteral("Sample Advice"));
        QCOMPARE(sampleMailSubject(1), QStringLiteral("送样通知"));
        QCOMPARE(sampleMailRecipients(0), QList<Recipient>({Recipient::Customer, Recipient::Factory}));
        QCOMPARE(sampleMailRecipients(1), QList<Recipient>({Recipient::Factory}));
    }

    // Lines as (item as read → now); deleted items; sheets → removed, moved.
    void sheetPlan_data()
    {
        QTest::addColumn<QStringList>("lines"); // "before>now"
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QStringList>("sheets");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("moved"); // "from>to"
        // A deleted item loses its sheet only when no remaining line holds it: with G1, G1 one
        // deletion leaves a holder, and a holder written g1 counts too. A changed item moves its
        // sheet only when the old item is held nowhere else and the new one has no sheet yet. For
        // G1>G2 with sheets for both, G1's is removed and G2's stays. A new line has no earlier
        // item to move from, and a cleared item gives the sheet no place to go, so it is removed.
        QTest::newRow("one of two lines deleted") << QStringList{"G1>G1"} << QStringList{"G1"} << QStringList{"G1"} << QStringList{} << QStringList{};
        QTest::newRow("last line deleted") << QStringList{"G2>G2"} << QStringList{"G1"} << QStringList{"G1"} << QStringList{"G1"} << QStringList{};
        QTest::newRow("held in another case") << QStringList{"g1>g1"} << QStringList{"G1"} << QStringList{"G1"} << QStringList{} << QStringList{};
        QTest::newRow("item changed") << QStringList{"G1>G5"} << QStringList{} << QStringList{"G1"} << QStringList{} << QStringList{"G1>G5"};
        QTest::newRow("changed, old still held") << QStringList{"G1>G5", "G1>G1"} << QStringList{} << QStringList{"G1"} << QStringList{} << QStringList{};
        QTest::newRow("changed onto a sheet") << QStringList{"G1>G2"} << QStringList{} << QStringList{"G1", "G2"} << QStringList{"G1"} << QStringList{};
        QTest::newRow("changed, no sheet") << QStringList{"G3>G5"} << QStringList{} << QStringList{"G1"} << QStringList{} << QStringList{};
        QTest::newRow("new line") << QStringList{">G1"} << QStringList{} << QStringList{"G1"} << QStringList{} << QStringList{};
        QTest::newRow("item cleared") << QStringList{"G1>"} << QStringList{} << QStringList{"G1"} << QStringList{"G1"} << QStringList{};
    }
    void sheetPlan()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, deleted);
        QFETCH(QStringList, sheets);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, moved);
        QList<LineItem> items;
        // Either side of the mark may be empty: ">G1" gives an empty item as read, which is a new
        // line, and "G1>" an empty current item, which is a cleared one.
        for (const QString &l : lines)
            items << LineItem{l.section(QLatin1Char('>'), 0, 0), l.section(QLatin1Char('>'), 1, 1)};
        const SheetPlan plan = planSheets(items, deleted, sheets);
        QStringList movedText;
        // The pairs are flattened to the table's "from>to" form so that QCOMPARE can print both
        // lists when they differ.
        for (const auto &[from, to] : plan.moved)
            movedText << from + QLatin1Char('>') + to;
        QCOMPARE(plan.removed, removed);
        QCOMPARE(movedText, moved);
    }

    // ---- the editor on both databases ------------------------------------------------------------

    // Header, a new line of three, a second sheet with a picture and a follow-up, in one save;
    // typed through the grid and the window's commands.
    void save_data() { kvtest::addDbKinds(); }
    void save()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSample(db, QStringLiteral("SV-1")));
        kvtest::MessageBoxes boxes;
        TfrmSample *ed = openSample(QStringLiteral("SV-1"));
        QVERIFY(ed);
        QVERIFY(!ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("寄样管理"));
        kvtest::shoot(ed, QStringLiteral("sample"));
        Dataset *lines = ed->lineGrid()->dataset();
        QCOMPARE(lines->recordCount(), 3);
        // Ctrl+L on the G2 line removes it after the question; Ctrl+A adds a line of quantity 1.
        ed->pages()->setCurrentIndex(1);
        // Ctrl+L is to arrive as a real key press, and Qt matches shortcuts for the active window.
        // So the window is shown, made active and waited for, and the grid gets the focus, before
        // the key is sent.
        ed->show();
        QApplication::setActiveWindow(ed);
        QVERIFY(QTest::qWaitForWindowActive(ed));
        QTableView *view = ed->lineGrid()->view();
        QVERIFY(goToItem(lines, QStringLiteral("G2")));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(boxes.shown.value(0), QStringLiteral("删除当前行？"));
        QCOMPARE(lines->recordCount(), 2);
        // Here the shortcut is compared on the action and the command run by trigger(), so this
        // half does not depend on how the grid itself treats Ctrl+A.
        QCOMPARE(ed->commandAction(int(C::AddLine))->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
        ed->commandAction(int(C::AddLine))->trigger();
        QCOMPARE(lines->recordCount(), 3);
        QCOMPARE(lines->num(QStringLiteral("quantity")), 1.0);
        // The new line becomes the current one with the cursor on the item column, so the user can
        // type the item at once.
        QCOMPARE(view->currentIndex().column(), ed->lineGrid()->columnIndex(QStringLiteral("gsitem")));
        kvtest::typeCell(ed->lineGrid(), QStringLiteral("gsitem"), QStringLiteral("G7"));
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("G7"));
        // Ends the edit of the new line before its sheet is opened, as the sheet is found by the
        // item of the current line.
        QVERIFY(lines->post());
        // The sheet of G7: made with the line's item, then a picture.
        QTemporaryDir dir;
        // The callback runs inside openSheet(), while the dialog is open. It refers to `dir`,
        // which must therefore live until that call returns.
        const auto ran = onNextDialog([&](QDialog *d) {
            auto *sheet = qobject_cast<TfrmDayang *>(d);
            QVERIFY(sheet);
            QVERIFY(sheet->insertPicture(1, picturePath(dir, "a.png", 40, 30)));
            sheet->form()->dataset()->setValue(QStringLiteral("remark"), QStringLiteral("加急打样"));
        });
        // Opened this way the sheet is modal and the call blocks until the callback's dialog is
        // accepted. Without the callback registered before it, the test would wait here for a
        // user.
        ed->openSheet();
        QVERIFY(*ran);
        // The header and a follow-up note.
        ed->form()->dataset()->setValue(QStringLiteral("ems_id"), QStringLiteral("EE123"));
        ed->pages()->setCurrentIndex(2);
        QVERIFY(ed->followUps()->addNote());
        ed->notes()->setValue(QStringLiteral("subject"), QStringLiteral("客户确认"));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select ems_id from sample where bianhao='SV-1'")).toString(), QStringLiteral("EE123"));
        // The three lines are 3 seeded, less the deleted G2, plus the new G7. The two sheets are
        // the seeded G1 and the new G7, and the two follow-ups below are the seeded one and the
        // note.
        QCOMPARE(rowsOf(db, "sampledetails", "bianhao", QStringLiteral("SV-1")), 3);
        QCOMPARE(rowsOf(db, "dayang", "bianhao", QStringLiteral("SV-1")), 2);
        QCOMPARE(one(db, QStringLiteral("select remark from dayang where bianhao='SV-1' and gsitem='G7'")).toString(), QStringLiteral("加急打样"));
        QVERIFY(!one(db, QStringLiteral("select photo from dayang where bianhao='SV-1' and gsitem='G7'")).toByteArray().isEmpty());
        QCOMPARE(count(db, QStringLiteral("select count(*) from priceatch where pricelist_id='SV-1' and category='样品'")), 2);
    }

    // A sheet write that fails (a brand wider than its column) leaves every table as it was and
    // the window open with the edits, the part named.
    void failedSave_data() { kvtest::addDbKinds(); }
    void failedSave()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSample(db, QStringLiteral("FL-1")));
        kvtest::MessageBoxes boxes;
        TfrmSample *ed = openSample(QStringLiteral("FL-1"));
        QVERIFY(ed);
        // The header and a line are changed as well, so that the failing sheet write has other
        // work of the same save to undo. With the sheet alone changed, the test could not show
        // that the save is one transaction.
        ed->form()->dataset()->setValue(QStringLiteral("ems_id"), QStringLiteral("EE999"));
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, QStringLiteral("G1")));
        lines->setValue(QStringLiteral("quantity"), 9);
        QVERIFY(lines->post());
        // Puts the sheets dataset on the sheet of the current line. With true it also makes one
        // where the item has none, which sheetsFollowLines uses for G2; here G1 has its seeded
        // sheet.
        QVERIFY(ed->locateSheet(true));
        ed->sheets()->edit();
        ed->sheets()->setValue(QStringLiteral("brand"), QString(80, QLatin1Char('x')));
        // The dataset takes the long value without complaint, so the failure comes in save() and
        // not at the input.
        QVERIFY(ed->sheets()->post());
        QVERIFY(!ed->save());
        QVERIFY2(boxes.shown.join(QLatin1Char('|')).contains(QStringLiteral("样品制作说明")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(one(db, QStringLiteral("select ems_id from sample where bianhao='FL-1'")).toString().isEmpty());
        // Seeded lines have the quantity 2, so a single row with 9 would mean that the line had
        // been stored in spite of the failure.
        QCOMPARE(count(db, QStringLiteral("select count(*) from sampledetails where bianhao='FL-1' and quantity=9")), 0);
        QVERIFY(one(db, QStringLiteral("select brand from dayang where bianhao='FL-1'")).toString().isEmpty());
        // The typed value is still in the dataset, so the user can correct the brand and save
        // again without typing the rest anew.
        QCOMPARE(ed->form()->dataset()->str(QStringLiteral("ems_id")), QStringLiteral("EE999"));
        QVERIFY(ed->isVisible() || TfrmSample::instance() == ed);
    }

    // Delete: the four tables' rows of this sample only; another sample's sheet of the same
    // item stays.
    void deleteSample_data() { kvtest::addDbKinds(); }
    void deleteSample()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        // The quote in the number also tests that the deletes cope with it. Both samples get the
        // same items, so a delete by item alone would show up as a missing sheet of DL-2.
        QVERIFY(addSample(db, QStringLiteral("DL'1")));
        QVERIFY(addSample(db, QStringLiteral("DL-2")));
        kvtest::MessageBoxes boxes;
        TfrmSample *ed = openSample(QStringLiteral("DL'1"));
        QVERIFY(ed);
        // The delete may destroy the window, and `ed` would then dangle. The QPointer turns null
        // in that case and can still be asked afterwards.
        QPointer<TfrmSample> alive(ed);
        ed->commandAction(int(C::Delete))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("删除当前资料？"));
        // Objects released by deleteLater() go only when their deferred delete event is handled,
        // and no event loop runs here to do so. Sending those events brings the window to its
        // final state; gone or merely hidden are both accepted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive || !alive->isVisible());
        for (const QString &no : {QStringLiteral("DL'1"), QStringLiteral("DL-2")}) {
            // One factor covers the four tables: 0 for the deleted sample, 1 for the other, which
            // keeps its 1 header, 3 lines, 1 sheet and 1 follow-up.
            const int expected = no == QStringLiteral("DL-2") ? 1 : 0;
            QCOMPARE(rowsOf(db, "sample", "bianhao", no), expected);
            QCOMPARE(rowsOf(db, "sampledetails", "bianhao", no), 3 * expected);
            QCOMPARE(rowsOf(db, "dayang", "bianhao", no), expected);
            QCOMPARE(rowsOf(db, "priceatch", "pricelist_id", no), expected);
        }
    }

    // An approved sample refuses delete and import; it reads only, and copy stays allowed.
    void approvedSample_data() { kvtest::addDbKinds(); }
    void approvedSample()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSample(db, QStringLiteral("AP-1"), QStringLiteral("已审批")));
        kvtest::MessageBoxes boxes;
        TfrmSample *ed = openSample(QStringLiteral("AP-1"));
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("寄样管理--(只读)"));
        QVERIFY(!ed->commandAction(int(C::AddLine))->isEnabled());
        // Unlike the add command, these two stay enabled and explain themselves when used. A
        // disabled action ignores trigger(), so the two messages expected below also prove that
        // both were enabled.
        ed->commandAction(int(C::Delete))->trigger();
        ed->commandAction(int(C::Import))->trigger();
        QCOMPARE(boxes.shown, QStringList(2, QStringLiteral("已审批过的资料不能修改。")));
        QVERIFY(ed->commandAction(int(C::Copy))->isEnabled());
        QCOMPARE(rowsOf(db, "sample", "bianhao", QStringLiteral("AP-1")), 1);
        // Withdrawing by another person than the approver changes nothing.
        kvtest::grant(Right::ypsp);
        // The right is granted while the window is already open; activate() is called so that the
        // window takes it into account before the withdraw button is looked at. approveAndWithdraw
        // grants before opening and does not need this.
        ed->activate();
        boxes.shown.clear();
        QVERIFY(ed->commandAction(int(C::Withdraw))->isEnabled());
        ed->commandAction(int(C::Withdraw))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("你不是该样品单的审批人，请原审批人:李四撤消审批."));
        // The state is read from the database, because a refusal message alone would not show that
        // nothing was written.
        QCOMPARE(one(db, QStringLiteral("select zt from sample where bianhao='AP-1'")).toString(), QStringLiteral("已审批"));
        // The making sheet of an approved sample reads only.
        QVERIFY(goToItem(ed->lineGrid()->dataset(), QStringLiteral("G1")));
        // With false the sheet is returned instead of being run as a modal dialog, so the test can
        // examine it directly and has to close it itself, here with reject().
        TfrmDayang *sheet = ed->openSheet(false);
        QVERIFY(sheet);
        QVERIFY(sheet->isReadOnly());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("样品制作说明---(只读)"));
        QVERIFY(!sheet->insertButton(1)->isEnabled());
        sheet->reject();
    }

    // Approve by a person with `ypsp`, then withdraw by the approver.
    void approveAndWithdraw_data() { kvtest::addDbKinds(); }
    void approveAndWithdraw()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSample(db, QStringLiteral("AW-1")));
        kvtest::grant(Right::ypsp);
        kvtest::MessageBoxes boxes;
        TfrmSample *ed = openSample(QStringLiteral("AW-1"));
        QVERIFY(ed);
        QVERIFY(ed->commandAction(int(C::Approve))->isEnabled());
        ed->commandAction(int(C::Approve))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select zt from sample where bianhao='AW-1'")).toString(), QStringLiteral("已审批"));
        // The approval records the person at work as the approver. That is why the same person may
        // withdraw it below, while 张三 is refused on the sample approved by 李四 in approvedSample.
        QCOMPARE(one(db, QStringLiteral("select spr from sample where bianhao='AW-1'")).toString(), QStringLiteral("张三"));
        QVERIFY(ed->isReadOnly());
        ed->commandAction(int(C::Withdraw))->trigger();
        // Withdrawing empties the state, and the window becomes editable again at once without
        // being reopened.
        QVERIFY(one(db, QStringLiteral("select zt from sample where bianhao='AW-1'")).toString().isEmpty());
        QVERIFY(!ed->isReadOnly());
    }

    // Two lines of G1: deleting one keeps the sheet, deleting the other removes it with the save;
    // a line whose item changes takes its sheet along.
    void sheetsFollowLines_data() { kvtest::addDbKinds(); }
    void sheetsFollowLines()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSample(db, QStringLiteral("SH-1")));
        QVERIFY(addSample(db, QStringLiteral("SH-2")));
        kvtest::MessageBoxes boxes;
        TfrmSample *ed = openSample(QStringLiteral("SH-1"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        // Counts the stored sheets of SH-1, so a deleted or changed line has no effect on the
        // result until ed->save() has run.
        auto sheetOf = [&](const char *item) {
            return count(db, QStringLiteral("select count(*) from dayang where bianhao='SH-1' and gsitem=:g"), {{QStringLiteral("g"), QString::fromLatin1(item)}});
        };
        QVERIFY(goToItem(lines, QStringLiteral("G1")));
        ed->deleteLine(false);
        QVERIFY(ed->save());
        QCOMPARE(sheetOf("G1"), 1);
        QVERIFY(goToItem(lines, QStringLiteral("G1")));
        ed->deleteLine(false);
        QVERIFY(ed->save());
        QCOMPARE(sheetOf("G1"), 0);
        // SH-2 has a sheet of the same item; it must outlive the removal, which therefore has to
        // go by sample number and item together.
        QCOMPARE(count(db, QStringLiteral("select count(*) from dayang where bianhao='SH-2' and gsitem='G1'")), 1);
        // G2 gets a sheet, then its line becomes G5: the sheet follows.
        QVERIFY(goToItem(lines, QStringLiteral("G2")));
        // G2 was seeded without a sheet, so this call makes one. It has to be saved first, as the
        // next step is about a stored sheet that changes its item.
        QVERIFY(ed->locateSheet(true));
        QVERIFY(ed->save());
        QCOMPARE(sheetOf("G2"), 1);
        // The line is looked up again after the save instead of relying on the current row being
        // kept.
        QVERIFY(goToItem(lines, QStringLiteral("G2")));
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("G5"));
        QVERIFY(lines->post());
        QVERIFY(ed->save());
        QCOMPARE(sheetOf("G2"), 0);
        QCOMPARE(sheetOf("G5"), 1);
    }

    // Text typed into the sheet survives the enlarged view; a large picture is stored fitted
    // as JPEG, a small one keeps its size.
    void sheetWindow_data() { kvtest::addDbKinds(); }
    void sheetWindow()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSample(db, QStringLiteral("SW-1")));
        // These limits are the box that a large picture is fitted into. They have to be set before
        // insertPicture() is called.
        session().PictureWidth = 600;
        session().PictureHeight = 400;
        kvtest::MessageBoxes boxes;
        TfrmSample *ed = openSample(QStringLiteral("SW-1"));
        QVERIFY(ed);
        QVERIFY(goToItem(ed->lineGrid()->dataset(), QStringLiteral("G1")));
        TfrmDayang *sheet = ed->openSheet(false);
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("样品制作说明"));
        sheet->show();
        auto *remark = sheet->form()->controlAs<QPlainTextEdit>(QStringLiteral("remark"));
        QVERIFY(remark);
        QCOMPARE(remark->toPlainText(), QStringLiteral("原样"));
        remark->setFocus();
        // The cursor is moved behind the loaded text, so that typing gives "原样 red" and not the
        // new words in front.
        remark->moveCursor(QTextCursor::End);
        QTest::keyClicks(remark, QStringLiteral(" red"));
        int viewed = 0;
        // The hook stands in for the enlarged view and notes the picture it was asked for. It
        // holds a reference to the local `viewed`, which is why cleanup() resets it.
        TfrmDayang::setPictureViewHook([&](TfrmDayang *, int slot) { viewed = slot; });
        // The double click comes while the typed text has not been posted by the test. A sheet
        // that reloaded its controls from the record on returning from the view would show 原样
        // again, and the check below would fail.
        QTest::mouseDClick(sheet->pane(1), Qt::LeftButton);
        QCOMPARE(viewed, 1);
        QApplication::setActiveWindow(sheet);
        QCOMPARE(remark->toPlainText(), QStringLiteral("原样 red"));
        QTemporaryDir dir;
        QVERIFY(sheet->insertPicture(2, picturePath(dir, "big.png", 3000, 2000)));
        QVERIFY(sheet->insertPicture(3, picturePath(dir, "small.png", 120, 80)));
        // Accepting the sheet does not end the work: the database is read only after the editor's
        // own save, which writes the sheets along with the sample.
        sheet->accept();
        QVERIFY(ed->save());
        const QByteArray big = one(db, QStringLiteral("select 图片二 from dayang where bianhao='SW-1'")).toByteArray();
        const QByteArray small = one(db, QStringLiteral("select 图片三 from dayang where bianhao='SW-1'")).toByteArray();
        // 3000 × 2000 into 600 × 400: the scale is min(600/3000, 400/2000) = 0.2, so 600 × 400.
        QCOMPARE(QImage::fromData(big).size(), QSize(600, 400));
        // FF D8 opens a JPEG stream. The file given was a PNG, so the picture must have been
        // encoded anew.
        QVERIFY(big.startsWith("\xFF\xD8"));
        // For 120 × 80 the same scale would be min(600/120, 400/80) = 5. The expected size is the
        // original one, so pictures are scaled down but not up.
        QCOMPARE(QImage::fromData(small).size(), QSize(120, 80));
        QCOMPARE(one(db, QStringLiteral("select remark from dayang where bianhao='SW-1'")).toString(), QStringLiteral("原样 red"));
    }

    // The reference dialog: a number holding a quote; the page switched before "选定" writes
    // the field of the page showing; an empty customer refuses.
    void references_data() { kvtest::addDbKinds(); }
    void references()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSample(db, QStringLiteral("RF-1")));
        kvtest::MessageBoxes boxes;
        TfrmSample *ed = openSample(QStringLiteral("RF-1"));
        QVERIFY(ed);
        Dataset *sample = ed->form()->dataset();
        // The dialog works on the editor's own header dataset, so a choice appears there at once
        // and is stored by the editor's save. It is not run modally; the test calls its methods
        // directly.
        TfrmSampleCust dlg(sample, SampleRefKind::Quotation, ed);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("客户:ACME交易情况"));
        QCOMPARE(dlg.pages()->currentIndex(), 1);
        QCOMPARE(dlg.rows(SampleRefKind::Contract)->recordCount(), 1); // the export contract only
        // Opened for quotations on page 1 and switched to page 0, the dialog must write `cntr_id`.
        // The empty `pricelist_id` below proves that the kind it was opened with no longer counts.
        dlg.pages()->setCurrentIndex(0);
        dlg.choose();
        QCOMPARE(sample->str(QStringLiteral("cntr_id")), QStringLiteral("EX'1"));
        QVERIFY(sample->str(QStringLiteral("pricelist_id")).isEmpty());
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select cntr_id from sample where bianhao='RF-1'")).toString(), QStringLiteral("EX'1"));
        sample->setValue(QStringLiteral("cust_id"), QString());
        // With no customer the call returns after its message. Each page has its own text, and
        // both are compared exactly.
        ed->openReference(0);
        ed->openReference(2);
        QCOMPARE(boxes.shown, QStringList({QStringLiteral("请先选择客护"), QStringLiteral("请先选择客户")}));
    }

    // Mail: "寄样通知" to the customer and the factory with "Sample Advice", "送样通知" to the
    // factory; an empty address answered empty sends nothing.
    void mail_data() { kvtest::addDbKinds(); }
    void mail()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        // Approved from the start, since a notice of an unapproved sample would be refused before
        // the mail dialog appears.
        QVERIFY(addSample(db, QStringLiteral("ML-1"), QStringLiteral("已审批")));
        kvtest::MessageBoxes boxes;
        kvtest::MailStandIn standIn;
        // Answers the question for a file name with a path in the output folder, so no file dialog
        // has to be operated.
        printing::setSaveFileHook([&](const QString &, const QString &) { return out_.filePath(QStringLiteral("notice.pdf")); });
        TfrmSample *ed = openSample(QStringLiteral("ML-1"));
        QVERIFY(ed);
        // Run inside the mail dialog by onNextDialog(): chooses PDF and sends.
        auto sendIt = [](QDialog *d) {
            auto *mail = qobject_cast<TfrmEmailChoice *>(d);
            QVERIFY(mail);
            mail->button(printing::FileFormat::Pdf)->setChecked(true);
            QVERIFY(mail->send());
        };
        ed->setPrintOption(0);
        auto ran = onNextDialog(sendIt);
        QVERIFY(ed->mailNotice());
        QVERIFY(*ran);
        QStringList args = standIn.args();
        QCOMPARE(args.mid(0, 2), QStringList({QStringLiteral("--subject"), QStringLiteral("Sample Advice")}));
        // The recipients begin at position 4, behind the option and its subject at 0 and 1; the
        // arguments at 2 and 3 are not compared. The customer comes first, then the factory.
        QCOMPARE(args.mid(4), QStringList({QStringLiteral("buyer@acme.example"), QStringLiteral("f1@example.com")}));
        ed->setPrintOption(1);
        // A callback serves one dialog, so the second mail needs its own.
        ran = onNextDialog(sendIt);
        QVERIFY(ed->mailNotice());
        args = standIn.args();
        QCOMPARE(args.value(1), QStringLiteral("送样通知"));
        QCOMPARE(args.mid(4), QStringList({QStringLiteral("f1@example.com")}));
        // A factory without an address, answered empty: nothing is sent.
        ed->form()->dataset()->setValue(QStringLiteral("supplier_id"), QStringLiteral("F2"));
        // Stands in for the question after a missing address, and answers it with nothing.
        TfrmSample::setAddressHook([](const QString &) { return QString(); });
        // The arguments of the previous mail are still on disk. Without removing them, the final
        // check that nothing was sent would read the old ones.
        QFile::remove(standIn.dir.filePath(QStringLiteral("args")));
        boxes.shown.clear();
        QVERIFY(!ed->mailNotice());
        QCOMPARE(boxes.shown.value(0), QStringLiteral("收件人EMAIL地址不正确."));
        QVERIFY(standIn.args().isEmpty());
        // Other options have no mail.
        ed->setPrintOption(3);
        // Option 3 is no notice, so both commands are disabled here, in step with the refusal
        // 没有该功能 in the options table.
        QVERIFY(!ed->commandAction(int(C::Email))->isEnabled());
        QVERIFY(!ed->commandAction(int(C::Word))->isEnabled());
    }

    // Print of an unapproved sample is refused, its preview is not; a missing template is
    // refused with its file named.
    void outputs_data() { kvtest::addDbKinds(); }
    void outputs()
    {
        SAMPLE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSample(db, QStringLiteral("OP-1")));
        kvtest::MessageBoxes boxes;
        TfrmSample *ed = openSample(QStringLiteral("OP-1"));
        QVERIFY(ed);
        // Option 5 is FedEx.xml in the table of options(), the file that is moved away further
        // down.
        ed->setPrintOption(5);
        QVERIFY(!ed->printEnvelope());
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请先审批后再打印."));
        // The preview's report is prepared (Word of the same file, written).
        lists::PrintRequest r;
        r.moduleCode = 40;
        r.key = QStringLiteral("OP-1");
        r.layout = 0;
        QString error;
        // Writes the report straight from a request, without the window and its checks, so the
        // unapproved sample can be put out here and the file's size be tested.
        QVERIFY2(printing::writeRequest(r, printing::FileFormat::Pdf, out_.filePath(QStringLiteral("op.pdf")), &error), qPrintable(error));
        QVERIFY(QFileInfo(out_.filePath(QStringLiteral("op.pdf"))).size() > 0);
        // A missing FedEx form: refused, naming the file.
        const QString fedex = lists::reportFolder() + QStringLiteral("/FedEx.xml");
        // Checked, because with the file still in place the preview below would not meet the
        // missing template.
        QVERIFY(QFile::rename(fedex, fedex + QStringLiteral(".away")));
        // Puts the template back however the test ends, also when a QVERIFY returns early; other
        // tests expect the file to be installed. `fedex` is declared before the guard and so is
        // still alive when it runs.
        auto back = qScopeGuard([&] { QFile::rename(fedex + QStringLiteral(".away"), fedex); });
        boxes.shown.clear();
        // The sample is still unapproved, but preview does not ask for the approval, so this
        // refusal comes from the missing file, as its text must show.
        QVERIFY(!ed->preview());
        QVERIFY2(boxes.shown.value(0).contains(QStringLiteral("FedEx.xml")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
    }
};

// Creates the application object that the widgets need and runs the slots. The moc file has to be
// included below, since the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestSample)
#include "test_sampleeditor.moc"
