/*
 * Lets a user bring commodities or partners in from an Excel sheet, or write them out to one. The
 * in/out dialog is opened by two registered commands and either starts an import window or runs an
 * export itself. An import window gathers the row range, defaults and column map, loads the
 * workbook, then hands its active sheet to ExcelImport. Long work runs on the window's own thread:
 * progress callbacks update the bar, let events through and return false once `cancel_` is set.
 * `running_` marks that time, so that closing asks for a cancel instead.
 */
#include "exchange/excelwindows.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "exchange/supplierpick.h"
#include "forms/columnletters.h"
#include "forms/commands.h"
#include "data/logincontext.h"
#include "forms/messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::exchange {

namespace {

// Lets the window repaint and take the cancel click, not more often than every 50 ms.
bool pump(QElapsedTimer &t)
{
    // The timer restarts only after the events are handled, so the 50 ms count from the end of one
    // pass to the start of the next. Callers ignore the result and read their cancel flag
    // afterwards.
    if (t.elapsed() < 50)
        return false;
    // Slots run inside this call, in the middle of a load, import or export. Whatever they can
    // reach must therefore respect `running_`.
    QCoreApplication::processEvents();
    t.restart();
    return true;
}

// The three hooks below start empty, and their users test for that and fall back to the normal
// dialog or desktop action. Each is one static object returned by reference, so a setter changes
// it for all windows.
std::function<QString(QWidget *, const QString &)> &saveChooser()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}
std::function<void(const QString &)> &fileOpener()
{
    static std::function<void(const QString &)> f;
    return f;
}
std::function<void(TfrmExcelImport *)> &importRunner()
{
    static std::function<void(TfrmExcelImport *)> f;
    return f;
}

// Gives the field its caption twice: as a buddy label for the layout and as the accessible name.
// The caller must put the returned label into a layout, which then gives it a parent.
QLabel *buddy(const QString &text, QWidget *w)
{
    auto *l = new QLabel(text);
    l->setBuddy(w);
    w->setAccessibleName(text);
    return l;
}

} // namespace

// ---- the import windows ---------------------------------------------------------------------

TfrmExcelImport::TfrmExcelImport(const Db &db, const ImportKind &kind, ImportContext ctx, QWidget *parent)
    : QDialog(parent), db_(db), kind_(kind), ctx_(std::move(ctx))
{
    setObjectName(kind.partners ? QStringLiteral("TfrmCustExcel") : QStringLiteral("TfrmComExcel"));
    setWindowTitle(kind.partners ? QStringLiteral("从EXCEL中导入客户资料") : QStringLiteral("从EXCEL中导入商品资料"));
    auto *outer = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    outer->addWidget(pages);

    auto *settings = new QWidget;
    auto *sl = new QVBoxLayout(settings);
    auto *form = new QFormLayout;
    fileEdit = new QLineEdit;
    fileEdit->setObjectName(QStringLiteral("dxButtonEdit1"));
    fileButton = new QPushButton(QStringLiteral("..."));
    fileButton->setAccessibleName(QStringLiteral("选择EXCEL文件"));
    fileButton->setToolTip(QStringLiteral("选择EXCEL文件"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(fileButton);
    form->addRow(buddy(QStringLiteral("EXCEL文件"), fileEdit), fileRow);
    firstRowSpin = new QSpinBox;
    firstRowSpin->setObjectName(QStringLiteral("dxSpinEdit1"));
    lastRowSpin = new QSpinBox;
    lastRowSpin->setObjectName(QStringLiteral("dxSpinEdit2"));
    // Both rows start at 2 because the range counts sheet rows and leaves out the heading row, as
    // the note beside the map tells the user.
    for (QSpinBox *s : {firstRowSpin, lastRowSpin}) {
        s->setRange(1, 1048576);
        s->setValue(2);
    }
    auto *rowsRow = new QHBoxLayout;
    rowsRow->addWidget(firstRowSpin);
    rowsRow->addWidget(buddy(QStringLiteral("末尾行号"), lastRowSpin));
    rowsRow->addWidget(lastRowSpin);
    rowsRow->addStretch();
    form->addRow(buddy(QStringLiteral("起始行号"), firstRowSpin), rowsRow);

    if (!kind.partners) {
        supplierNumberEdit = new QLineEdit;
        supplierNameEdit = new QLineEdit;
        supplierNameEdit->setReadOnly(true);
        supplierButton = new QPushButton(QStringLiteral("..."));
        supplierButton->setObjectName(QStringLiteral("SpeedButton1"));
        supplierButton->setAccessibleName(QStringLiteral("选择供货厂商"));
        supplierButton->setToolTip(QStringLiteral("选择供货厂商"));
        auto *supRow = new QHBoxLayout;
        supRow->addWidget(supplierNumberEdit);
        supRow->addWidget(supplierNameEdit, 1);
        supRow->addWidget(supplierButton);
        form->addRow(buddy(QStringLiteral("供货厂商"), supplierNumberEdit), supRow);
        supplierNameEdit->setAccessibleName(QStringLiteral("供货厂商名称"));
        // The picker writes the supplier here, whichever picker it is.
        QPointer<TfrmExcelImport> self(this);
        // The target is shared, so a holder may outlive this window. Both callbacks test the
        // guarded pointer: once the window is gone a pick answers false, and the second callback
        // reports that the target is no longer there.
        supplierTarget_ = std::make_shared<forms::FunctionPickTarget>(
            [self](const forms::PickRow &row, QString *) {
                if (!self)
                    return false;
                self->setSupplier(row.value(QStringLiteral("cust_id")).toString(), row.value(QStringLiteral("customer")).toString());
                return true;
            },
            [self] { return !self.isNull(); });
        connect(supplierButton, &QPushButton::clicked, this, [this] { pickSupplier(this, db_, supplierTarget_); });
        connect(supplierNumberEdit, &QLineEdit::editingFinished, this, &TfrmExcelImport::checkTypedSupplier);
    } else {
        // The default must be one of the items, since setting the current text of a combo box that
        // is not editable only selects a matching entry. Capturing by reference is fine here
        // because the lambda is used only inside this constructor.
        auto combo = [&](const QString &caption, const QStringList &items, const QString &dflt) {
            auto *c = new QComboBox;
            c->addItems(items);
            c->setCurrentText(dflt);
            form->addRow(buddy(caption, c), c);
            return c;
        };
        catrgoryCombo = combo(QStringLiteral("客户性质"), {QStringLiteral("国外客户"), QStringLiteral("国内客户")}, QStringLiteral("国外客户"));
        fenleiCombo = combo(QStringLiteral("分类"), {QStringLiteral("客户"), QStringLiteral("供应商"), QStringLiteral("服务商")},
                            QStringLiteral("客户"));
        xifengCombo = combo(QStringLiteral("细 分 类"),
                            {QStringLiteral("重要客户"), QStringLiteral("大客户"), QStringLiteral("潜在客户"), QStringLiteral("特殊客户"),
                             QStringLiteral("产品供应商"), QStringLiteral("材料供应商"), QStringLiteral("运输公司"),
                             QStringLiteral("船代货代"), QStringLiteral("快件公司")},
                            QStringLiteral("重要客户"));
    }
    sl->addLayout(form);

    // The column map, written row by row as it is edited.
    map_ = std::make_unique<Dataset>(db_, kind.partners ? QStringLiteral("adoComExcel") : QStringLiteral("adoComExcel"));
    // Ordering by id keeps the grid rows in the same order as the fields of the ImportKind, whose
    // first entry is the key.
    map_->setSql(QStringLiteral("select id, cname, lihao from %1 order by id").arg(kind.mapTable));
    map_->setBatch(false);
    DbError err;
    map_->open(&err);
    map_->setFieldCaption(QStringLiteral("cname"), QStringLiteral("字段名"));
    map_->setFieldCaption(QStringLiteral("lihao"), QStringLiteral("对应列号"));
    mapModel_ = new DatasetModel(map_.get(), this);
    mapModel_->setColumns({QStringLiteral("cname"), QStringLiteral("lihao")});
    // Posts a changed letter at once, because ExcelImport gets only the database and reads the map
    // from there, not from this grid. The state test passes over change signals that arrive while
    // no row is being edited. A refused post is shown to the user here.
    connect(mapModel_, &QAbstractItemModel::dataChanged, this, [this] {
        DbError e;
        if ((map_->state() == DsState::Edit || map_->state() == DsState::Insert) && !map_->post(&e))
            showMessage(this, windowTitle(), e.message);
    });
    mapGrid = new QTableView;
    mapGrid->setObjectName(QStringLiteral("DBGridEh1"));
    mapGrid->setAccessibleName(QStringLiteral("字段对应列号"));
    mapGrid->setModel(mapModel_);
    // The view does not take ownership of its delegate, so the grid is made its parent.
    mapGrid->setItemDelegate(new forms::ColumnLettersDelegate(mapGrid));
    mapGrid->horizontalHeader()->setStretchLastSection(true);
    mapGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mapGrid->setColumnWidth(0, 160);
    mapGrid->verticalHeader()->setDefaultSectionSize(22);
    auto *note = new QLabel(kind.partners
                                ? QStringLiteral("在“对应列号”中填写各字段在工作表中的列号（如A、B、AA），没有的字段留空；"
                                                 "“编号”必须填写。起始行号和末尾行号是工作表的行号，不含标题行。"
                                                 "“图片”列中单元格内的图片导入为客户图片。")
                                : QStringLiteral("在“对应列号”中填写各字段在工作表中的列号（如A、B、AA），没有的字段留空；"
                                                 "“公司货号”必须填写。编号已存在的商品被更新，其余的新建。"
                                                 "供货厂商成为没有主供应商、且该行未给出主供应商编号的商品的主供应商。"));
    note->setObjectName(QStringLiteral("Memo1"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *mapRow = new QHBoxLayout;
    mapRow->addWidget(mapGrid, 1);
    mapRow->addWidget(note, 1);
    sl->addLayout(mapRow, 1);
    pages->addTab(settings, QStringLiteral("设置字段"));

    logMemo = new QPlainTextEdit;
    logMemo->setObjectName(QStringLiteral("Memo2"));
    logMemo->setReadOnly(true);
    logMemo->setAccessibleName(QStringLiteral("导出记录"));
    pages->addTab(logMemo, QStringLiteral("导出记录"));

    auto *buttons = new QHBoxLayout;
    progress = new QProgressBar;
    progress->setVisible(false);
    statusText = new QLabel;
    statusText->setObjectName(QStringLiteral("StatusBar1"));
    importButton = new QPushButton(QStringLiteral("导入"));
    clearButton = new QPushButton(QStringLiteral("清空对应列号"));
    cancelButton = new QPushButton(QStringLiteral("取消"));
    cancelButton->setEnabled(false);
    auto *closeButton = new QPushButton(QStringLiteral("关闭"));
    buttons->addWidget(statusText, 1);
    buttons->addWidget(progress, 1);
    buttons->addWidget(importButton);
    buttons->addWidget(clearButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(closeButton);
    outer->addLayout(buttons);

    connect(fileButton, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("选择EXCEL文件"), fileEdit->text(),
                                                       QStringLiteral("EXCEL文件 (*.xlsx *.xls)"));
        if (!f.isEmpty())
            fileEdit->setText(f);
    });
    connect(importButton, &QPushButton::clicked, this, &TfrmExcelImport::Button1Click);
    connect(clearButton, &QPushButton::clicked, this, &TfrmExcelImport::Button2Click);
    // Only raises the flag. The work stops when the next progress callback returns it, so the rows
    // already imported are kept.
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel_ = true; });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 560);
}

TfrmExcelImport::~TfrmExcelImport() = default;

// Setting the text from code does not fire editingFinished, so filling in a picked supplier does
// not start another lookup.
void TfrmExcelImport::setSupplier(const QString &number, const QString &name)
{
    supplierNumberEdit->setText(number);
    supplierNameEdit->setText(name);
}

// An empty number clears the name, and a known one goes through the same target as the picker and
// so ends in setSupplier. An unknown number stays in its field but loses its name. Button1Click
// relies on this: a number without a name counts as not confirmed.
void TfrmExcelImport::checkTypedSupplier()
{
    const QString number = supplierNumberEdit->text().trimmed();
    if (number.isEmpty()) {
        supplierNameEdit->clear();
        return;
    }
    if (const auto row = findSupplier(db_, number)) {
        forms::deliverPick(supplierTarget_, *row);
        return;
    }
    supplierNameEdit->clear();
    showMessage(this, windowTitle(), QStringLiteral("没有编号为“%1”的供应商。").arg(number));
}

// Called in pairs, once around loading the workbook and once around the import. It switches the
// cancel button and the progress bar the opposite way to the controls in the list, and sets the
// flag that closeEvent and reject look at.
void TfrmExcelImport::setRunning(bool running)
{
    running_ = running;
    // The casts give the list a single element type; with mixed widget pointers the loop would not
    // compile.
    for (QWidget *w : {static_cast<QWidget *>(importButton), static_cast<QWidget *>(clearButton),
                       static_cast<QWidget *>(fileEdit), static_cast<QWidget *>(fileButton), static_cast<QWidget *>(mapGrid)})
        w->setEnabled(!running);
    cancelButton->setEnabled(running);
    progress->setVisible(running);
}

// clearMap empties the letters in the table without going through `map_`, so the dataset has to be
// opened again before the grid can show the change.
void TfrmExcelImport::Button2Click()
{
    QString error;
    ExcelImport imp(db_, kind_, ctx_);
    if (!imp.clearMap(&error)) {
        showMessage(this, windowTitle(), error);
        return;
    }
    DbError err;
    map_->open(&err);
    mapModel_->setColumns({QStringLiteral("cname"), QStringLiteral("lihao")});
}

// Runs the checks first, each ending the click with its own message, so that nothing slow starts
// on input that cannot be used. Then come two separate phases, loading and importing, each with
// its own cancel flag reset and its own setRunning pair.
void TfrmExcelImport::Button1Click()
{
    if (running_)
        return;
    const QString check = checkImportInput(firstRowSpin->value(), lastRowSpin->value(), fileEdit->text());
    if (!check.isEmpty()) {
        showMessage(this, windowTitle(), check);
        return;
    }
    // The supplier field is created only for commodities, so the pointer is tested first. A number
    // without a name is looked up once more; if the name is still empty the click ends without a
    // second message, because checkTypedSupplier has shown one.
    if (supplierNumberEdit && !supplierNumberEdit->text().trimmed().isEmpty() && supplierNameEdit->text().isEmpty()) {
        checkTypedSupplier();
        if (supplierNameEdit->text().isEmpty())
            return;
    }
    ExcelImport imp(db_, kind_, ctx_);
    QVector<int> columns;
    QString error;
    if (!imp.readMap(&columns, &error)) {
        showMessage(this, windowTitle(), error);
        return;
    }
    // The columns were read from the table just now, so letters edited since the window opened
    // count. Without a column for the key no row could be matched to a record.
    if (const QString refusal = imp.mapRefusal(columns); !refusal.isEmpty()) {
        showMessage(this, windowTitle(), refusal);
        return;
    }
    pages->setCurrentWidget(logMemo);
    logMemo->clear();
    // Reading a large workbook takes a while: it shows its progress and can be cancelled.
    statusText->setText(QStringLiteral("正在读取工作簿..."));
    // A cancelled earlier run leaves the flag set, and the first progress call would then end this
    // one at once.
    cancel_ = false;
    setRunning(true);
    // A range of 0 to 0 makes Qt show a busy bar, which stays until the reader reports a total.
    progress->setRange(0, 0);
    QElapsedTimer t;
    t.start();
    excel::ReadOptions reading;
    reading.progress = [&](qint64 done, qint64 total) {
        // The counts are 64-bit and may not fit the bar's int range, so they are scaled to 1000
        // steps: 3000000000 of 4000000000 gives 750. The minimum keeps the bar at 1000 if more is
        // reported than the total, and the test prevents a division by zero.
        if (total > 0) {
            progress->setRange(0, 1000);
            progress->setValue(int(qMin<qint64>(done, total) * 1000 / total));
        }
        // Events come before the flag is read, so a cancel click handled here takes effect with
        // this very call.
        pump(t);
        return !cancel_;
    };
    excel::Workbook book;
    const bool loaded = book.load(fileEdit->text().trimmed(), &error, reading);
    // Reset before any message box opens, so the window is usable again whether loading succeeded,
    // failed or was cancelled.
    setRunning(false);
    statusText->clear();
    // Cancelling is the user's own choice and gets only a status text; a real failure gets a
    // message box. Either way the import has not begun and the database is untouched.
    if (!loaded) {
        if (book.cancelled())
            statusText->setText(QStringLiteral("已取消读取工作簿。"));
        else
            showMessage(this, windowTitle(), error);
        return;
    }
    ImportOptions o;
    o.firstRow = firstRowSpin->value();
    o.lastRow = lastRowSpin->value();
    // Decided by the format the reader found, not by the extension of the file name.
    o.picturesReadable = book.format() == excel::Workbook::Format::Xlsx;
    if (supplierNumberEdit)
        o.supplierId = supplierNumberEdit->text().trimmed();
    // The three combo boxes are created together, so testing one stands for all of them.
    if (fenleiCombo) {
        o.catrgory = catrgoryCombo->currentText();
        o.fenlei = fenleiCombo->currentText();
        o.xifeng = xifengCombo->currentText();
    }
    cancel_ = false;
    setRunning(true);
    // Both ends are included: rows 2 to 11 give 11 - 2 + 1 = 10, and equal rows give 1.
    // checkImportInput has already refused a first row beyond the last.
    progress->setRange(0, o.lastRow - o.firstRow + 1);
    t.restart();
    result_ = imp.run(book.activeSheet(), columns, o, [&](int done, int total) {
        progress->setValue(done);
        statusText->setText(QStringLiteral("%1/%2").arg(done).arg(total));
        pump(t);
        return !cancel_;
    });
    setRunning(false);
    // The reader's messages come first and the run's lines after them, so moving the cursor to the
    // end shows how the import finished.
    QStringList log = book.log();
    log << result_.log;
    logMemo->setPlainText(log.join(QLatin1Char('\n')));
    logMemo->moveCursor(QTextCursor::End);
    // The counts are shown even when the run stopped early, because rows committed before the stop
    // remain in the database. The message with the reason follows.
    statusText->setText(QStringLiteral("新建%1，更新%2，跳过%3，出错%4").arg(result_.created).arg(result_.updated)
                            .arg(result_.skipped).arg(result_.refused));
    if (!result_.error.isEmpty())
        showMessage(this, windowTitle(), result_.error);
}

// While work is running its callbacks still use these widgets further up the call stack, so the
// window must not go away. Closing becomes a cancel request, and the user closes again once the
// work has ended.
void TfrmExcelImport::closeEvent(QCloseEvent *e)
{
    if (running_) {
        cancel_ = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Escape and the close button arrive here without a close event, so the same rule is needed a
// second time.
void TfrmExcelImport::reject()
{
    if (running_) {
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

TfrmComExcel::TfrmComExcel(const Db &db, ImportContext ctx, QWidget *parent)
    : TfrmExcelImport(db, ImportKind::commodityKind(), std::move(ctx), parent)
{
}

TfrmCustExcel::TfrmCustExcel(const Db &db, ImportContext ctx, QWidget *parent)
    : TfrmExcelImport(db, ImportKind::partnerKind(), std::move(ctx), parent)
{
}

// ---- 导入导出 ---------------------------------------------------------------------------------

TfrmInOut::TfrmInOut(const Db &db, ExportKind kind, QWidget *parent) : QDialog(parent), db_(db), kind_(kind)
{
    setObjectName(QStringLiteral("TfrmInOut"));
    setWindowTitle(QStringLiteral("导入导出"));
    auto *l = new QVBoxLayout(this);
    auto *box = new QGroupBox(kind == ExportKind::Commodities ? QStringLiteral("商品资料") : QStringLiteral("客户资料"));
    auto *bl = new QVBoxLayout(box);
    // Both buttons belong to the same group box, which makes them exclusive without a separate
    // button group.
    importChoice = new QRadioButton(QStringLiteral("从EXCEL导入资料"));
    exportChoice = new QRadioButton(QStringLiteral("将资料导出到EXCEL"));
    bl->addWidget(importChoice);
    bl->addWidget(exportChoice);
    l->addWidget(box);
    progress = new QProgressBar;
    progress->setVisible(false);
    statusText = new QLabel;
    l->addWidget(progress);
    l->addWidget(statusText);
    auto *buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("确定"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消导出"));
    cancelButton->setVisible(false);
    closeButton = new QPushButton(QStringLiteral("关闭"));
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(closeButton);
    l->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &TfrmInOut::Button1Click);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel_ = true; });
    // During an export this only asks for a cancel and leaves the dialog open to show the outcome.
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (running_)
            cancel_ = true;
        else
            accept();
    });
    setMinimumWidth(360);
}

// Passing an empty function to one of these three setters brings the default behaviour back.
void TfrmInOut::setSaveFileChooser(std::function<QString(QWidget *, const QString &)> chooser) { saveChooser() = std::move(chooser); }
void TfrmInOut::setFileOpener(std::function<void(const QString &)> opener) { fileOpener() = std::move(opener); }
void TfrmInOut::setImportRunner(std::function<void(TfrmExcelImport *)> runner) { importRunner() = std::move(runner); }

void TfrmInOut::Button1Click()
{
    if (running_)
        return;
    if (importChoice->isChecked()) {
        // Built anew on each click, so the import window starts with the user and rights as they
        // are now.
        ImportContext ctx = ImportContext::current(db_);
        std::unique_ptr<TfrmExcelImport> w;
        if (kind_ == ExportKind::Commodities) {
            if (!ctx.updt) {
                showMessage(this, windowTitle(), QStringLiteral("你没有导入的权限。"));
                return;
            }
            w = std::make_unique<TfrmComExcel>(db_, std::move(ctx), this);
        } else {
            w = std::make_unique<TfrmCustExcel>(db_, std::move(ctx), this);
        }
        // The window is owned here and destroyed when this method returns, so a runner must finish
        // with the pointer before it returns. Deleting it also takes it off this dialog's list of
        // children, so it is not deleted twice.
        if (importRunner())
            importRunner()(w.get());
        else
            w->exec();
        return;
    }
    if (const QString refusal = exportRefusal(session().CurrentPosition); !refusal.isEmpty()) {
        showMessage(this, windowTitle(), refusal);
        return;
    }
    if (kind_ == ExportKind::Commodities)
        ExportToExcelCommodity();
    else
        ExportToExcelCustomer();
}

void TfrmInOut::ExportToExcelCommodity() { runExport(std::nullopt); }

// Partners are exported from the query handed back by lastPartnerPageQuery. If there is none, the
// reason it gives is shown and no file is asked for.
void TfrmInOut::ExportToExcelCustomer()
{
    QString why;
    const auto query = lastPartnerPageQuery(&why);
    if (!query) {
        showMessage(this, windowTitle(), why);
        return;
    }
    runExport(query);
}

// The argument decides the suggested name and the exporter, while the template follows `kind_`.
// The two must agree, which Button1Click ensures by choosing the export method from `kind_`; no
// query means commodities.
void TfrmInOut::runExport(const std::optional<BoundQuery> &partners)
{
    const QString name = partners ? QStringLiteral("客户资料.xlsx") : QStringLiteral("商品资料.xlsx");
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
    QString target = saveChooser() ? saveChooser()(this, suggested)
                                   : QFileDialog::getSaveFileName(this, QStringLiteral("导出到EXCEL"), suggested,
                                                                  QStringLiteral("EXCEL文件 (*.xlsx)"));
    if (target.isEmpty())
        return;
    // A name typed as "list" becomes "list.xlsx", while "LIST.XLSX" stays as it is because case is
    // ignored.
    if (!target.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        target += QStringLiteral(".xlsx");
    // Set before the exporter starts, since its progress calls let clicks through and both the OK
    // and the close button depend on this flag.
    running_ = true;
    cancel_ = false;
    okButton->setEnabled(false);
    cancelButton->setVisible(true);
    progress->setVisible(true);
    statusText->setText(QStringLiteral("正在导出数据..."));
    QElapsedTimer t;
    t.start();
    auto step = [&](int done, int total) {
        // The upper end is at least 1, because a total of 0 would turn the bar into a busy
        // indicator.
        progress->setRange(0, qMax(1, total));
        progress->setValue(done);
        statusText->setText(QStringLiteral("正在导出数据...%1/%2").arg(done).arg(total));
        pump(t);
        return !cancel_;
    };
    const ExportResult r = partners ? exportPartners(db_, *partners, templatePath(kind_), target, step)
                                    : exportCommodities(db_, templatePath(kind_), target, step);
    running_ = false;
    okButton->setEnabled(true);
    cancelButton->setVisible(false);
    progress->setVisible(false);
    statusText->clear();
    // Tested before the error, so a cancelled export shows its own status text and no message box,
    // and the file is not opened.
    if (r.cancelled) {
        statusText->setText(QStringLiteral("导出已取消，没有写入文件。"));
        return;
    }
    if (!r.error.isEmpty()) {
        showMessage(this, windowTitle(), r.error);
        return;
    }
    statusText->setText(QStringLiteral("已导出%1条资料到%2").arg(r.rows).arg(QDir::toNativeSeparators(target)));
    if (fileOpener())
        fileOpener()(target);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

void installExchangeWindows()
{
    // Returns a handler that holds its own copy of the kind, so it stays valid after this function
    // has ended.
    auto open = [](ExportKind kind) {
        return [kind](const CommandContext &c) {
            // Looked up when the command runs, not when it is registered, so the commands can be
            // installed before the data module exists. Without it the user gets the standard
            // message and no dialog.
            if (!dtmdlBusiness) {
                showMessage(c.parent, QStringLiteral("导入导出"), commandMissingText());
                return;
            }
            TfrmInOut dlg(dtmdlBusiness->connection(), kind, c.parent);
            dlg.exec();
        };
    };
    registerCommand(cmd::CommodityInOut, open(ExportKind::Commodities));
    registerCommand(cmd::PartnerInOut, open(ExportKind::Partners));
}

} // namespace kv::exchange

#include "moc_excelwindows.cpp"
