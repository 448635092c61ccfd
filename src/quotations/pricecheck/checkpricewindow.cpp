/*
 * Runs a modal dialog that works out new unit prices for a document's lines and, once the user
 * confirms, hands them back to those lines. The constructor builds both pages and loads rows_ from
 * the dataset; calculate() reloads rows_, passes them with rules() to runPriceCheck and shows the
 * result; adjust() gives the same rows_ to applyCheckedPrices. rows_ is thus the one working copy
 * between the dataset and the grid, which only displays it. The current page index decides which
 * of the two action buttons is enabled.
 */
#include "quotations/pricecheck/checkpricewindow.h"

#include "data/engine/dataset.h"
#include "forms/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::quotations {

// Leaves heading, number, lines, quantityField and the three totals as the opener set them.
void CheckPriceRequest::readHeader(const Dataset &header)
{
    volumeUnit = header.str(QStringLiteral("体积单位"));
    weightUnit = header.str(QStringLiteral("重量单位"));
    loadPort = header.str(QStringLiteral("loadport"));
    destPort = header.str(QStringLiteral("destport"));
    terms = header.str(QStringLiteral("terms"));
    // The cast cuts off a fraction, and the result replaces the default of 2, so an opener that
    // wants its own number of decimals must set it after this call.
    priceDecimals = int(header.num(QStringLiteral("prcsize")));
}

namespace {

const QString kTitle = QStringLiteral("核算报价");

// The text typed here goes unparsed through rules() into CheckRules; turning it into a number is
// left to the check. The accessible name is needed because the visible captions are separate
// labels with no buddy link to the field.
QLineEdit *box(QWidget *parent, const QString &accessible, int width = 70)
{
    auto *e = new QLineEdit(parent);
    e->setAccessibleName(accessible);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLabel *text(QWidget *parent, const QString &s) { return new QLabel(s, parent); }

// Fixed notation keeps trailing zeros: 12.5 with 3 decimals reads 12.500.
QString figure(double v, int decimals) { return QString::number(v, 'f', decimals); }

} // namespace

// The dialog lives on the stack for the length of exec(). Accepted comes from adjust() after the
// prices were written, while 关闭 is wired to reject(), so a check that was calculated but not
// applied returns false.
bool TfrmCheckPrice::run(QWidget *parent, const CheckPriceRequest &request)
{
    TfrmCheckPrice dialog(parent, request);
    return dialog.exec() == QDialog::Accepted;
}

// request_ is declared before lines_ in the class and is therefore initialised first. lines_ has
// to read request_.lines, because the parameter has been moved from by then; swapping the two
// members would read request_ before it exists.
TfrmCheckPrice::TfrmCheckPrice(QWidget *parent, CheckPriceRequest request)
    : QDialog(parent), request_(std::move(request)), lines_(request_.lines)
{
    setObjectName(QStringLiteral("TfrmCheckPrice"));
    setWindowTitle(kTitle);
    auto *v = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    // The order of the two addTab() calls fixes the indexes 0 and 1 that pageChanged() and
    // calculate() rely on.
    pages_->addTab(buildRules(), QStringLiteral("核算价格规则"));
    pages_->addTab(buildDetails(), QStringLiteral("价格明细"));
    v->addWidget(pages_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    calculate_ = new QPushButton(QStringLiteral("核算价格"), this);
    adjust_ = new QPushButton(QStringLiteral("调整价格"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton *b : {calculate_, adjust_, close}) {
        // Push buttons in a QDialog are auto-default, so Enter in one of the entry fields would
        // otherwise press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(calculate_, &QPushButton::clicked, this, [this] { calculate(); });
    connect(adjust_, &QPushButton::clicked, this, [this] { adjust(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only now because pageChanged() dereferences both action buttons, while adding the
    // first tab already changes the current page. The pageChanged(0) below makes up for that
    // missed signal.
    connect(pages_, &QTabWidget::currentChanged, this, &TfrmCheckPrice::pageChanged);
    // Gives the details page its lines before any check has run. lines_ is a QPointer, so a
    // dataset that is null or already destroyed leaves the grid empty.
    rows_ = lines_ ? checkRowsOf(*lines_, request_.quantityField) : QVector<CheckRow>{};
    showRows();
    pageChanged(0);
    resize(760, 460);
}

QWidget *TfrmCheckPrice::buildRules()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);

    // The document: number, totals, ports and terms.
    auto *doc = new QGridLayout;
    doc->addWidget(text(page, request_.heading), 0, 0);
    auto *number = text(page, request_.number);
    doc->addWidget(number, 0, 1);
    const struct {
        const char *caption;
        double value;
        QString unit;
        int decimals;
    } totals[] = {{"商品总体积：", request_.volume, request_.volumeUnit, 3},
                  {"商品总毛重：", request_.gross, request_.weightUnit, 2},
                  {"商品总净重：", request_.net, request_.weightUnit, 2}};
    // Columns 0 and 1 hold heading and number; the three caption and value pairs then take columns
    // 2-3, 4-5 and 6-7.
    int col = 2;
    for (const auto &t : totals) {
        doc->addWidget(text(page, QString::fromUtf8(t.caption)), 0, col++);
        doc->addWidget(text(page, figure(t.value, t.decimals) + QLatin1Char(' ') + t.unit), 0, col++);
    }
    const struct {
        const char *caption;
        QString value;
    } terms[] = {{"装运港口", request_.loadPort}, {"目的港口", request_.destPort}, {"价格条款", request_.terms}};
    auto *termRow = new QHBoxLayout;
    for (const auto &t : terms) {
        auto *label = text(page, QString::fromUtf8(t.caption));
        // Shown for reference: rules() takes nothing from these three fields.
        auto *edit = new QLineEdit(t.value, page);
        edit->setReadOnly(true);
        label->setBuddy(edit);
        termRow->addWidget(label);
        termRow->addWidget(edit, 1);
    }
    v->addLayout(doc);
    v->addLayout(termRow);

    // Rise or fall.
    auto *changeGroup = new QGroupBox(page);
    auto *ch = new QHBoxLayout(changeGroup);
    change_ = new QCheckBox(QStringLiteral("在当前价格上增减"), changeGroup);
    changePercent_ = box(changeGroup, QStringLiteral("增减百分比"));
    changeAmount_ = box(changeGroup, QStringLiteral("或直接增减"));
    ch->addWidget(change_);
    ch->addWidget(changePercent_);
    ch->addWidget(text(changeGroup, QStringLiteral("%")));
    ch->addWidget(text(changeGroup, QStringLiteral("或直接增减")));
    ch->addWidget(changeAmount_);
    ch->addStretch();
    v->addWidget(changeGroup);

    // Freight.
    auto *freightGroup = new QGroupBox(page);
    auto *fg = new QGridLayout(freightGroup);
    freight_ = new QCheckBox(QStringLiteral("加运费"), freightGroup);
    fg->addWidget(freight_, 0, 0, 1, 6);
    // The three freight radio buttons share freightGroup as parent, which makes them exclusive.
    // Moving one to another parent would let two methods be checked at once.
    byPercent_ = new QRadioButton(QStringLiteral("按百分比"), freightGroup);
    freightPercent_ = box(freightGroup, QStringLiteral("运费百分比"));
    freightAmount_ = box(freightGroup, QStringLiteral("或直接分摊"));
    auto *r1 = new QHBoxLayout;
    r1->addWidget(byPercent_);
    r1->addWidget(freightPercent_);
    r1->addWidget(text(freightGroup, QStringLiteral("%")));
    r1->addWidget(text(freightGroup, QStringLiteral("或直接分摊")));
    r1->addWidget(freightAmount_);
    r1->addStretch();
    fg->addLayout(r1, 1, 0, 1, 6);
    byContainer_ = new QRadioButton(freightGroup);
    // The button has no text of its own, since the combo box beside it serves as its caption.
    byContainer_->setAccessibleName(QStringLiteral("按货柜"));
    containerKind_ = new QComboBox(freightGroup);
    containerKind_->setAccessibleName(QStringLiteral("货柜"));
    containerKind_->addItems({QStringLiteral("20'货柜"), QStringLiteral("40’货柜"), QStringLiteral("40‘高柜")});
    perContainer_ = box(freightGroup, QStringLiteral("运费为"), 90);
    containers_ = box(freightGroup, QStringLiteral("货柜个数"), 50);
    containers_->setText(QStringLiteral("1"));
    auto *r2 = new QHBoxLayout;
    r2->addWidget(byContainer_);
    r2->addWidget(containerKind_);
    r2->addWidget(text(freightGroup, QStringLiteral("运费为")));
    r2->addWidget(perContainer_);
    r2->addWidget(text(freightGroup, QStringLiteral("X")));
    r2->addWidget(containers_);
    r2->addWidget(text(freightGroup, QStringLiteral("个货柜")));
    r2->addStretch();
    fg->addLayout(r2, 2, 0, 1, 6);
    byCubic_ = new QRadioButton(QStringLiteral("拼箱，每立方运费为"), freightGroup);
    perCubic_ = box(freightGroup, QStringLiteral("拼箱，每立方运费为"), 90);
    auto *r3 = new QHBoxLayout;
    r3->addWidget(byCubic_);
    r3->addWidget(perCubic_);
    r3->addStretch();
    fg->addLayout(r3, 3, 0, 1, 6);
    byContainer_->setChecked(true);
    v->addWidget(freightGroup);
    connect(freight_, &QCheckBox::toggled, this, &TfrmCheckPrice::freightToggled);
    // freight_ starts unchecked and toggled fires only on a change, so this call is what disables
    // the freight fields at the start.
    freightToggled();

    // Insurance on the price after freight.
    auto *insuranceGroup = new QGroupBox(page);
    auto *ih = new QHBoxLayout(insuranceGroup);
    insurance_ = new QCheckBox(QStringLiteral("加保险费，按CNF价"), insuranceGroup);
    insured_ = box(insuranceGroup, QStringLiteral("投保百分比"));
    insured_->setText(QStringLiteral("110"));
    premium_ = box(insuranceGroup, QStringLiteral("投保,费率为"));
    ih->addWidget(insurance_);
    ih->addWidget(insured_);
    ih->addWidget(text(insuranceGroup, QStringLiteral("%")));
    ih->addWidget(text(insuranceGroup, QStringLiteral("投保,费率为")));
    ih->addWidget(premium_);
    ih->addWidget(text(insuranceGroup, QStringLiteral("%")));
    ih->addStretch();
    v->addWidget(insuranceGroup);
    v->addStretch();

    // Each call places its second widget right after its first, so the pairs form one chain. A new
    // field has to split a pair: the one before it, then the one after it.
    QWidget::setTabOrder(change_, changePercent_);
    QWidget::setTabOrder(changePercent_, changeAmount_);
    QWidget::setTabOrder(changeAmount_, freight_);
    QWidget::setTabOrder(freight_, byPercent_);
    QWidget::setTabOrder(byPercent_, freightPercent_);
    QWidget::setTabOrder(freightPercent_, freightAmount_);
    QWidget::setTabOrder(freightAmount_, byContainer_);
    QWidget::setTabOrder(byContainer_, containerKind_);
    QWidget::setTabOrder(containerKind_, perContainer_);
    QWidget::setTabOrder(perContainer_, containers_);
    QWidget::setTabOrder(containers_, byCubic_);
    QWidget::setTabOrder(byCubic_, perCubic_);
    QWidget::setTabOrder(perCubic_, insurance_);
    QWidget::setTabOrder(insurance_, insured_);
    QWidget::setTabOrder(insured_, premium_);
    return page;
}

QWidget *TfrmCheckPrice::buildDetails()
{
    grid_ = new QTableWidget(this);
    grid_->setAccessibleName(QStringLiteral("价格明细"));
    // This count must agree with the header labels below and with the cells array and loop bound
    // in showRows().
    grid_->setColumnCount(12);
    grid_->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("公司货号"), QStringLiteral("英文商品名称"),
                                      QStringLiteral("英文品名描述"), QStringLiteral("中文商品名称"), QStringLiteral("中文品名描述"),
                                      QStringLiteral("数量"), QStringLiteral("标准单价"), QStringLiteral("单价增减"),
                                      QStringLiteral("运费"), QStringLiteral("保险费"), QStringLiteral("调整单价")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    return grid_;
}

void TfrmCheckPrice::freightToggled()
{
    const bool on = freight_->isChecked();
    // The list type is spelled out because the members are pointers to different widget classes,
    // from which no common type is deduced. Disabling keeps the typed text, so switching freight
    // off and on loses nothing.
    for (QWidget *w : std::initializer_list<QWidget *>{byPercent_, byContainer_, byCubic_, freightPercent_, freightAmount_,
                                                       containerKind_, perContainer_, containers_, perCubic_})
        w->setEnabled(on);
}

void TfrmCheckPrice::pageChanged(int page)
{
    calculate_->setEnabled(page == 0);
    adjust_->setEnabled(page == 1);
}

CheckRules TfrmCheckPrice::rules() const
{
    CheckRules r;
    r.change = change_->isChecked();
    r.changePercent = changePercent_->text();
    r.changeAmount = changeAmount_->text();
    r.freight = freight_->isChecked();
    // Containers is the fallback when neither of the other two buttons is checked.
    r.method = byPercent_->isChecked() ? FreightMethod::Percent
               : byCubic_->isChecked() ? FreightMethod::PerCubicMetre
                                       : FreightMethod::Containers;
    r.freightPercent = freightPercent_->text();
    r.freightAmount = freightAmount_->text();
    r.perContainer = perContainer_->text();
    r.containers = containers_->text();
    r.perCubicMetre = perCubic_->text();
    r.insurance = insurance_->isChecked();
    r.insuredPercent = insured_->text();
    r.premiumPercent = premium_->text();
    // Taken from the request, so it is the total at the time the dialog was opened, whereas
    // calculate() reads the lines afresh.
    r.totalVolume = request_.volume;
    r.priceDecimals = request_.priceDecimals;
    return r;
}

bool TfrmCheckPrice::calculate()
{
    // Each check starts again from the lines as the editor holds them now.
    rows_ = lines_ ? checkRowsOf(*lines_, request_.quantityField) : QVector<CheckRow>{};
    const CheckOutcome outcome = runPriceCheck(rows_, rules());
    // Runs before the outcome is looked at, so the grid matches rows_ even when the check stopped
    // early; adjust() would write from those same rows.
    showRows();
    if (outcome == CheckOutcome::NoContainerFreight) {
        showMessage(this, kTitle, QStringLiteral("货柜运费为零，请输入运费。"));
        perContainer_->setFocus();
        return false;
    }
    // Other outcomes end here without a message from this method.
    if (outcome != CheckOutcome::Shown)
        return false;
    // Changing the page emits currentChanged, and through it pageChanged(1) enables 调整价格.
    pages_->setCurrentIndex(1);
    // Lines without quantity took no freight: said, not left to be noticed.
    if (const QString unfreighted = unfreightedText(rows_); !unfreighted.isEmpty())
        showMessage(this, kTitle, unfreighted);
    return true;
}

void TfrmCheckPrice::showRows()
{
    grid_->setRowCount(int(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        const CheckRow &r = rows_.at(i);
        // Order follows the header labels. The Chinese pair looks crossed but is not: descriptionC
        // stands under 中文商品名称 and commodityC under 中文品名描述, as the editor's line columns have it.
        // The precision of 12 keeps a price such as 1234.5678 whole, where the six digits that are
        // the default for doubles would give 1234.57.
        const QString cells[] = {QString::number(r.item), r.gsitem, r.commodity, r.description, r.descriptionC, r.commodityC,
                                 QString::number(r.quantity), QString::number(r.unitprice1), QString::number(r.priceadd, 'g', 10),
                                 QString::number(r.freight), QString::number(r.insurance), QString::number(r.unitprice2, 'g', 12)};
        for (int c = 0; c < 12; ++c) {
            auto *cell = new QTableWidgetItem(cells[c]);
            // Columns 1 to 5 are text and stay left-aligned; the item number and the figures from
            // column 6 on go right.
            if (c == 0 || c >= 6)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(i, c, cell);
        }
    }
    grid_->resizeColumnsToContents();
    // The resize above sets the widths anew on each refill, so the extra 12 pixels do not pile up.
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->setColumnWidth(c, grid_->columnWidth(c) + 12); // room beside the captions
}

bool TfrmCheckPrice::adjust()
{
    // The dataset may have been destroyed since the dialog opened, which clears the QPointer; the
    // user is then not asked at all.
    if (!lines_)
        return false;
    if (!askYesNo(this, kTitle, QStringLiteral("用列表中的现价格替换当前商品明细中的价格？")))
        return false;
    DbError err;
    // On failure the dialog stays open with rows_ unchanged by this method's own code, and the
    // dataset's general update text stands in when the error carries no message.
    if (!applyCheckedPrices(*lines_, rows_, &err)) {
        showMessage(this, kTitle, err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return false;
    }
    showMessage(this, kTitle, QStringLiteral("价格替换完成。"));
    // Sets the Accepted result that run() turns into true.
    accept();
    return true;
}

} // namespace kv::quotations

#include "moc_checkpricewindow.cpp"
