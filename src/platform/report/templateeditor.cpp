/*
 * Keeps one template in two editable forms, the designer's text and the plain source view, and
 * hands it between them. The designer's text is what gets laid out and saved; typing in the source
 * view raises sourceEdited_, and takeSource() carries that text over before a tab change, layout,
 * save or close uses it. Each layout builds a fresh engine, lets the binder attach its data and
 * passes the result to the data tree and the preview. path_ supplies the engine's folder, the name
 * in the title and the target of a plain save.
 */
#include "platform/report/templateeditor.h"

#include "platform/outsidefile.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportpreview.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::report {

namespace {

// A function-local static: one hook shared by all editor windows and constructed on first use.
// While it is empty, the message box asks.
std::function<int(const QString &)> &closeHook()
{
    static std::function<int(const QString &)> hook;
    return hook;
}

} // namespace

TemplateEditor::TemplateEditor(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("报表模板编辑"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setAccessibleName(QStringLiteral("模板工具栏"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    QAction *open = bar->addAction(QStringLiteral("打开"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] {
        const QString p = QFileDialog::getOpenFileName(this, QStringLiteral("打开报表模板"), QFileInfo(path_).absolutePath(),
                                                       QStringLiteral("报表模板 (*.xml)"));
        QString err;
        if (!p.isEmpty() && !openFile(p, &err))
            designer_->showMessage(err, true);
    });
    QAction *save = bar->addAction(QStringLiteral("保存"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] {
        QString err;
        if (!this->save(&err))
            designer_->showMessage(err, true);
    });
    QAction *saveAs = bar->addAction(QStringLiteral("另存为"));
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(saveAs, &QAction::triggered, this, [this] {
        const QString p = QFileDialog::getSaveFileName(this, QStringLiteral("另存报表模板"), QFileInfo(path_).absolutePath(),
                                                       QStringLiteral("报表模板 (*.xml)"));
        QString err;
        // The suffix test ignores case: "a.XML" is kept as it is, "a" becomes "a.xml".
        if (!p.isEmpty() && !this->saveAs(p.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? p : p + QStringLiteral(".xml"), &err))
            designer_->showMessage(err, true);
    });
    QAction *reload = bar->addAction(QStringLiteral("重新载入并预览"));
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    // Just switches tabs. The layout runs in the currentChanged handler below, so going from the
    // preview back to the design lays nothing out.
    connect(reload, &QAction::triggered, this, [this] {
        showTab(currentTab() == Tab::Preview ? Tab::Design : Tab::Preview);
    });

    tabs_ = new QTabWidget(this);
    tabs_->setAccessibleName(QStringLiteral("模板视图"));
    designer_ = new ReportDesigner(tabs_);
    preview_ = new ReportPreview(ReportPreview::Mode::Embedded, tabs_);
    edit_ = new QPlainTextEdit(tabs_);
    edit_->setAccessibleName(QStringLiteral("模板内容"));
    edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // showTab() and currentTab() cast between Tab and these indexes, so the pages must be added in
    // the enum's order: Design 0, Preview 1, Source 2.
    tabs_->addTab(designer_, QStringLiteral("设计"));
    tabs_->addTab(preview_, QStringLiteral("预览"));
    tabs_->addTab(edit_, QStringLiteral("源代码"));
    layout->addWidget(tabs_, 1);

    // textChanged also fires for setPlainText(), which is why each such call in this class is
    // followed by clearing the flag.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { sourceEdited_ = true; });
    connect(designer_, &ReportDesigner::changed, this, &TemplateEditor::updateTitle);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        // The text edited in "源代码" goes to the designer when another view is shown; the
        // source view shows the designer's text when it is shown.
        takeSource();
        if (i == int(Tab::Preview))
            reloadAndPreview();
        else if (i == int(Tab::Source) && edit_->toPlainText() != designer_->text()) {
            // Reached only when the texts differ, because setPlainText() drops the view's undo
            // history and cursor position.
            edit_->setPlainText(designer_->text());
            sourceEdited_ = false;
        }
    });
}

void TemplateEditor::setBinder(Binder binder) { binder_ = std::move(binder); }

// Does nothing unless the source view was typed in since the last handover; without that test, an
// outdated view would overwrite newer work in the designer.
void TemplateEditor::takeSource()
{
    if (!sourceEdited_)
        return;
    sourceEdited_ = false;
    designer_->setText(edit_->toPlainText());
}

// On a read fault path_, the designer and the source view keep what they had. Once the file is
// read the result is true even if the template has an error, which reloadAndPreview() shows as a
// message.
bool TemplateEditor::openFile(const QString &path, QString *error)
{
    QByteArray data;
    if (const QString fault = outside::readFile(path, kMaxTemplateBytes, &data); !fault.isEmpty()) {
        if (error)
            *error = QStringLiteral("报表模板文件 %1 无法打开：%2").arg(QDir::toNativeSeparators(path), fault);
        return false;
    }
    path_ = path;
    const QString text = QString::fromUtf8(data);
    designer_->load(text, path);
    edit_->setPlainText(text);
    sourceEdited_ = false;
    updateTitle();
    reloadAndPreview();
    return true;
}

bool TemplateEditor::save(QString *error) { return saveAs(path_, error); }

// Text still waiting in the source view is taken first, so it is saved too. path_ and the saved
// state change only after the write has succeeded; a failed "另存为" leaves the editor on its old
// file.
bool TemplateEditor::saveAs(const QString &path, QString *error)
{
    takeSource();
    if (!saveTemplateText(designer_->text(), path, error))
        return false;
    if (path != path_) {
        path_ = path;
        designer_->setPath(path);
        // A failure here is only shown: the template itself is already written, so the save still
        // counts as done.
        QString err; // the overlay scan goes with the template
        if (!designer_->background().image.isEmpty() && !designer_->setBackground(designer_->background(), &err))
            designer_->showMessage(err, true);
    }
    designer_->setSaved();
    updateTitle();
    return true;
}

// The steps depend on each other: the text is read, then the binder attaches data, then prepare()
// lays out with it. The first failure skips the rest and leaves its message in err.
bool TemplateEditor::reloadAndPreview()
{
    takeSource();
    ReportEngine engine;
    QString err;
    const QString dir = path_.isEmpty() ? QDir::currentPath() : QFileInfo(path_).absolutePath();
    PreparedReport pages;
    bool ok = engine.loadTemplateText(designer_->text(), QDir::toNativeSeparators(path_), dir, &err);
    if (ok && binder_)
        binder_(engine);
    // Placed before prepare(), so the tree is filled even when the layout then fails.
    if (ok) // the data tree shows the links the template is laid out on
        designer_->setData(engine);
    ok = ok && engine.prepare(&pages, &err);
    if (!ok) {
        designer_->showMessage(err, true);
        preview_->setReport({}); // never leave the last good layout looking current
        return false;
    }
    // The page count has to be read before pages is moved into the preview.
    designer_->showMessage(QStringLiteral("模板无误，共 %1 页。").arg(pages.pageCount()), false);
    preview_->setReport(std::move(pages));
    return true;
}

// Being const, it cannot hand the typed text over, so it returns what takeSource() would deliver.
QString TemplateEditor::text() const
{
    return sourceEdited_ ? edit_->toPlainText() : designer_->text();
}

// Leaves path_ and the preview alone; the old pages stay until the next reloadAndPreview().
void TemplateEditor::setText(const QString &text)
{
    edit_->setPlainText(text);
    sourceEdited_ = false;
    designer_->setText(text);
}

QString TemplateEditor::message() const { return designer_->message(); }

void TemplateEditor::showTab(Tab tab) { tabs_->setCurrentIndex(int(tab)); }
TemplateEditor::Tab TemplateEditor::currentTab() const { return Tab(tabs_->currentIndex()); }

// Runs again on each designer change, so repeating it must not alter the title: "a.xml" gives
// "报表模板编辑 - a.xml[*]", and a caller's title gets "[*]" once. Qt shows "*" at that placeholder
// while the window is marked modified.
void TemplateEditor::updateTitle()
{
    // The caller's title stays ("修改模版 - …"); a change marks it with "*".
    QString title = windowTitle();
    if (title == QLatin1String("报表模板编辑") || title.startsWith(QLatin1String("报表模板编辑 - ")))
        title = QStringLiteral("报表模板编辑 - %1[*]").arg(QFileInfo(path_).fileName());
    else if (!title.contains(QLatin1String("[*]")))
        title += QStringLiteral("[*]");
    setWindowTitle(title);
    setWindowModified(designer_->isModified());
}

void TemplateEditor::setCloseQuestionHook(std::function<int(const QString &)> hook) { closeHook() = std::move(hook); }

void TemplateEditor::closeEvent(QCloseEvent *e)
{
    // Without this, text typed in the source view would not count as a change and would be lost
    // without a question.
    takeSource();
    if (!designer_->isModified()) {
        e->accept();
        return;
    }
    const QString q = QStringLiteral("报表模板 %1 已修改，保存吗？").arg(QFileInfo(path_).fileName());
    const int answer = closeHook() ? closeHook()(q)
                                   : QMessageBox::question(this, QStringLiteral("报表模板编辑"), q,
                                                           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QString err;
    // A failed save keeps the window open just as Cancel does. err stays empty after Cancel, so
    // only the failed save shows a message.
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !save(&err))) {
        if (!err.isEmpty())
            designer_->showMessage(err, true);
        e->ignore();
        return;
    }
    e->accept();
}

} // namespace kv::report

#include "moc_templateeditor.cpp"
