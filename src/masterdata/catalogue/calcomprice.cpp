/*
 * Lets the user set a date, a method and a rate or percentage, then reprices commodities. The
 * derived constructors lay out their own rows and call buildCommon() for the shared ones; start()
 * checks the input, asks, gets the commodities from the virtual runKeys() and hands them to
 * repriceCommodities(). Closing goes through done(), which stores the date and rate. The flag
 * running_ ties the two together: while it is set, done() cancels the run instead of closing.
 */
#include "masterdata/catalogue/calcomprice.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/engine/progresssink.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "masterdata/catalogue/progresspanel.h"
#include "masterdata/catalogue/reprice.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::catalogue {

namespace {

// Opens the dataset on first use. Null stands for no document data, a failed open or an empty
// table, so callers must be ready to work without stored settings.
Dataset *settingsRow()
{
    Dataset *y = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    if (y && !y->isOpen())
        y->open();
    return y && y->isOpen() && !y->isEmpty() ? y : nullptr;
}

} // namespace

// The title depends on selection_, which the initialiser list has set by now. The connection is
// kept as a reference and must outlive the dialog.
CalComPriceBase::CalComPriceBase(const Db &db, const ItemRights &rights, bool selection, QWidget *parent)
    : QDialog(parent), db_(db), rights_(rights), selection_(selection)
{
    setWindowTitle(title());
    setObjectName(selection ? QStringLiteral("frmCalComPrice1") : QStringLiteral("frmCalComPrice"));
}

QString CalComPriceBase::title() const
{
    return selection_ ? QStringLiteral("更新商品出口价格") : QStringLiteral("调整商品出口价格");
}

// Call it once from the derived constructor, after that class has added its own rows: rows appear
// in the order they are added. It must come before any use of the shared widgets, which are null
// until then.
void CalComPriceBase::buildCommon(QFormLayout *form)
{
    Dataset *y = settingsRow();
    dateEdit = new QDateEdit(this);
    dateEdit->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setCalendarPopup(true);
    const QDate stored = y ? y->value(QStringLiteral("comdate")).toDate() : QDate();
    // The selection's dialog proposes today whatever is stored; the other one proposes the stored
    // date and falls back to today when that is null or invalid.
    dateEdit->setDate(selection_ || !stored.isValid() ? QDate::currentDate() : stored);
    form->addRow(QStringLiteral("调整日期"), dateEdit);

    rateEdit = new QLineEdit(this);
    rateEdit->setObjectName(QStringLiteral("DBEdit1"));
    // Up to ten significant digits, without trailing zeros: 6.80 shows as 6.8. A null rate leaves
    // the field empty instead of showing 0.
    if (y && !y->value(QStringLiteral("rate")).isNull())
        rateEdit->setText(QString::number(y->num(QStringLiteral("rate")), 'g', 10));
    form->addRow(QStringLiteral("汇率(人民币/美元)"), rateEdit);

    auto *methods = new QGroupBox(QStringLiteral("计算方法"), this);
    methods->setObjectName(QStringLiteral("RadioGroup1"));
    auto *ml = new QVBoxLayout(methods);
    byRate = new QRadioButton(selection_ ? QStringLiteral("按汇率") : QStringLiteral("按汇率计算"), methods);
    byPercent = new QRadioButton(QStringLiteral("在现有价格上增减%"), methods);
    auto *group = new QButtonGroup(this);
    group->addButton(byRate, 0);
    group->addButton(byPercent, 1);
    ml->addWidget(byRate);
    ml->addWidget(byPercent);
    form->addRow(methods);

    percentEdit = new QLineEdit(this);
    percentEdit->setObjectName(QStringLiteral("Edit1"));
    form->addRow(QStringLiteral("增减百分比"), percentEdit);
    alsoFactoryPrice = new QCheckBox(QStringLiteral("同时调整人民币价格"), this);
    alsoFactoryPrice->setObjectName(QStringLiteral("CheckBox1"));
    form->addRow(alsoFactoryPrice);
    // The yuan price follows only a percentage.
    connect(byRate, &QRadioButton::toggled, alsoFactoryPrice, &QWidget::setDisabled);
    if (!selection_)
        byRate->setChecked(true);
    // In the selection's dialog neither method is checked, so no toggled signal has set this
    // state. The box is then enabled, in line with start(), which takes no choice as the
    // percentage.
    alsoFactoryPrice->setEnabled(!byRate->isChecked());

    progress = new ProgressPanel(this, QStringLiteral("Label3"), QStringLiteral("ProgressBar1"));
    progress->text = [](int done, int count) { return QStringLiteral("%1/%2").arg(done).arg(count); };
    form->addRow(progress);

    startButton = new QPushButton(selection_ ? QStringLiteral("开始更新") : QStringLiteral("开始调整"), this);
    startButton->setObjectName(QStringLiteral("Button1"));
    startButton->setDefault(true);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(startButton);
    buttons->addWidget(closeButton);
    form->addRow(buttons);
    connect(startButton, &QPushButton::clicked, this, [this] { start(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The steps run from right and input checks through the question to reading the keys, so a refusal
// costs no query for the keys and changes no price. False covers a refusal, a "no" and a run that
// did not commit.
bool CalComPriceBase::start()
{
    if (running_)
        return false;
    if (!hasRight(Right::updateprice)) {
        showMessage(this, title(), QStringLiteral("您没有更新商品价格的权限."));
        return false;
    }
    // No method chosen counts as the percentage (the selection's dialog starts so).
    const rules::RepriceMethod method = byRate->isChecked() ? rules::RepriceMethod::ByRate : rules::RepriceMethod::ByPercent;
    bool rateOk = false;
    const double rate = rateEdit->text().trimmed().toDouble(&rateOk);
    rules::RepriceSettings settings;
    // A rate that cannot be read as a number is passed as 0. A returned text is the reason to
    // stop; without one, the run goes on with the settings handed in here.
    if (auto refusal = rules::repriceInputRefusal(method, percentEdit->text(), rateOk ? rate : 0, alsoFactoryPrice->isChecked(), &settings)) {
        showMessage(this, title(), *refusal);
        return false;
    }
    if (!askYesNo(this, title(), selection_ ? QStringLiteral("确定要更新商品出口价格吗？") : QStringLiteral("确定要重新调整商品出口价格吗？")))
        return false;
    // runKeys() has shown its own message when it returns nullopt, so nothing more is said here.
    const std::optional<QStringList> keys = runKeys();
    if (!keys)
        return false;
    // Set for the whole run, so that a second start() returns at once and Escape or the window's
    // close button, which reach done(), cancel the run.
    running_ = true;
    startButton->setEnabled(false);
    closeButton->setEnabled(false);
    const RepriceOutcome outcome = repriceCommodities(db_, *keys, settings, dateEdit->date(), rights_, progress);
    closeButton->setEnabled(true);
    // Must be cleared before accept() below; otherwise done() would take the closing for an
    // interruption and leave the dialog open.
    running_ = false;
    startButton->setEnabled(true);
    showMessage(this, title(), repriceMessage(outcome));
    // accept() passes through done(), which saves the date and rate. Without a commit the dialog
    // stays open for another try.
    if (outcome.committed())
        accept();
    return outcome.committed();
}

void CalComPriceBase::done(int result)
{
    if (running_) { // closing during a run stops it; the run rolls back
        progress->cancel->click();
        // QDialog::done() is not called, so the dialog and its progress panel outlive the run that
        // is still using them.
        return;
    }
    // The date and rate typed are kept in the settings row, run or not.
    if (Dataset *y = settingsRow()) {
        bool ok = false;
        const double rate = rateEdit->text().trimmed().toDouble(&ok);
        y->edit();
        y->setValue(QStringLiteral("comdate"), QDateTime(dateEdit->date(), QTime(0, 0)));
        // An unreadable rate leaves the stored one as it was; the date is saved either way.
        if (ok)
            y->setValue(QStringLiteral("rate"), rate);
        DbError err;
        // In batch mode a post can leave the change pending, so updateBatch() has to follow. A
        // failure is reported but does not keep the dialog open.
        if (!y->post(&err) || (y->isBatch() && y->hasPendingChanges() && !y->updateBatch(&err)))
            showMessage(this, title(), QStringLiteral("调整日期和汇率没有保存：") + err.message);
    }
    QDialog::done(result);
}

TfrmCalComPrice::TfrmCalComPrice(const Db &db, const ItemRights &rights, QWidget *parent) : CalComPriceBase(db, rights, false, parent)
{
    auto *form = new QFormLayout(this);
    // This pair shares the dialog as parent, while the two methods have the group box, so Qt keeps
    // the two choices independent of each other.
    allCommodities = new QRadioButton(QStringLiteral("调整全部商品"), this);
    allCommodities->setObjectName(QStringLiteral("RadioButton1"));
    allCommodities->setChecked(true);
    oneCategory = new QRadioButton(QStringLiteral("只调整商品类别为"), this);
    oneCategory->setObjectName(QStringLiteral("RadioButton2"));
    categoryBox = new QComboBox(this);
    categoryBox->setObjectName(QStringLiteral("DBLookupComboBox1"));
    categoryBox->setAccessibleName(QStringLiteral("商品类别"));
    // The blank first entry keeps a category from being preselected; runKeys() refuses it when one
    // category is asked for.
    categoryBox->addItem(QString());
    categoryBox->addItems(topCategories(db));
    form->addRow(allCommodities);
    auto *row = new QHBoxLayout;
    row->addWidget(oneCategory);
    row->addWidget(categoryBox, 1);
    form->addRow(row);
    buildCommon(form);
    // Possible only now, since buildCommon() creates dateEdit.
    setTabOrder(categoryBox, dateEdit);
}

// An empty category passed to catalogueKeys() stands for the whole catalogue, which is why a blank
// choice must be stopped first: it would otherwise reprice everything.
std::optional<QStringList> TfrmCalComPrice::runKeys()
{
    QString category;
    if (oneCategory->isChecked()) {
        category = categoryBox->currentText().trimmed();
        if (category.isEmpty()) {
            showMessage(this, title(), QStringLiteral("请先选择商品类别."));
            return std::nullopt;
        }
    }
    DbError err;
    auto keys = catalogueKeys(db_, category, &err);
    if (!keys)
        showMessage(this, title(), err.message);
    return keys;
}

// The keys are copied, so a later change of the page's selection does not alter the run.
TfrmCalComPrice1::TfrmCalComPrice1(const Db &db, const ItemRights &rights, const QStringList &keys, QWidget *parent)
    : CalComPriceBase(db, rights, true, parent), keys_(keys)
{
    auto *form = new QFormLayout(this);
    buildCommon(form);
}

std::optional<QStringList> TfrmCalComPrice1::runKeys()
{
    if (keys_.isEmpty()) {
        showMessage(this, title(), QStringLiteral("请选定要更新的商品."));
        return std::nullopt;
    }
    return keys_;
}

} // namespace kv::catalogue

#include "moc_calcomprice.cpp"
