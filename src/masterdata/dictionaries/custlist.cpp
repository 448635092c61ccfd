/*
 * Builds the bound query for a kind of partner and a reference scope, shows its rows in a
 * read-only modal list and hands the chosen one to a target. The constructor creates the dataset,
 * filter and grid and then calls reload(), which determines the scope, sets the query and opens
 * the list. Signals of the dataset keep the choose button in step with the current row. columns()
 * feeds the captions, the grid, the filter and the delivered row, so its fields must also appear
 * in the query's select list.
 */
#include "masterdata/dictionaries/custlist.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "lists/listfilter.h"
#include "forms/gridfilter.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

namespace {


} // namespace

BoundQuery partnerListQuery(dict::PartnerKind kind, const QString &referenceScope)
{
    // The kind adds its condition first and the reference scope narrows the result further.
    // `Related` adds none, so the scope alone decides; `None` yields an empty query, which
    // reload() avoids by returning earlier.
    lists::WhereBuilder w;
    switch (kind) {
    case dict::PartnerKind::Customers:
        w.add(QStringLiteral("fenlei=:kind"), {{QStringLiteral("kind"), QStringLiteral("客户")}});
        break;
    case dict::PartnerKind::Suppliers:
        // The parentheses matter once the scope condition joins: AND binds tighter than OR, so
        // without them the scope would restrict 材料供应商 but let 供应商 rows through unchecked.
        w.add(QStringLiteral("(fenlei=:kind or fenlei=:kind2)"),
              {{QStringLiteral("kind"), QStringLiteral("供应商")}, {QStringLiteral("kind2"), QStringLiteral("材料供应商")}});
        break;
    case dict::PartnerKind::Related:
        break;
    case dict::PartnerKind::None:
        return {};
    }
    w.add(referenceFilter(referenceScope));
    // The clause is appended directly to the table name, so the builder has to supply the
    // separating blank and the `where` itself, and nothing at all when there is no condition.
    const BoundQuery where = w.result();
    return {QStringLiteral("select cust_id, brief, customer, state, contactor, tel, fax, email, xifeng, leixing, scope,"
                           " notes from customer")
                + where.sql + QStringLiteral(" order by cust_id"),
            where.params};
}

const QList<QPair<QString, QString>> &TfrmCustlist::columns()
{
    // Built once, on the first call; callers share the same list by reference.
    static const QList<QPair<QString, QString>> c = {
        {QStringLiteral("cust_id"), QStringLiteral("客户编号")},   {QStringLiteral("brief"), QStringLiteral("客户简称")},
        {QStringLiteral("customer"), QStringLiteral("客户名称")},  {QStringLiteral("state"), QStringLiteral("国家")},
        {QStringLiteral("contactor"), QStringLiteral("客户联系人")}, {QStringLiteral("tel"), QStringLiteral("电话")},
        {QStringLiteral("fax"), QStringLiteral("传真")},           {QStringLiteral("email"), QStringLiteral("电子邮件")},
        {QStringLiteral("xifeng"), QStringLiteral("客户分类")},     {QStringLiteral("leixing"), QStringLiteral("客户类型")},
        {QStringLiteral("scope"), QStringLiteral("经营范围")},      {QStringLiteral("notes"), QStringLiteral("客户说明")},
    };
    return c;
}

TfrmCustlist::TfrmCustlist(const Db &db, dict::PartnerTargetPtr target, QWidget *parent)
    : QDialog(parent), db_(db), target_(std::move(target))
{
    setObjectName(QStringLiteral("TfrmCustlist"));
    // The list's title names what is picked; a target without one is a customer list.
    setWindowTitle(target_ && !target_->caption().trimmed().isEmpty() ? target_->caption() : QStringLiteral("客户列表"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(820, 520);
    list_ = new Dataset(db_, QStringLiteral("TfrmCustlist.list"), this);
    list_->setReadOnly(true);

    QStringList fields, captions, filterFields, filterCaptions;
    for (const auto &[field, caption] : columns()) {
        fields << field;
        list_->setFieldCaption(field, caption);
        // These three columns are hidden in the grid below. Filtering on them would drop rows for
        // a reason the user cannot see, so this condition and the hiding loop must name the same
        // fields.
        if (field != QLatin1String("tel") && field != QLatin1String("fax") && field != QLatin1String("email")) {
            filterFields << field;
            filterCaptions << caption;
        }
    }
    auto *lay = new QVBoxLayout(this);
    filter_ = new GridFilter(list_, filterFields, filterCaptions, this);
    filter_->setKeepTexts(true);
    lay->addWidget(filter_);
    grid_ = new PageGrid(QStringLiteral("TfrmCustlist.dxDBGrid1"), list_, this);
    grid_->setObjectName(QStringLiteral("dxDBGrid1"));
    grid_->setColumns(fields);
    grid_->model()->setEditable(false);
    grid_->setStatisticsMode(true); // the grouping panel
    for (const char *hidden : {"tel", "fax", "email"})
        grid_->setColumnVisible(QString::fromLatin1(hidden), false);
    grid_->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setAccessibleCaption(windowTitle());
    lay->addWidget(grid_, 1);
    chooseButton = new QPushButton(QStringLiteral("选定"), this);
    chooseButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(chooseButton);
    lay->addLayout(buttons);

    connect(chooseButton, &QPushButton::clicked, this, &TfrmCustlist::choose);
    connect(grid_, &PageGrid::rowDoubleClicked, this, &TfrmCustlist::choose);
    // Connected before reload(), so the first opening already reaches the button. The explicit
    // call at the end covers a list that stayed closed.
    connect(list_, &Dataset::currentChanged, this, &TfrmCustlist::updateButtons);
    connect(list_, &Dataset::rowsReset, this, &TfrmCustlist::updateButtons);
    connect(list_, &Dataset::opened, this, &TfrmCustlist::updateButtons);

    DbError err;
    if (!reload(&err))
        showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
    updateButtons();
}

bool TfrmCustlist::reload(DbError *err)
{
    // Closed first, so that a target without a kind leaves an empty list and a disabled button
    // instead of the rows of an earlier query. That case counts as success and shows no message.
    list_->close();
    filter_->forgetTexts();
    if (!target_ || target_->kind() == dict::PartnerKind::None)
        return true;
    // The picking module's scope for this kind of partner; no row: the person's own partners.
    const QString scope = CheckRefrence(db_, dict::referenceItem(target_->kind()), target_->referenceCategory());
    const BoundQuery q = partnerListQuery(target_->kind(), scope);
    list_->setQuery(q);
    return list_->open(err);
}

void TfrmCustlist::updateButtons()
{
    // Both conditions are needed: an open list can be empty and then has no current row.
    chooseButton->setEnabled(list_->isOpen() && list_->recNo() >= 0);
}

bool TfrmCustlist::choose()
{
    // A double click arrives here without passing the button, so its condition is tested again.
    if (!list_->isOpen() || list_->recNo() < 0)
        return false;
    // Keyed by field name and taken from columns(), so the hidden phone, fax and e-mail values are
    // handed over too.
    forms::PickRow row;
    for (const auto &c : columns())
        row.insert(c.first, list_->value(c.first));
    QString message;
    const bool written = forms::deliverPick(target_, row, &message);
    if (!message.isEmpty())
        showMessage(this, QStringLiteral("提示"), message);
    // The list closes whether or not the target took the partner; the return value tells the two
    // apart.
    accept();
    return written;
}

void TfrmCustlist::pick(QWidget *parent, const dict::PartnerTargetPtr &target)
{
    // The connection comes from the business data module, so nothing opens before that exists.
    if (!dtmdlBusiness)
        return;
    TfrmCustlist w(dtmdlBusiness->ADOConnection1, target, parent);
    w.exec();
}

} // namespace kv

#include "moc_custlist.cpp"
