/*
 * Keeps a dialog in step with the current row of the opener's line dataset and carries typed
 * values back into it. A move of the rows arrives in lineMoved, which queues one showLine; code
 * that needs the line sooner goes through lineInView, and lineUntold_ tells both whether the form
 * is behind. Stepping, adding and closing pass postLine first, and a refused post stops them. A
 * static map from opener to window lets openFor find the open one. A subclass calls buildForm and
 * then assemble, or assembleForm, which does both.
 */
#include "quotations/lineeditor/linewindow.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "forms/dosmove.h"
#include "forms/fieldbinder.h"
#include "forms/form.h"
#include "forms/settingflag.h"
#include "forms/linegrid.h"
#include "forms/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

const QString kTitle = QStringLiteral("商品信息编辑窗口");

// The line window of each opener.
QHash<const QWidget *, QPointer<LineWindow>> &windows()
{
    static QHash<const QWidget *, QPointer<LineWindow>> open;
    return open;
}

// Gives the settings row only when it can be read: dataset open, a row present, the field there.
// Callers take nullptr as "no setting" and neither read nor write it.
Dataset *settingsRow()
{
    Dataset *y = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    return y && y->isOpen() && !y->isEmpty() && y->hasField(QStringLiteral("comedit")) ? y : nullptr;
}

} // namespace

LineWindow::LineWindow(const LineWindowHost &host, const QString &objectName)
    : QDialog(host.editor), host_(host), lines_(host.lines)
{
    setObjectName(objectName);
    setWindowTitle(kTitle);
    form_ = new forms::Form(lines_, this);
    // The form shows the line when the window does (lineMoved), not at every move of the
    // lines: it is told of no move itself.
    for (QObject *follower : {static_cast<QObject *>(form_), static_cast<QObject *>(form_->binder())}) {
        disconnect(lines_.data(), &Dataset::currentChanged, follower, nullptr);
        disconnect(lines_.data(), &Dataset::rowsReset, follower, nullptr);
    }
    windows().insert(host_.editor, this);
}

LineWindow::~LineWindow()
{
    // The entry is erased only if it is this window's or already null; a newer window of the same
    // opener may have taken the key, and its entry must stay.
    auto it = windows().find(host_.editor);
    if (it != windows().end() && (it.value() == this || !it.value()))
        windows().erase(it);
}

LineWindow *LineWindow::openFor(const QWidget *editor)
{
    return windows().value(editor);
}

QList<forms::FieldSpec> LineWindow::cartonFields()
{
    using forms::Control;
    return {
        {.caption = QStringLiteral("外箱长"), .field = QStringLiteral("length"), .control = Control::Number},
        {.caption = QStringLiteral("外箱宽"), .field = QStringLiteral("width"), .control = Control::Number},
        {.caption = QStringLiteral("外箱高"), .field = QStringLiteral("height"), .control = Control::Number},
        {.caption = QStringLiteral("每箱毛重"), .field = QStringLiteral("grsctn"), .control = Control::Number},
        {.caption = QStringLiteral("每箱净重"), .field = QStringLiteral("netctn"), .control = Control::Number},
        {.caption = QStringLiteral("体积小计"), .field = QStringLiteral("meas"), .control = Control::Number},
        {.caption = QStringLiteral("毛重小计"), .field = QStringLiteral("gross"), .control = Control::Number},
        {.caption = QStringLiteral("净重小计"), .field = QStringLiteral("net"), .control = Control::Number},
    };
}

QList<forms::FieldSpec> LineWindow::hsFields()
{
    return {
        {.caption = QStringLiteral("HS编码"), .field = QStringLiteral("hscode"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit26"),
         .buttonObjectName = QStringLiteral("SpeedButton3")},
        {.caption = QStringLiteral("退税率%"), .field = QStringLiteral("taxrate"), .control = forms::Control::Number},
    };
}

// Fields the dataset lacks are dropped here, so one field list can serve datasets with different
// columns. The form is refreshed after the picker because the picker writes to the line, not to
// the control.
QWidget *LineWindow::buildForm(QList<forms::FieldSpec> fields, int columns)
{
    QList<forms::FieldSpec> present;
    for (forms::FieldSpec &f : fields) {
        if (!lines_->hasField(f.field))
            continue;
        if (f.field == QStringLiteral("hscode")) {
            f.button = QStringLiteral("...");
            f.onButton = [this] {
                if (mayChange() && host_.pickHsCode)
                    host_.pickHsCode();
                form_->refresh();
            };
        }
        present << f;
    }
    QWidget *host = form_->build(present, columns, this);
    DosMove::install(host);
    return host;
}

void LineWindow::assemble(QBoxLayout *centre)
{
    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;

    // The lines beside the form: choosing one shows it.
    list_ = new forms::LineGrid(this);
    list_->setObjectName(QStringLiteral("DBGrid1"));
    list_->setColumns(lines_, {{.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 44, .readOnly = true},
                               {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110, .readOnly = true}});
    list_->setAccessibleCaption(QStringLiteral("商品明细"));
    list_->setFooterVisible(false);
    list_->setFixedWidth(190);
    body->addWidget(list_);
    body->addLayout(centre, 1);
    outer->addLayout(body, 1);

    auto *bar = new QHBoxLayout;
    showSetting_ = new QCheckBox(QStringLiteral("显示此编辑窗口"), this);
    showSetting_->setObjectName(QStringLiteral("DBCheckBox1"));
    showSetting_->setToolTip(QStringLiteral("增加一行时打开此窗口"));
    // Without a settings row the box stays unchecked and disabled, so addLine then closes the
    // window before it adds.
    if (Dataset *y = settingsRow())
        showSetting_->setChecked(y->flag(QStringLiteral("comedit")));
    else
        showSetting_->setEnabled(false);
    back_ = new QPushButton(QStringLiteral("上一行"), this);
    back_->setObjectName(QStringLiteral("btnPrior"));
    on_ = new QPushButton(QStringLiteral("下一行"), this);
    on_->setObjectName(QStringLiteral("btnNext"));
    add_ = new QPushButton(QStringLiteral("增加一行"), this);
    add_->setObjectName(QStringLiteral("btnAddLine"));
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("btnClose"));
    connect(back_, &QPushButton::clicked, this, &LineWindow::stepBack);
    connect(on_, &QPushButton::clicked, this, &LineWindow::stepOn);
    connect(add_, &QPushButton::clicked, this, &LineWindow::addLine);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    bar->addWidget(showSetting_);
    bar->addStretch(1);
    for (QPushButton *b : {back_, on_, add_, close_}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    outer->addLayout(bar);

    // Connected only now that the list and the buttons exist, since lineMoved uses them. The
    // showLine below calls the virtual lineShown while the subclass constructor is still running,
    // so whatever its override touches must be built before assemble is called.
    connect(lines_, &Dataset::currentChanged, this, &LineWindow::lineMoved);
    connect(lines_, &Dataset::rowsReset, this, &LineWindow::lineMoved);
    showLine();
}

void LineWindow::assembleForm(QList<forms::FieldSpec> fields, const QStringList &hidden)
{
    fields.removeIf([&hidden](const forms::FieldSpec &f) { return hidden.contains(f.field); });
    auto *centre = new QVBoxLayout;
    centre->addWidget(buildForm(fields, 3));
    // Memo fields missing from the dataset were never built, hence the test for a control before
    // its height is limited.
    for (const forms::FieldSpec &f : fields)
        if (QWidget *w = f.control == forms::Control::Memo ? form_->control(f.field) : nullptr)
            w->setMaximumHeight(90);
    centre->addStretch(1);
    assemble(centre);
    // As large as its fields need.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Must run before the window is shown, because changing a window flag hides a visible widget.
// Closing a modeless window also deletes it, so code that runs after close() may not rely on this
// object.
void LineWindow::makeModeless()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
}

void LineWindow::showOnTop()
{
    showLine();
    show();
    raise();
    activateWindow();
}

bool LineWindow::mayChange()
{
    // A host without a refusal function is treated as read-only. An empty or destroyed line
    // dataset also gives false, but with no message.
    const auto why = host_.refusal ? host_.refusal() : std::optional<QString>(QStringLiteral("当前记录是只读的，不能修改。"));
    if (why)
        showMessage(this, kTitle, *why);
    return !why && lines_ && !lines_->isEmpty();
}

void LineWindow::showLine()
{
    if (!lines_ || !list_)
        return;
    // Cleared before lineShown runs, so that an accessor called from there finds the line shown
    // and does not start showLine again.
    lineUntold_ = false;
    const bool empty = lines_->isEmpty();
    const bool readOnly = !host_.refusal || host_.refusal().has_value();
    form_->setReadOnly(readOnly || empty);
    form_->refresh();
    lineShown(empty);
    setStepButtons();
}

// Const because const accessors call it; the cast is needed since showing the line changes the
// form and the flag.
void LineWindow::lineInView() const
{
    if (lineUntold_)
        const_cast<LineWindow *>(this)->showLine();
}

void LineWindow::lineMoved()
{
    if (!lines_ || !list_)
        return;
    setStepButtons();
    // Three moves in one turn set the buttons three times but queue one call, which shows the
    // third line. If an accessor has shown the line meanwhile, lineUntold_ is false and the queued
    // call does nothing.
    lineUntold_ = true;
    if (showQueued_)
        return;
    showQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        showQueued_ = false;
        lineInView();
    }, Qt::QueuedConnection);
}

void LineWindow::setStepButtons()
{
    // At the first line only "下一行", at the last only "上一行"; a line never appended.
    const bool empty = lines_->isEmpty();
    const int row = lines_->recNo();
    back_->setEnabled(!empty && row > 0);
    // With three rows fetched and none left to fetch, row 0 enables only the forward button and
    // row 2 (not below 3 - 1) only the back one. While more rows can be fetched, the last fetched
    // row still lets the user go on.
    on_->setEnabled(!empty && (row < lines_->fetchedCount() - 1 || lines_->canFetchMore()));
}

bool LineWindow::postLine()
{
    // The value being typed reaches its field first (a form still on a line left behind holds
    // nothing typed for the current one).
    if (!lineUntold_)
        form_->binder()->commitEdits();
    // Nothing being edited or inserted counts as success, so a caller may go on without a post.
    if (!lines_ || (lines_->state() != DsState::Edit && lines_->state() != DsState::Insert))
        return true;
    DbError err;
    if (lines_->post(&err))
        return true;
    showMessage(this, kTitle, QStringLiteral("商品资料没有保存：%1").arg(err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
    return false;
}

void LineWindow::stepBack()
{
    step(-1);
}

void LineWindow::stepOn()
{
    step(1);
}

void LineWindow::step(int by)
{
    // A move shows the line it reaches (the window follows the lines' moves); a step that
    // stays (a refused post, the first or last line) shows the line again.
    const int before = lines_ ? lines_->recNo() : -1;
    if (postLine() && lines_)
        by < 0 ? lines_->prior() : lines_->next();
    if (!lines_ || lines_->recNo() == before)
        showLine();
}

// The box has no slot of its own; ticking it takes effect here, when a line is added or the window
// closes.
void LineWindow::storeSetting()
{
    // The company's setting, written by itself at once; a failure says so and the box shows
    // the stored value again.
    Dataset *y = settingsRow();
    QString error;
    if (y && !forms::storeSettingFlag(*y, QStringLiteral("comedit"), showSetting_->isChecked(), &error)) {
        showSetting_->setChecked(y->flag(QStringLiteral("comedit")));
        showMessage(this, kTitle, QStringLiteral("设置没有保存：%1").arg(error));
    }
}

// The setting is stored before the box is read, because a failed write puts the stored value back
// and that value decides whether to close. The command is copied and the window watched by a
// QPointer, since closing may lead to its deletion while the command runs. A closed window is no
// longer in the map, so the last test skips showLine for it.
void LineWindow::addLine()
{
    if (!postLine())
        return;
    storeSetting();
    const auto add = host_.addLine;
    QPointer<LineWindow> self(this);
    if (!showSetting_->isChecked())
        close();
    if (add)
        add();
    if (self && openFor(host_.editor) == self)
        showLine();
}

void LineWindow::reject()
{
    if (!postLine())
        return;
    storeSetting();
    // Removed now rather than in the destructor, which may run later: until then openFor would
    // still return the closing window, and showShared could raise it instead of making a new one.
    auto it = windows().find(host_.editor);
    if (it != windows().end() && it.value() == this)
        windows().erase(it);
    QDialog::reject();
}

} // namespace kv::quotations

#include "moc_linewindow.cpp"
