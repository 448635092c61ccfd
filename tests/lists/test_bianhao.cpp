// The number dialog offscreen: captions per kind, the link controls by the setting, the
// proposal made once and never over typed text, refusals, linking, keyboard movement, and the
// New command's entry point.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "data/numbering.h"
#include "data/database.h"
#include "lists/bianhao.h"
#include "forms/messages.h"
#include "support/session.h"
#include "support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace kv;

namespace {


// Runs one statement with named values and returns false on failure instead of stopping. The
// warning carries the SQL and the cause, so a failed QVERIFY around the call can be explained from
// the log.
bool run(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    if (!db.exec(sql, p, &err)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(err.cause));
        return false;
    }
    return true;
}

} // namespace

// One database made in initTestCase serves all the tests, so records inserted by one are still
// there for the next; init resets only settings, sequences and messages. QtTest runs the slots in
// declared order, and refusalsKeepTheDialogOpen expects a single contract in the table, so a test
// that creates contracts has to come after it, as newCommandEntryPoint does.
class TestBianhao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // The hook set in initTestCase captures this object, so it is taken out before the object is
    // destroyed.
    void cleanupTestCase() { setMessageHooks({}, {}); }

    void captionPerKind_data();
    void captionPerKind();
    void linkControlsBySetting_data();
    void linkControlsBySetting();
    void proposalKeepsTypedNumber();
    void noProposal_data();
    void noProposal();
    void unusedProposalGivenBack_data();
    void unusedProposalGivenBack();
    void refusalsKeepTheDialogOpen();
    void creatingCloses();
    void linkedNumber();
    void endOfRangeSaysSo();
    void keyboardAndLayout();
    void newCommandEntryPoint();

private:
    std::unique_ptr<TfrmBianhao> open(int code);

    Db db_;
    // Texts the message hook caught since init, or since a test last cleared the list.
    QStringList messages_;
    QWidget parent_;
};

void TestBianhao::initTestCase()
{
    installKinds();

    db_ = kvtest::sqliteDb();
    DbError err;
    // The default rows matter as much as the tables: init and the tests change yuqi and bianma
    // with plain updates, which would succeed and change nothing if those tables were empty.
    QVERIFY2(schema::createDatabase(db_, &err, QStringLiteral("pw")), qPrintable(err.cause));
    // Message texts land in messages_ for comparison, and a question is answered with yes.
    setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                    [](const QString &, const QString &) { return true; });
    kvtest::startSession();
    // The window gets a fixed place and size and is really shown, because keyboardAndLayout
    // compares a dialog's centre with the centre of this frame.
    parent_.setGeometry(100, 100, 1000, 700);
    parent_.show();
}

// QtTest calls this before each data row as well as before each plain test, so a row that switches
// numbering or linking does not affect the one after it.
void TestBianhao::init()
{
    messages_.clear();
    // The common starting point is numbering on, linking off and the current year. A test that
    // needs something else updates the row before it opens a dialog.
    QVERIFY(run(db_, QStringLiteral("update yuqi set thisyear=:y, bianma=:on, guanlian=:off"),
                {{"y", QDate::currentDate().year()}, {"on", true}, {"off", false}}));
    // With the sequences emptied, the first proposal of a kind ends in 0001 again, whatever the
    // previous test used up.
    QVERIFY(run(db_, QStringLiteral("update bianma set bianma=null, thisyear=null")));
}

// Opens the dialog for one kind of number and hands it to the caller. It also has parent_ as its
// Qt parent, but the caller's pointer goes first and the dialog then removes itself from the
// parent, so it is deleted once.
std::unique_ptr<TfrmBianhao> TestBianhao::open(int code)
{
    auto d = std::make_unique<TfrmBianhao>(db_, code, &parent_);
    // show() returns at once, unlike exec(), so the test can drive the dialog line by line.
    d->show();
    // Focus checks need an active window. A timeout only warns, so tests that do not look at the
    // focus can still pass.
    if (!QTest::qWaitForWindowActive(d.get()))
        qWarning("the dialog did not become active");
    return d;
}

void TestBianhao::captionPerKind_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("label");
    // Some codes share a text: 18 and 19 both ask for an invoice number, and 80, 81, 3 and 40
    // expect the general text, which has no colon.
    const std::pair<int, const char *> rows[] = {
        {1, "请输入商品编号:"},   {2, "请输入报价单编号:"}, {20, "请输入询价单编号:"}, {4, "请输入出口合同编号:"},
        {5, "请输入购货合同编号:"}, {6, "请输入进口合同编号:"}, {7, "请输入销售合同编号:"}, {8, "请输入协议书编号:"},
        {13, "请输入加工合同编号:"}, {18, "请输入外销发票编号:"}, {19, "请输入外销发票编号:"}, {10, "请输入订单编号:"},
        {11, "请输入形式发票编号:"}, {15, "请输入测算单编号:"}, {16, "请输入仓单编号:"}, {80, "请输入编号"},
        {81, "请输入编号"},       {3, "请输入编号"},        {40, "请输入编号"}};
    for (const auto &[code, label] : rows)
        QTest::addRow("%d", code) << code << QString::fromUtf8(label);
}

void TestBianhao::captionPerKind()
{
    QFETCH(int, code);
    QFETCH(QString, label);
    auto d = open(code);
    QCOMPARE(d->numberLabel->text(), label);
    // The buddy and the accessible name tie the words to the field, so a label that merely stands
    // beside it is not enough.
    QCOMPARE(d->numberLabel->buddy(), d->numberEdit);
    QCOMPARE(d->numberEdit->accessibleName(), label);
    QVERIFY(d->windowTitle().isEmpty());
}

// "offered" is the value written to the setting; an empty caption means that no link controls are
// expected. The two differ in the last row: linking is on, yet code 4 shows none.
void TestBianhao::linkControlsBySetting_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("caption");
    QTest::newRow("purchase, linking on") << 5 << true << QStringLiteral("外销发票编号");
    QTest::newRow("purchase, linking off") << 5 << false << QString();
    QTest::newRow("invoice, linking on") << 18 << true << QStringLiteral("出口合同编号");
    QTest::newRow("settled invoice, linking on") << 19 << true << QStringLiteral("出口合同编号");
    QTest::newRow("export contract, linking on") << 4 << true << QString();
}

void TestBianhao::linkControlsBySetting()
{
    QFETCH(int, code);
    QFETCH(bool, offered);
    QFETCH(QString, caption);
    QVERIFY(run(db_, QStringLiteral("update yuqi set guanlian=:g"), {{"g", offered}}));
    auto d = open(code);
    // Taken from the caption and not from "offered", since the setting alone does not decide
    // whether the controls show.
    const bool shown = !caption.isEmpty();
    // The casts give the list one element type, without which the loop over different widget
    // classes would not compile.
    for (QWidget *w : {static_cast<QWidget *>(d->linkLabel), static_cast<QWidget *>(d->linkEdit),
                       static_cast<QWidget *>(d->linkButton), static_cast<QWidget *>(d->noLinkButton)})
        QCOMPARE(w->isVisible(), shown);
    QCOMPARE(d->linkLabel->text(), caption);
    if (shown) {
        QCOMPARE(d->linkEdit->accessibleName(), caption);
        // The dialog starts unlinked: the number can be typed and the link field is closed until
        // linkButton is chosen.
        QVERIFY(d->noLinkButton->isChecked());
        QVERIFY(!d->linkEdit->isEnabled());
        QVERIFY(d->numberEdit->isEnabled());
    }
}

void TestBianhao::proposalKeepsTypedNumber()
{
    auto d = open(2);
    const QString first = d->numberEdit->text();
    // init emptied the sequences, so the first quotation number has to be 0001.
    QVERIFY2(first.endsWith(QStringLiteral("0001")), qPrintable(first));
    QCOMPARE(d->numberEdit, QApplication::focusWidget());

    // The user types a number; the dialog becomes active again (after a message box, say):
    // the typed number stays and no further number is taken.
    d->numberEdit->clear();
    QTest::keyClicks(d->numberEdit, QStringLiteral("my-1"));
    // Called directly to stand for a second activation, so the test does not depend on the window
    // system.
    d->FormActivate();
    QCOMPARE(d->numberEdit->text(), QStringLiteral("my-1"));
    // The stored sequence shows whether a number was taken. A second proposal would have left 0002
    // here even with the typed text intact.
    QCOMPARE(db_.scalar(QStringLiteral("select bianma from bianma where item=:i"), {{"i", QStringLiteral("报价单编码规则")}}).toString(),
             QStringLiteral("0001"));

    // A second dialog proposes the next number.
    auto second = open(2);
    // The first dialog is still open and has not given 0001 back, although other text was typed
    // over it, so this one gets 0002.
    QVERIFY(second->numberEdit->text().endsWith(QStringLiteral("0002")));
}

void TestBianhao::noProposal_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("autoNumber");
    QTest::newRow("numbering off") << 2 << false;
    QTest::newRow("settled invoices") << 19 << true;
    QTest::newRow("kind without a rule") << 3 << true;
}

// The field stays empty without a message: having no proposal is a normal case here, unlike the
// used-up range in endOfRangeSaysSo.
void TestBianhao::noProposal()
{
    QFETCH(int, code);
    QFETCH(bool, autoNumber);
    QVERIFY(run(db_, QStringLiteral("update yuqi set bianma=:b"), {{"b", autoNumber}}));
    auto d = open(code);
    QVERIFY(d->numberEdit->text().isEmpty());
    QVERIFY(messages_.isEmpty());
}

// A proposal the user does not use goes back, so opening and closing the dialog burns no
// number; a record under a typed number keeps no sequence of the proposal.
void TestBianhao::unusedProposalGivenBack_data()
{
    QTest::addColumn<QString>("typed");     // typed over the proposal ("" keeps it)
    QTest::addColumn<QString>("close");     // "ok", "cancel" or "window"
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("stored");    // bianma of the new record
    QTest::addColumn<QString>("next");      // sequence that the next dialog proposes
    QTest::newRow("放弃") << QString() << QStringLiteral("cancel") << false << QString() << QStringLiteral("0001");
    QTest::newRow("window closed") << QString() << QStringLiteral("window") << false << QString() << QStringLiteral("0001");
    // BJ-OLD is already in the table, so "确定" refuses it and the dialog is still open for "放弃".
    QTest::newRow("refused typed number, then 放弃") << QStringLiteral("BJ-OLD") << QStringLiteral("cancel") << false << QString() << QStringLiteral("0001");
    QTest::newRow("typed number created") << QStringLiteral("BJ-NEW") << QStringLiteral("ok") << true << QString() << QStringLiteral("0001");
    QTest::newRow("proposal created") << QString() << QStringLiteral("ok") << true << QStringLiteral("0001") << QStringLiteral("0002");
}

void TestBianhao::unusedProposalGivenBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, close);
    QFETCH(bool, created);
    QFETCH(QString, stored);
    QFETCH(QString, next);
    // Records created by an earlier row would hold the numbers this row proposes or types, so both
    // tables are emptied. BJ-OLD is then put back as the one number that is taken.
    QVERIFY(run(db_, QStringLiteral("delete from pricelst")));
    QVERIFY(run(db_, QStringLiteral("delete from price")));
    QVERIFY(run(db_, QStringLiteral("insert into price (pricelist_id, category) values ('BJ-OLD', :c)"), {{"c", QStringLiteral("报价")}}));
    auto d = open(2);
    const QString proposal = d->numberEdit->text();
    QVERIFY2(proposal.endsWith(QStringLiteral("0001")), qPrintable(proposal));
    // A typed number is confirmed at once. BJ-NEW closes the dialog here; BJ-OLD is refused and
    // the close step below has to end it.
    if (!typed.isEmpty()) {
        d->numberEdit->setText(typed);
        d->okButton->click();
    }
    // Skipped when text was typed, because "确定" has already been pressed for it above.
    if (close == QStringLiteral("ok") && typed.isEmpty())
        d->okButton->click();
    else if (close == QStringLiteral("cancel"))
        d->cancelButton->click();
    else if (close == QStringLiteral("window"))
        d->close();
    QVERIFY(!d->isVisible());
    QCOMPARE(d->createdKey().has_value(), created);
    if (created)
        QCOMPARE(db_.scalar(QStringLiteral("select bianma from price where pricelist_id=:k"), {{"k", *d->createdKey()}}).toString(),
                 stored);
    // The first dialog is closed but not yet destroyed, so the number must go back on closing and
    // not in the destructor.
    auto again = open(2);
    // The last four characters are replaced by the expected sequence: after a created proposal
    // ending in 0001 the next one ends in 0002, otherwise 0001 comes again.
    QCOMPARE(again->numberEdit->text(), proposal.left(proposal.size() - 4) + next);
}

void TestBianhao::refusalsKeepTheDialogOpen()
{
    // Without numbering the field starts empty, so the keys below are all it holds.
    QVERIFY(run(db_, QStringLiteral("update yuqi set bianma=:b"), {{"b", false}}));
    QVERIFY(run(db_, QStringLiteral("insert into contract (cntr_id, cntr_type) values ('CK-7', :t)"), {{"t", QStringLiteral("出口合同")}}));
    auto d = open(4);

    // Typing and clearing the number: the note shows and "确定" waits for a number.
    QTest::keyClicks(d->numberEdit, QStringLiteral("x"));
    QVERIFY(d->okButton->isEnabled());
    QVERIFY(d->emptyNumberLabel->isHidden());
    QTest::keyClick(d->numberEdit, Qt::Key_Backspace);
    QVERIFY(!d->okButton->isEnabled());
    QVERIFY(d->emptyNumberLabel->isVisible());
    QCOMPARE(d->emptyNumberLabel->text(), QStringLiteral("编号不能为空"));
    QVERIFY(d->grab().save(QDir::temp().filePath(QStringLiteral("kv_bianhao_empty.png"))));
    // Called directly because the disabled button cannot be clicked; the method has to refuse an
    // empty number by itself.
    d->createRecord();
    QCOMPARE(messages_, QStringList{QStringLiteral("编号不能为空")});

    // An existing number, typed in other letter case: refused, the dialog stays open with the
    // number upper-cased in the field and the focus back on it.
    messages_.clear();
    QTest::keyClicks(d->numberEdit, QStringLiteral("ck-7"));
    QTest::mouseClick(d->okButton, Qt::LeftButton);
    QCOMPARE(messages_, QStringList{QStringLiteral("该编号已存在，请更换!")});
    QVERIFY(d->isVisible());
    QCOMPARE(d->numberEdit->text(), QStringLiteral("CK-7"));
    QVERIFY(!d->createdKey());
    // Only the row inserted above may exist, which also relies on the earlier tests leaving no
    // contract behind.
    QCOMPARE(db_.scalar(QStringLiteral("select count(*) from contract")).toInt(), 1);
}

void TestBianhao::creatingCloses()
{
    QVERIFY(run(db_, QStringLiteral("update yuqi set bianma=:b"), {{"b", false}}));
    auto d = open(81);
    // Blanks, small letters and quotes in one number: it has to be trimmed and upper-cased to
    // YK-'甲' with the quotes kept.
    d->numberEdit->setText(QStringLiteral(" yk-'甲' "));
    QTest::mouseClick(d->okButton, Qt::LeftButton);
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(d->createdKey().value_or(QString()), QStringLiteral("YK-'甲'"));
    // The key is given in small letters although it was stored in capitals, so the lookup also
    // relies on the column ignoring case.
    QCOMPARE(db_.scalar(QStringLiteral("select salesman from paymentapply where bianhao=:k"), {{"k", QStringLiteral("yk-'甲'")}}).toString(),
             QStringLiteral("张三"));
    QVERIFY(messages_.isEmpty());
}

void TestBianhao::linkedNumber()
{
    QVERIFY(run(db_, QStringLiteral("update yuqi set guanlian=:on"), {{"on", true}}));
    // The stored number that L123 is completed from: one more than L12307 gives L12308.
    QVERIFY(run(db_, QStringLiteral("insert into document (invoice_id) values ('L12307')")));
    auto d = open(18);
    const QString proposal = d->numberEdit->text();
    QVERIFY(!proposal.isEmpty());
    QTest::mouseClick(d->linkButton, Qt::LeftButton);
    QVERIFY(d->linkEdit->isEnabled());
    QVERIFY(!d->numberEdit->isEnabled());
    QCOMPARE(QApplication::focusWidget(), d->linkEdit);
    QTest::keyClicks(d->linkEdit, QStringLiteral("L123"));
    // Enter leaves the link field; the linked number takes the number field.
    QTest::keyClick(d->linkEdit, Qt::Key_Return);
    QCOMPARE(d->numberEdit->text(), QStringLiteral("L12308"));
    QVERIFY(messages_.isEmpty());

    // Back to a typed number: the link field empties, the number field opens again.
    QTest::mouseClick(d->noLinkButton, Qt::LeftButton);
    QVERIFY(d->linkEdit->text().isEmpty());
    QVERIFY(!d->linkEdit->isEnabled());
    QVERIFY(d->numberEdit->isEnabled());
    QCOMPARE(QApplication::focusWidget(), d->numberEdit);
}

void TestBianhao::endOfRangeSaysSo()
{
    // 9999 is the last sequence of four digits. The year is written too, since init emptied both
    // columns.
    QVERIFY(run(db_, QStringLiteral("update bianma set bianma='9999', thisyear=:y where item=:i"),
                {{"y", QDate::currentDate().year()}, {"i", QStringLiteral("传真编码规则")}}));
    auto d = open(80);
    QVERIFY(d->numberEdit->text().isEmpty());
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_.first().contains(QStringLiteral("9999")), qPrintable(messages_.first()));
}

void TestBianhao::keyboardAndLayout()
{
    // Linking is on so that the link controls are shown and take part in the width checks below.
    QVERIFY(run(db_, QStringLiteral("update yuqi set guanlian=:on"), {{"on", true}}));
    auto d = open(5);
    // Enter moves from the number to "确定"; "放弃" has no tab stop.
    QCOMPARE(QApplication::focusWidget(), d->numberEdit);
    QTest::keyClick(d->numberEdit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d->okButton);
    QVERIFY(!(d->cancelButton->focusPolicy() & Qt::TabFocus));
    // A second Enter presses "确定": the empty number is refused and the dialog stays.
    messages_.clear();
    // Emptied by code, which QLineEdit reports as changed but not as edited. The refusal below
    // needs "确定" to take the Enter, whereas deleting by keys disables it, as
    // refusalsKeepTheDialogOpen shows.
    d->numberEdit->clear();
    QTest::keyClick(d->okButton, Qt::Key_Return);
    QVERIFY(d->isVisible());
    QCOMPARE(messages_, QStringList{numbering::emptyNumberText()});
    QVERIFY(!d->okButton->text().isEmpty() && !d->cancelButton->text().isEmpty());

    // Centred on the main window, nothing cut off.
    const QPoint centre = d->frameGeometry().center();
    // Two pixels are allowed for rounding when odd and even sizes are centred.
    QVERIFY(qAbs(centre.x() - parent_.frameGeometry().center().x()) <= 2);
    QVERIFY(qAbs(centre.y() - parent_.frameGeometry().center().y()) <= 2);
    for (QWidget *w : {static_cast<QWidget *>(d->numberLabel), static_cast<QWidget *>(d->linkLabel),
                       static_cast<QWidget *>(d->noLinkButton), static_cast<QWidget *>(d->cancelButton)})
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
    const QString png = QDir::temp().filePath(QStringLiteral("kv_bianhao.png"));
    QVERIFY(d->grab().save(png));
    qInfo("dialog picture: %s", qPrintable(png));
}

void TestBianhao::newCommandEntryPoint()
{
    // Without the data module there is nothing to number.
    QVERIFY(!showNumberDialog(&parent_, 4));

    QVERIFY(run(db_, QStringLiteral("update yuqi set bianma=:b"), {{"b", false}}));
    TdtmdlBusiness module;
    // The entry point works through this pointer; while it was unset, the call above returned
    // nothing.
    dtmdlBusiness = &module;
    DbError err;
    QVERIFY2(module.DataModuleCreate(db_, &err), qPrintable(err.cause));
    // showNumberDialog blocks until its dialog closes, so the answer is queued first and runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, this, [] {
        auto *d = qobject_cast<TfrmBianhao *>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->numberEdit->setText(QStringLiteral("ck-entry"));
        d->okButton->click();
    });
    QCOMPARE(showNumberDialog(&parent_, 4).value_or(QString()), QStringLiteral("CK-ENTRY"));
    QTimer::singleShot(0, this, [] {
        if (auto *d = qobject_cast<TfrmBianhao *>(QApplication::activeModalWidget()))
            d->cancelButton->click();
    });
    QVERIFY(!showNumberDialog(&parent_, 4));
    // The module is a local object, so the global pointer is cleared before it goes out of scope.
    dtmdlBusiness = nullptr;
}

QTEST_MAIN(TestBianhao)
#include "test_bianhao.moc"
