#include "platform/report/templateeditor.h"

#include "platform/outsidefile.h"
#include "platform/report/reporttemplate.h"

#include "platform/report/reportpreview.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::report {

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
            QMessageBox::warning(this, QStringLiteral("打开报表模板"), err);
    });
    QAction *save = bar->addAction(QStringLiteral("保存"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] {
        QString err;
        if (!this->save(&err))
            QMessageBox::warning(this, QStringLiteral("保存报表模板"), err);
    });
    QAction *reload = bar->addAction(QStringLiteral("重新载入并预览"));
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    connect(reload, &QAction::triggered, this, [this] { reloadAndPreview(); });

    auto *split = new QSplitter(this);
    edit_ = new QPlainTextEdit(split);
    edit_->setAccessibleName(QStringLiteral("模板内容"));
    edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview_ = new ReportPreview(ReportPreview::Mode::Embedded, split);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    message_ = new QLabel(this);
    message_->setAccessibleName(QStringLiteral("模板检查结果"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message_);
}

bool TemplateEditor::openFile(const QString &path, QString *error)
{
    QByteArray data;
    if (const QString fault = outside::readFile(path, kMaxTemplateBytes, &data); !fault.isEmpty()) {
        if (error)
            *error = QStringLiteral("报表模板文件 %1 无法打开：%2").arg(QDir::toNativeSeparators(path), fault);
        return false;
    }
    path_ = path;
    edit_->setPlainText(QString::fromUtf8(data));
    edit_->document()->setModified(false);
    setWindowTitle(QStringLiteral("报表模板编辑 - %1").arg(QFileInfo(path).fileName()));
    reloadAndPreview();
    return true;
}

bool TemplateEditor::save(QString *error)
{
    QSaveFile f(path_);
    const QByteArray bytes = edit_->toPlainText().toUtf8();
    if (path_.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("报表模板文件 %1 无法保存：%2").arg(QDir::toNativeSeparators(path_), f.errorString());
        return false;
    }
    edit_->document()->setModified(false);
    return true;
}

bool TemplateEditor::reloadAndPreview()
{
    ReportEngine engine;
    QString err;
    const QString dir = path_.isEmpty() ? QDir::currentPath() : QFileInfo(path_).absolutePath();
    PreparedReport pages;
    bool ok = engine.loadTemplateText(edit_->toPlainText(), QDir::toNativeSeparators(path_), dir, &err);
    if (ok && binder_)
        binder_(engine);
    ok = ok && engine.prepare(&pages, &err);
    if (!ok) {
        message_->setStyleSheet(QStringLiteral("color:#b00000"));
        message_->setText(err);
        preview_->setReport({}); // never leave the last good layout looking current
        return false;
    }
    message_->setStyleSheet({});
    message_->setText(QStringLiteral("模板无误，共 %1 页。").arg(pages.pageCount()));
    preview_->setReport(std::move(pages));
    return true;
}

QString TemplateEditor::text() const { return edit_->toPlainText(); }
void TemplateEditor::setText(const QString &text) { edit_->setPlainText(text); }
QString TemplateEditor::message() const { return message_->text(); }

} // namespace kv::report

#include "moc_templateeditor.cpp"
