/*
 * Imports document lines from a workbook through a dialog with two tabs, settings and log. The map
 * grid edits the table that says which worksheet column fills which field, and the import reads
 * that table again instead of the grid. Button1Click checks the input, loads the workbook and
 * hands its active sheet to importExcelLines; both long steps call step(), which handles waiting
 * events and reports through cancel_ whether to go on. setRunning brackets the work, and reject()
 * turns a close during it into a cancel.
 */
#include "linesources/excelwindow.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/columnletters.h"
#include "forms/messages.h"
#include "linesources/excellines.h"
#include "platform/excel/workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kv::linesources {

namespace {

const QString kNote = QStringLiteral("说明：\n字段名列出了商品资料中可\n导入的字段,请在对应的列\n号中用字母标出EXCEL文件\n中对应该字段的列号[A..Z],\n"
                                     "如果EXCEL文件中没有该列\n，就为空。输入 EXCEL表中\n要导出的资料的起始行号和\n末尾行号,不包括列标题行.");

QLabel *captionOf(const QString &text, QWidget *w)
{
    auto *l = new QLabel(text);
    l->setBuddy(w);
    w->setAccessibleName(text);
    return l;
}

} // namespace

TfrmExcel::TfrmExcel(const Db &db, LineTargetPtr target, QWidget *parent) : QDialog(parent), db_(db), target_(std::move(target))
{
    setObjectName(QStringLiteral("TfrmExcel"));
    setWindowTitle(QStringLiteral("从EXCEL中导入商品资料"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *outer = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildSettings(), QStringLiteral("设置字段"));
    log_ = new QPlainTextEdit;
    log_->setObjectName(QStringLiteral("Memo2"));
    log_->setReadOnly(true);
    log_->setAccessibleName(QStringLiteral("导出记录"));
    pages_->addTab(log_, QStringLiteral("导出记录"));
    outer->addWidget(pages_, 1);

    auto *bottom = new QHBoxLayout;
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("StatusBar1"));
    progress_ = new QProgressBar;
    progress_->setAccessibleName(QStringLiteral("导入进度"));
    progress_->setVisible(false);
    cancelButton_ = new QPushButton(QStringLiteral("取消"));
    cancelButton_->setEnabled(false);
    closeButton_ = new QPushButton(QStringLiteral("关闭"));
    for (QPushButton *b : {cancelButton_, closeButton_})
        b->setAutoDefault(false);
    bottom->addWidget(status_, 1);
    bottom->addWidget(progress_, 1);
    bottom->addWidget(cancelButton_);
    bottom->addWidget(closeButton_);
    outer->addLayout(bottom);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel_ = true; });
    // Set after the layouts are attached, because Qt orders only widgets of one window and the
    // parentless ones join it there.
    setTabOrder(mapGrid_, fileEdit_);
    setTabOrder(fileEdit_, fileButton_);
    setTabOrder(fileButton_, firstRow_);
    setTabOrder(firstRow_, lastRow_);
    setTabOrder(lastRow_, importButton_);
    setTabOrder(importButton_, closeButton_);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 560);
}

TfrmExcel::~TfrmExcel() = default;

QWidget *TfrmExcel::buildSettings()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    // The column map, written row by row as it is edited.
    map_ = std::make_unique<Dataset>(db_, QStringLiteral("adoComExcel"));
    // The order must match that of readExcelColumns: a row's place, not its name, decides the line
    // field it stands for. The first row is gsitem, the sixth the quantity.
    map_->setSql(QStringLiteral("select id, cname, lihao from excel order by id"));
    // Each post goes to the database at once, so the import, which reads the table itself, sees
    // the latest letters.
    map_->setBatch(false);
    map_->open(); // a map that cannot be read shows empty; "导入" says why
    map_->setFieldCaption(QStringLiteral("cname"), QStringLiteral("字段名"));
    map_->setFieldCaption(QStringLiteral("lihao"), QStringLiteral("对应列号"));
    auto *model = new DatasetModel(map_.get(), page);
    model->setColumns({QStringLiteral("cname"), QStringLiteral("lihao")});
    // The signal does not tell an edit from another refresh; the state check limits post() to a
    // row being edited or inserted.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        DbError e;
        if ((map_->state() == DsState::Edit || map_->state() == DsState::Insert) && !map_->post(&e))
            showMessage(this, windowTitle(), e.message);
    });
    mapGrid_ = new QTableView;
    mapGrid_->setObjectName(QStringLiteral("DBGridEh1"));
    mapGrid_->setAccessibleName(QStringLiteral("字段对应列号"));
    mapGrid_->setModel(model);
    mapGrid_->setItemDelegate(new forms::ColumnLettersDelegate(mapGrid_));
    mapGrid_->horizontalHeader()->setStretchLastSection(true);
    mapGrid_->setColumnWidth(0, 140);
    mapGrid_->verticalHeader()->setDefaultSectionSize(22);
    layout->addWidget(mapGrid_, 1);

    auto *side = new QVBoxLayout;
    auto *form = new QFormLayout;
    fileEdit_ = new QLineEdit;
    fileEdit_->setObjectName(QStringLiteral("dxButtonEdit1"));
    fileButton_ = new QPushButton(QStringLiteral("..."));
    fileButton_->setAccessibleName(QStringLiteral("选择EXCEL文件"));
    fileButton_->setToolTip(QStringLiteral("选择EXCEL文件"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit_, 1);
    fileRow->addWidget(fileButton_);
    form->addRow(captionOf(QStringLiteral("EXCEL文件"), fileEdit_), fileRow);
    firstRow_ = new QSpinBox;
    firstRow_->setObjectName(QStringLiteral("dxSpinEdit1"));
    lastRow_ = new QSpinBox;
    lastRow_->setObjectName(QStringLiteral("dxSpinEdit2"));
    // Both start at 2, below a caption row in row 1; left alone they import one row, 2 - 2 + 1 =
    // 1.
    for (QSpinBox *s : {firstRow_, lastRow_}) {
        s->setRange(1, 1048576);
        s->setValue(2);
    }
    form->addRow(captionOf(QStringLiteral("起始行号"), firstRow_), firstRow_);
    form->addRow(captionOf(QStringLiteral("末尾行号"), lastRow_), lastRow_);
    side->addLayout(form);
    auto *note = new QLabel(kNote);
    note->setObjectName(QStringLiteral("Memo1"));
    note->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    side->addWidget(note, 1);
    importButton_ = new QPushButton(QStringLiteral("导入"));
    importButton_->setObjectName(QStringLiteral("Button1"));
    importButton_->setAutoDefault(false);
    side->addWidget(importButton_);
    layout->addLayout(side);

    connect(fileButton_, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("选择EXCEL文件"), fileEdit_->text(),
                                                       QStringLiteral("EXCEL文件 (*.xlsx *.xls)"));
        if (!f.isEmpty())
            fileEdit_->setText(f);
    });
    connect(importButton_, &QPushButton::clicked, this, &TfrmExcel::Button1Click);
    return page;
}

// The row numbers are not locked, as Button1Click has copied them by then. Disabling the close
// button does not hold back Escape or the title bar, which reach reject().
void TfrmExcel::setRunning(bool running)
{
    running_ = running;
    for (QWidget *w : {static_cast<QWidget *>(importButton_), static_cast<QWidget *>(fileEdit_), static_cast<QWidget *>(fileButton_),
                       static_cast<QWidget *>(mapGrid_), static_cast<QWidget *>(closeButton_)})
        w->setEnabled(!running);
    cancelButton_->setEnabled(running);
    progress_->setVisible(running);
}

// Called from inside the loading and the import, on the same thread; without it no click would be
// delivered until they end. False tells them to stop.
bool TfrmExcel::step()
{
    QCoreApplication::processEvents(); // the cancel button
    return !cancel_;
}

void TfrmExcel::Button1Click()
{
    if (running_)
        return;
    const QString title = windowTitle();
    const int first = firstRow_->value(), last = lastRow_->value();
    if (const QString check = excel::checkImportInput(first, last, fileEdit_->text()); !check.isEmpty()) {
        showMessage(this, title, check);
        return;
    }
    if (!target_ || !takesExcelLines(target_->documentKind()))
        return; // a kind without such lines: the command does nothing
    DbError err;
    // Letters become numbers here: C gives 3, AA gives 27, and an empty entry gives 0, which the
    // import skips. No control has been disabled yet, so a failure can simply return.
    const auto columns = readExcelColumns(db_, &err);
    if (!columns) {
        showMessage(this, title, err.message);
        return;
    }
    pages_->setCurrentWidget(log_);
    log_->clear();
    // A cancel of the previous run leaves the flag set, so it is cleared before this one starts.
    cancel_ = false;
    setRunning(true);
    progress_->setRange(0, 0);
    status_->setText(QStringLiteral("正在读取工作簿..."));
    excel::ReadOptions reading;
    reading.pictures = false;
    QElapsedTimer t;
    t.start();
    // Limits event handling to about once in 50 ms: a call 20 ms after the last returns true at
    // once, one at 60 ms restarts the clock and then returns step()'s answer.
    reading.progress = [&](qint64, qint64) { return t.elapsed() < 50 || (t.restart(), step()); };
    excel::Workbook book;
    QString error;
    const bool loaded = book.load(fileEdit_->text().trimmed(), &error, reading);
    if (!loaded) {
        // The controls are released before a message can appear. A cancelled load is no error and
        // ends without one.
        setRunning(false);
        status_->clear();
        if (!book.cancelled())
            showMessage(this, title, QStringLiteral("EXCEL文件有错，打不开文件。\n") + error);
        return;
    }
    const int total = last - first + 1;
    progress_->setRange(0, total);
    // Called after a row is read and before any line is appended, so a cancel at row 4 of 10
    // leaves the document unchanged. At the last row it comes too late and the import goes on to
    // append.
    const ExcelLinesOutcome out = importExcelLines(*target_, book.activeSheet(), *columns, first, last, [&](int done, int n) {
        progress_->setValue(done);
        status_->setText(QStringLiteral("%1/%2").arg(done).arg(n));
        if (rowHook_)
            rowHook_(done);
        return step();
    });
    setRunning(false);
    // The workbook's own entries come first. After a cancel out.log is empty and they are all that
    // is shown.
    QStringList log = book.log();
    log << out.log;
    log_->setPlainText(log.join(QLatin1Char('\n')));
    log_->moveCursor(QTextCursor::End);
    if (out.cancelled)
        status_->setText(QStringLiteral("导入已取消，没有导入任何明细。"));
    // Either a refusal or the error of a line that could not be posted; in the second case the
    // lines before it stay pending in the editor.
    if (!out.message.isEmpty())
        showMessage(this, title, out.message);
}

// During a run the import is still on the call stack and uses this window, so a request to close
// only sets the flag; once the run has ended, the next request closes.
void TfrmExcel::reject()
{
    if (running_) {
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

} // namespace kv::linesources

#include "moc_excelwindow.cpp"
