/*
 * Asks for a query item, a department, a salesman and periods, and then either lists the forms of
 * a state or computes a rate per salesman. The query dialog sends each run down one of two paths:
 * a state goes to the page's list through the showForms callback and closes the dialog, while a
 * rate opens a result window over the dialog, which stays open. Either path can end in a print
 * preview instead or as well. Rates are first turned into one common table, so a single window
 * class and a single report source serve both kinds.
 */
#include "shipping/verification/verificationsearch.h"

#include "data/engine/db.h"
#include "data/verificationrates.h"
#include "forms/messages.h"
#include "platform/report/reportdata.h"
#include "printing/reportqueries.h"
#include "shipping/verification/dialogpage.h"
#include "shipping/verification/verificationwidgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

const QString kTitle = QStringLiteral("操作提示");
const QString kDay = QStringLiteral("yyyy-MM-dd");
// The name under which both rate reports get their rows, from the result window as well as from
// direct printing.
const QString kRateLink = QStringLiteral("qryJiaodan");

// Field names, captions and row values are matched by position only, so a new column must be added
// at the same place in all three.
RateTable handInTable(const std::vector<verification::HandInRate> &rates)
{
    RateTable t{{QStringLiteral("salesman"), QStringLiteral("lds"), QStringLiteral("jds"), QStringLiteral("jdl")},
                {QStringLiteral("业务员"), QStringLiteral("领单数"), QStringLiteral("交单数"), QStringLiteral("交单率(%)")},
                {}};
    for (const auto &r : rates)
        t.rows.append({r.salesman, r.handedOut, r.handedIn, r.rate});
    return t;
}

RateTable verificationTable(const std::vector<verification::VerificationRate> &rates)
{
    RateTable t{{QStringLiteral("salesman"), QStringLiteral("bgje"), QStringLiteral("hxje"), QStringLiteral("hxl")},
                {QStringLiteral("业务员"), QStringLiteral("报关金额"), QStringLiteral("核销金额"), QStringLiteral("收汇核销率(%)")},
                {}};
    for (const auto &r : rates)
        t.rows.append({r.salesman, r.declared, r.verified, r.rate});
    return t;
}

// The field names fix the columns, and the values of each row are added in that same order.
std::shared_ptr<report::MemoryDataSource> rateRows(const RateTable &t)
{
    auto rows = std::make_shared<report::MemoryDataSource>(t.fields);
    for (const QVariantList &r : t.rows)
        rows->addRow(r);
    return rows;
}

// Only doubles get two decimals: 87.5 becomes 87.50, while an integer 12 stays 12 and a name is
// left as it is.
QString cellText(const QVariant &v)
{
    return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2) : v.toString();
}

QVariantMap periodOf(const QDate &from, const QDate &to)
{
    return {{QStringLiteral("d1"), from.toString(kDay)}, {QStringLiteral("d2"), to.toString(kDay)}};
}

// A pick list: empty first (no choice), then the names.
QComboBox *pickList(const QStringList &names, const char *objectName)
{
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(objectName));
    // While this entry is chosen currentText is empty, and the filters receive that empty text as
    // the department or salesman.
    box->addItem(QString());
    box->addItems(names);
    return box;
}

// "起" and "止" of a range in one row, each named for screen readers.
QWidget *rangeRow(const QString &caption, QDateEdit *from, QDateEdit *to)
{
    from->setAccessibleName(caption + QStringLiteral("起"));
    to->setAccessibleName(caption + QStringLiteral("止"));
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(from);
    h->addWidget(new QLabel(QStringLiteral("至")));
    h->addWidget(to);
    return w;
}

} // namespace

// ---- rate windows --------------------------------------------------------------------------

RateWindow::RateWindow(const QString &title, const QString &templateName, RateTable table, const QDate &from, const QDate &to,
                       QWidget *parent)
    : QDialog(parent), title_(title), templateName_(templateName), table_(std::move(table)), from_(from), to_(to)
{
    // Gives a title such as 交单率统计2024-01-01---2024-01-31.
    setWindowTitle(title + from.toString(kDay) + QStringLiteral("---") + to.toString(kDay));
    setModal(true);
    // Sizes and cells come from the member table_, because the parameter table has already been
    // moved from.
    grid = new QTableWidget(int(table_.rows.size()), int(table_.captions.size()));
    grid->setObjectName(QStringLiteral("dxDBGrid1"));
    grid->setAccessibleName(title);
    grid->setHorizontalHeaderLabels(table_.captions);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    for (int r = 0; r < table_.rows.size(); ++r)
        for (int c = 0; c < table_.captions.size(); ++c) {
            // QList::value gives an empty QVariant for a missing position, so a row shorter than
            // the captions leaves blank cells.
            const QVariant v = table_.rows[r].value(c);
            auto *item = new QTableWidgetItem(cellText(v));
            // The first column holds the salesman and keeps the default alignment; the columns
            // after it are figures and line up on the right.
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, c, item);
        }
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    printButton = new QPushButton(QStringLiteral("打印"));
    closeButton = new QPushButton(QStringLiteral("关闭"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(printButton);
    buttons->addWidget(closeButton);
    auto *top = new QVBoxLayout(this);
    top->addWidget(grid);
    top->addLayout(buttons);
    resize(560, 360);
    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Prints from the stored table without asking the database again, so the paper matches the grid
// even if the data has changed meanwhile.
bool RateWindow::print()
{
    return vwidgets::previewTemplate(this, templateName_, {{kRateLink, rateRows(table_)}}, periodOf(from_, to_), title_, &lastReport_);
}

TfrmJdtj::TfrmJdtj(RateTable table, const QDate &from, const QDate &to, QWidget *parent)
    : RateWindow(QStringLiteral("交单率统计"), QStringLiteral("jiaodanlv"), std::move(table), from, to, parent)
{
    setObjectName(QStringLiteral("frmJdtj"));
}

TfrmHxtj::TfrmHxtj(RateTable table, const QDate &from, const QDate &to, QWidget *parent)
    : RateWindow(QStringLiteral("收汇核销率统计"), QStringLiteral("zedidulv"), std::move(table), from, to, parent)
{
    setObjectName(QStringLiteral("frmHxtj"));
}

// ---- TfrmSearch ----------------------------------------------------------------------------

TfrmSearch::TfrmSearch(const Db &db, QWidget *parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("查询条件"));
    setModal(true);
    itemBox = new QComboBox;
    itemBox->setObjectName(QStringLiteral("ComboBox1"));
    itemBox->addItems(verification::searchItems());
    // The dialog starts with no item chosen, and run does nothing until one is picked.
    itemBox->setCurrentIndex(-1);
    departBox = pickList(vwidgets::firstColumn(db, QStringLiteral("SELECT depart FROM depart ORDER BY depart_id")), "DBLookupComboBox1");
    salesmanBox = pickList(vwidgets::firstColumn(db, QStringLiteral("SELECT name FROM person ORDER BY person_id")), "DBLookupComboBox2");
    const QDate today = QDate::currentDate();
    fromEdit = vwidgets::dateEdit(today);
    toEdit = vwidgets::dateEdit(today);
    declFromEdit = vwidgets::dateEdit(today);
    declToEdit = vwidgets::dateEdit(today);
    auto *form = new QFormLayout;
    vwidgets::addRow(form, QStringLiteral("查询内容"), itemBox);
    vwidgets::addRow(form, QStringLiteral("部   门"), departBox);
    vwidgets::addRow(form, QStringLiteral("业务员"), salesmanBox);
    form->addRow(new QLabel(QStringLiteral("查询日期范围")), rangeRow(QStringLiteral("查询日期范围"), fromEdit, toEdit));
    declLabel = new QLabel(QStringLiteral("并且报关日期为"));
    QWidget *declRow = rangeRow(QStringLiteral("并且报关日期为"), declFromEdit, declToEdit);
    form->addRow(declLabel, declRow);
    queryButton = new QPushButton(QStringLiteral("查询"));
    printButton = new QPushButton(QStringLiteral("打印"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(queryButton);
    buttons->addWidget(printButton);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);
    // The declaration period counts only for the item 核销. The same condition in run decides
    // whether its dates are checked, so the two must change together.
    const auto declEnabled = [this, declRow] {
        const bool on = itemBox->currentText() == QStringLiteral("核销");
        declLabel->setEnabled(on);
        declRow->setEnabled(on);
    };
    // The signal comes only when the index changes, so the starting state is set by this direct
    // call.
    declEnabled();
    connect(itemBox, &QComboBox::currentIndexChanged, this, declEnabled);
    connect(queryButton, &QPushButton::clicked, this, [this] { run(false); });
    connect(printButton, &QPushButton::clicked, this, [this] { run(true); });
}

QVariantMap TfrmSearch::periodVariables() const { return periodOf(fromEdit->date(), toEdit->date()); }

// Checks the input and picks the path. The two rate items are recognised by name, and every other
// item is taken as a form state and passed to listForms.
bool TfrmSearch::run(bool print)
{
    const QString item = itemBox->currentText().trimmed();
    if (item.isEmpty())
        return false; // no item chosen: nothing happens
    // The second range is compared only for 核销. For another item a declaration period that runs
    // backwards does not block the query.
    if (toEdit->date() < fromEdit->date() || (item == QStringLiteral("核销") && declToEdit->date() < declFromEdit->date())) {
        showMessage(this, kTitle, QStringLiteral("结束日期不能早于开始日期。"));
        return false;
    }
    if (item == verification::handInRateItem())
        return showRates(true, print);
    if (item == verification::verificationRateItem())
        return showRates(false, print);
    return listForms(item, print);
}

bool TfrmSearch::listForms(const QString &state, bool print)
{
    const verification::ListFilter filter{
        state, {fromEdit->date(), toEdit->date(), departBox->currentText(), salesmanBox->currentText()}, declFromEdit->date(), declToEdit->date()};
    const BoundQuery q = verification::formListQuery(db_, filter);
    QString error;
    // The list is filled while the dialog is still open, so after a failure the conditions are
    // still there to be changed. With no callback set, this step is skipped.
    if (showForms && !showForms(q, &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    // After accept the dialog is hidden, so later messages and the preview are attached to its
    // parent.
    QWidget *owner = parentWidget();
    accept();
    if (!print)
        return true;
    // The report runs the same bound query that filled the page, so both use the same conditions.
    // An error from here on returns false although the dialog has already closed.
    auto rows = report::queryRows(db_, q.sql, q.params, &error);
    if (!rows) {
        showMessage(owner, kTitle, error);
        return false;
    }
    QVariantMap vars = periodVariables();
    // The report gets the chosen state in addition to the two dates.
    vars.insert(QStringLiteral("zt"), state);
    return vwidgets::previewTemplate(owner, QStringLiteral("zedidudan"), {{QStringLiteral("adodtstHxdb"), rows}}, vars,
                                     QStringLiteral("核销单清单"), &lastReport_);
}

// Computes one of the two rates and prints or shows it. The query dialog is not closed on any way
// out, so another period can be tried straight away.
bool TfrmSearch::showRates(bool handIn, bool print)
{
    const verification::RateFilter filter{fromEdit->date(), toEdit->date(), departBox->currentText(), salesmanBox->currentText()};
    DbError err;
    RateTable table;
    if (handIn) {
        const auto rates = verification::handInRates(db_, filter, &err);
        if (rates)
            table = handInTable(*rates);
    } else {
        const auto rates = verification::verificationRates(db_, filter, &err);
        if (rates)
            table = verificationTable(*rates);
    }
    // Checked before the empty table, because a failed query also leaves no rows and would
    // otherwise be reported as a lack of data.
    if (err.isSet()) {
        showMessage(this, kTitle, err.message);
        return false;
    }
    if (table.rows.isEmpty()) {
        showMessage(this, kTitle, verification::noRateDataText());
        return false;
    }
    // Direct printing skips the result window but uses the same template, row source and title as
    // its print button.
    if (print)
        return vwidgets::previewTemplate(this, handIn ? QStringLiteral("jiaodanlv") : QStringLiteral("zedidulv"), {{kRateLink, rateRows(table)}},
                                         periodVariables(), handIn ? QStringLiteral("交单率统计") : QStringLiteral("收汇核销率统计"),
                                         &lastReport_);
    if (handIn) {
        // The window takes the table over, so table must not be read after this. Its exec blocks
        // until the window is closed, and the user is then back in the query dialog.
        TfrmJdtj window(std::move(table), fromEdit->date(), toEdit->date(), this);
        window.exec();
    } else {
        TfrmHxtj window(std::move(table), fromEdit->date(), toEdit->date(), this);
        window.exec();
    }
    return true;
}

void installSearchPage()
{
    // The page "查询统计": every form, and the query dialog once the page has loaded; the forms
    // of a state it chooses replace the page's rows.
    vwidgets::registerDialogPage(QStringLiteral("查询统计"), [](const Db &db, vwidgets::DialogPage *page) {
        TfrmSearch dlg(db, page->window());
        // Set before exec so that the first query already reaches the page. The callback holds a
        // plain pointer to the page and lives no longer than this local dialog.
        dlg.showForms = [page](const BoundQuery &q, QString *error) { return page->showSearchResult(q.sql, q.params, error); };
        dlg.exec();
    });
}

} // namespace kv::shipping

#include "moc_verificationsearch.cpp"
