#include "shell/persongrid.h"

#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "shell/userlogic.h"

#include <QComboBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace kv {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

std::vector<PersonColumn> columnsFrom(const char *spec)
{
    // "field:group|caption" or "field:caption", separated by blanks.
    std::vector<PersonColumn> out;
    for (const QString &c : u(spec).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString field = c.section(QLatin1Char(':'), 0, 0), title = c.section(QLatin1Char(':'), 1);
        if (title.contains(QLatin1Char('|')))
            out.push_back({field, title.section(QLatin1Char('|'), 0, 0), title.section(QLatin1Char('|'), 1)});
        else
            out.push_back({field, {}, title});
    }
    return out;
}

// The grid's view of the person dataset: flags as check boxes only, the password as its
// state, the department chosen by name.
class PersonGridModel : public QIdentityProxyModel {
public:
    PersonGridModel(Dataset *persons, const PersonGridOptions &options, QObject *parent)
        : QIdentityProxyModel(parent), persons_(persons), options_(options)
    {
        auto *source = new DatasetModel(persons, this);
        QStringList fields;
        for (const PersonColumn &c : options_.columns)
            fields << c.field;
        source->setColumns(fields);
        source->setEditable(!options_.readOnly);
        setSourceModel(source);
    }

    QString field(int column) const
    {
        return column >= 0 && column < int(options_.columns.size()) ? options_.columns[size_t(column)].field : QString();
    }
    bool isFlag(int column) const
    {
        const int f = persons_->fieldIndex(field(column));
        return f >= 0 && persons_->fieldDef(f).type == FieldType::Bool;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QString f = field(index.column());
        if (f == u("pwhash")) {
            if (role != Qt::DisplayRole)
                return {};
            const QString id = persons_->valueAt(index.row(), persons_->fieldIndex(u("person_id"))).toString().trimmed();
            const bool set = !persons_->valueAt(index.row(), persons_->fieldIndex(u("pwhash"))).toString().isEmpty();
            if (options_.passwordPending && options_.passwordPending(id))
                return u("已设置（待保存）");
            return set ? u("已设置") : QString();
        }
        if (isFlag(index.column()) && (role == Qt::DisplayRole || role == Qt::EditRole))
            return {};
        return QIdentityProxyModel::data(index, role);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (options_.readOnly)
            return false;
        if (field(index.column()) == u("depart")) {
            if (!persons_->moveTo(index.row()))
                return false;
            persons_->setValue(u("depart_id"), value);
            return true;
        }
        return QIdentityProxyModel::setData(index, value, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (options_.readOnly)
            return fl;
        const QString f = field(index.column());
        if (f == u("person_id") || f == u("pwhash"))
            return fl; // numbers come from the add dialog; passwords from their own dialog
        if (f == u("depart"))
            return fl | Qt::ItemIsEditable;
        Qt::ItemFlags src = QIdentityProxyModel::flags(index);
        if (isFlag(index.column()))
            src &= ~Qt::ItemIsEditable;
        return src;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && section >= 0 && section < int(options_.columns.size())) {
            const PersonColumn &c = options_.columns[size_t(section)];
            if (role == Qt::DisplayRole)
                return c.group.isEmpty() ? c.caption : c.group + QLatin1Char('\n') + c.caption;
            if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
                return c.group.isEmpty() ? c.caption : c.group + QLatin1Char(' ') + c.caption;
        }
        return QIdentityProxyModel::headerData(section, o, role);
    }

private:
    Dataset *persons_;
    PersonGridOptions options_;
};

// A cell chosen from a fixed list: the position, or the department (shown by name, stored by number).
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using Choices = std::function<std::vector<std::pair<QString, QVariant>>()>; // text, value
    ChoiceDelegate(Choices choices, QObject *parent) : QStyledItemDelegate(parent), choices_(std::move(choices)) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *box = new QComboBox(parent);
        box->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal, Qt::AccessibleTextRole).toString());
        for (const auto &[text, value] : choices_())
            box->addItem(text, value);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        box->setCurrentIndex(box->findText(index.data().toString().trimmed()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData());
    }

private:
    Choices choices_;
};

} // namespace

const std::vector<PersonColumn> &personColumns()
{
    static const std::vector<PersonColumn> cols = columnsFrom(
        "person_id:编号 name:姓名 name_c:中文姓名 depart:部门 zhiwu:职务 "
        "bjsp:审批权|报价 xjsp:审批权|询价 sp:审批权|出口合同 ghsp:审批权|购货合同 jksp:审批权|进口合同 "
        "xssp:审批权|销售合同 wtsp:审批权|加工合同 fksp:审批权|用款单 dzsp:审批权|单证 ypsp:审批权|寄样管理 "
        "cksh:审核权|出口合同 ghsh:审核权|购货合同 jksh:审核权|进口合同 xssh:审核权|销售合同 wtsh:审核权|加工合同 "
        "updt:更新商品资料 updateprice:更新商品价格 caigou:显示采购信息 xiaoshou:显示销售信息 yingkui:显示盈亏 "
        "showjhamt:显示结汇金额 bCode:代码维护 "
        "mrtj:统计图表|默认 ywtj:统计图表|业务 dztj:统计图表|单证 yxtj:统计图表|营销 cptj:统计图表|产品 "
        "custtj:统计图表|客户 suptj:统计图表|供应商 cpcjtj:统计图表|产品成交 pwhash:密码 idno:身份证号码");
    return cols;
}

const std::vector<PersonColumn> &ownRightsColumns()
{
    static const std::vector<PersonColumn> cols = columnsFrom(
        "person_id:编号 name:姓名 name_c:中文姓名 depart:部门 zhiwu:职务 "
        "bjsp:审批权|报价 xjsp:审批权|询价 sp:审批权|出口合同 ghsp:审批权|购货合同 jksp:审批权|进口合同 "
        "xssp:审批权|销售合同 wtsp:审批权|加工合同 fksp:审批权|用款单 dzsp:审批权|单证 "
        "cksh:审核权|出口合同 ghsh:审核权|购货合同 jksh:审核权|进口合同 xssh:审核权|销售合同 wtsh:审核权|加工合同 "
        "updt:更新商品资料 caigou:显示采购信息 xiaoshou:显示销售信息 yingkui:显示盈亏 showjhamt:显示结汇金额 "
        "bCode:代码维护 pwhash:密码 idno:身份证号码");
    return cols;
}

QTableView *makePersonGrid(QWidget *parent, Dataset *persons, const PersonGridOptions &options)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(u("dxDBGrid1"));
    grid->setAccessibleName(u("人员"));
    auto *model = new PersonGridModel(persons, options, grid);
    grid->setModel(model);
    grid->setSelectionBehavior(options.readOnly ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(options.readOnly ? QAbstractItemView::NoEditTriggers
                                           : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                 | QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    for (int c = 0; c < int(options.columns.size()); ++c) {
        const QString f = options.columns[size_t(c)].field;
        grid->setColumnHidden(c, options.hiddenFields.contains(f));
        if (model->isFlag(c))
            grid->setColumnWidth(c, qMax(44, grid->fontMetrics().horizontalAdvance(options.columns[size_t(c)].caption) + 14));
        else if (f == u("zhiwu"))
            grid->setItemDelegateForColumn(c, new ChoiceDelegate([] {
                std::vector<std::pair<QString, QVariant>> out;
                for (const QString &p : users::positions())
                    out.emplace_back(p, p);
                return out;
            }, grid));
        else if (f == u("depart") && options.departs) {
            Dataset *departs = options.departs;
            grid->setItemDelegateForColumn(c, new ChoiceDelegate([departs] {
                std::vector<std::pair<QString, QVariant>> out;
                const int id = departs->fieldIndex(u("depart_id")), name = departs->fieldIndex(u("depart"));
                for (int r = 0; r < departs->recordCount(); ++r)
                    out.emplace_back(departs->valueAt(r, name).toString().trimmed(), departs->valueAt(r, id).toString().trimmed());
                return out;
            }, grid));
        }
    }
    // The dataset's current row and the grid's follow each other.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [persons](const QModelIndex &current) {
                         if (current.isValid() && persons->recNo() != current.row())
                             persons->moveTo(current.row());
                     });
    auto follow = [grid, persons] {
        const int row = persons->recNo();
        const QModelIndex cur = grid->currentIndex();
        if (row >= 0 && (!cur.isValid() || cur.row() != row))
            grid->setCurrentIndex(grid->model()->index(row, qMax(0, cur.column())));
    };
    QObject::connect(persons, &Dataset::currentChanged, grid, follow);
    QObject::connect(persons, &Dataset::rowsReset, grid, follow);
    follow();
    return grid;
}

QString personGridField(QTableView *grid, int column)
{
    auto *m = grid ? dynamic_cast<PersonGridModel *>(grid->model()) : nullptr;
    return m ? m->field(column) : QString();
}

} // namespace kv
