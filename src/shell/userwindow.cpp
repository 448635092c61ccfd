/*
 * Builds the user administration window: departments and program options, persons with their
 * rights, and moving records from one person to another. Grids, radios and bound boxes edit six
 * datasets, while initial passwords and deleted person numbers wait in pendingHashes_ and
 * deletedPersonIds_. saveAdministration() receives all of this through data(), and afterSave() or
 * dropChanges() then resets the waiting state. Granting, revoking and copying rights write to the
 * database at once, so they settle pending edits first. The adjustment page also writes at once,
 * working from names as stored. The rules themselves live in the users functions; this code asks,
 * shows refusals and refreshes.
 */
#include "shell/userwindow.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/documentdata.h"
#include "forms/fieldbinder.h"
#include "forms/linegrid.h"
#include "data/password.h"
#include "shell/copypermit.h"
#include "forms/messages.h"
#include "shell/persongrid.h"
#include "shell/rightstree.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

namespace {

const QString kTitle = QStringLiteral("操作提示");

// A null name leaves the object name unset. Auto-default is switched off because push buttons
// inside a QDialog have it on, and Enter typed in a field or grid could then press one of them.
QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    if (name)
        b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A grid column that the user does not type in (captions, or keys of stored rows).
class LockedColumns : public QIdentityProxyModel {
public:
    // The predicate must be callable, since flags() calls it without a test. It is asked again on
    // each request for flags, so a lock can follow changing state such as storedDepartRows_.
    LockedColumns(std::function<bool(const QModelIndex &)> locked, QObject *parent)
        : QIdentityProxyModel(parent), locked_(std::move(locked)) {}
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags fl = QIdentityProxyModel::flags(index);
        // Only the editable bit is taken away. A locked cell can still be selected, which matters
        // because selecting a row is what moves the dataset to it.
        return locked_(index) ? fl & ~Qt::ItemIsEditable : fl;
    }

private:
    std::function<bool(const QModelIndex &)> locked_;
};

// A cell chosen from fixed texts.
class TextChoice : public QStyledItemDelegate {
public:
    // The entries are both what the user sees and what is stored: setModelData() writes the chosen
    // text itself, not its position in the list.
    TextChoice(QStringList texts, QObject *parent) : QStyledItemDelegate(parent), texts_(std::move(texts)) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(texts_);
        // The editor has no label of its own, so it takes the column heading as its accessible
        // name.
        box->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Trimming lets a value stored with blanks around it match its entry. The box is not
        // editable, so a text outside the list changes nothing and the box stays on its first
        // entry.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString().trimmed());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    QStringList texts_;
};

// Stacks a DatasetModel, the locking proxy and the view. The proxy keeps row and column numbers,
// so `locked` can test positions in `fields` and the row numbers of the dataset directly. All
// helper objects belong to the grid; the dataset is only referenced and has to outlive it.
QTableView *datasetGrid(QWidget *parent, Dataset *ds, const QStringList &fields, const char *name, const QString &caption,
                        std::function<bool(const QModelIndex &)> locked)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setAccessibleName(caption);
    auto *model = new DatasetModel(ds, grid);
    model->setColumns(fields);
    auto *proxy = new LockedColumns(std::move(locked), grid);
    proxy->setSourceModel(model);
    grid->setModel(proxy);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Row height follows the font: a font 16 pixels high gives rows of 24 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    // Connected after setModel(), because setting a model gives the view a new selection model and
    // a connection to the former one would be lost. This link runs from grid to dataset only; code
    // that moves the dataset must select the grid row itself, as addDepartment() does.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid, [ds](const QModelIndex &cur) {
        // The comparison skips a move to the row where the dataset already stands, for example
        // when addDepartment() has appended row 5 and then selects row 5 in the grid.
        if (cur.isValid() && ds->recNo() != cur.row())
            ds->moveTo(cur.row());
    });
    return grid;
}

// A radio group bound to a text field: the chosen caption is the field's value.
void bindRadios(Dataset *ds, const QString &field, const QList<QRadioButton *> &radios, QObject *owner)
{
    auto show = [ds, field, radios] {
        const QString v = ds->str(field);
        for (QRadioButton *r : radios) {
            // Showing a value must not count as an edit, so the radio being set is kept from
            // sending toggled while the loop runs.
            const QSignalBlocker block(r);
            r->setChecked(r->text() == v);
        }
    };
    for (QRadioButton *r : radios)
        QObject::connect(r, &QRadioButton::toggled, owner, [ds, field, r](bool on) {
            // Checking one radio makes Qt uncheck its neighbour, whose signal is not blocked;
            // testing `on` ignores that one. The last comparison keeps an unchanged value from
            // being written and marking the row as edited.
            if (on && ds->isOpen() && !ds->isEmpty() && ds->str(field) != r->text())
                ds->setValue(field, r->text());
        });
    QObject::connect(ds, &Dataset::rowsReset, owner, show);
    QObject::connect(ds, &Dataset::currentChanged, owner, show);
    // The dataset may already be open by now, with its rowsReset signal long past, so the first
    // display is made by hand.
    show();
}

// The dialog of a new person (number, name, password) or of a new password.
class PersonDialog : public QDialog {
public:
    // idEdit and nameEdit stay null in the password form, which has no such rows. Callers may read
    // them only when the dialog was made for a new person.
    QLineEdit *idEdit = nullptr, *nameEdit = nullptr, *passwordEdit = nullptr, *confirmEdit = nullptr;
    PersonDialog(bool newPerson, const QString &who, QWidget *parent) : QDialog(parent)
    {
        setWindowTitle(newPerson ? QStringLiteral("添加人员") : QStringLiteral("设置初始密码"));
        auto *lay = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        // `edit` is a reference to the member pointer, so the call both creates the field and
        // stores it in the dialog for the caller to read.
        auto add = [&](const QString &caption, QLineEdit *&edit, bool secret, int max) {
            edit = new QLineEdit(this);
            edit->setAccessibleName(caption);
            edit->setMaxLength(max);
            if (secret)
                edit->setEchoMode(QLineEdit::Password);
            form->addRow(caption, edit);
        };
        if (newPerson) {
            // The limit of 10 characters for number and name is the same one that addPerson()
            // checks; change them together.
            add(QStringLiteral("编号"), idEdit, false, 10);
            add(QStringLiteral("姓名"), nameEdit, false, 10);
        } else {
            form->addRow(new QLabel(QStringLiteral("为 %1 设置新的初始密码：").arg(who), this));
        }
        add(QStringLiteral("初始密码"), passwordEdit, true, 64);
        add(QStringLiteral("确认密码"), confirmEdit, true, 64);
        lay->addLayout(form);
        auto *note = new QLabel(QStringLiteral("初始密码保存后不再显示；该人员第一次登录时必须改为自己的密码。"), this);
        note->setWordWrap(true);
        lay->addWidget(note);
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
        box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        // OK closes the dialog without checking anything. The checks are made by
        // runPersonDialog(), which opens the same dialog again after a refusal.
        connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
        lay->addWidget(box);
    }
};

} // namespace

// The order matters: datasets are created and opened first, then the pages that bind to them are
// built, and a load error is shown last. When opening fails the window is still built, so the
// methods below test isOpen() before they rely on rows.
TfrmUser::TfrmUser(const Db &connection, QWidget *parent) : forms::RecordDialog(connection, parent)
{
    setObjectName(QStringLiteral("TfrmUser"));
    setWindowTitle(QStringLiteral("用户管理"));
    // Closing writes what is pending; only a failed write asks to try again, drop or stay.
    setCloseMode(CloseMode::Save, kTitle, QStringLiteral("用户管理中的修改未能保存。是否再次保存？"));

    // Created before the persons, whose department name is a lookup into this dataset by
    // depart_id. Batch mode holds edits back until the window saves.
    departs = new Dataset(db(), QStringLiteral("adodtstDepart"), this);
    departs->setSql(QStringLiteral("select * from depart order by depart_id"));
    departs->setBatch(true);
    departs->setFieldCaption(QStringLiteral("depart_id"), QStringLiteral("部门编号"));
    departs->setFieldCaption(QStringLiteral("depart"), QStringLiteral("部门名称"));

    persons = new Dataset(db(), QStringLiteral("adodtstPerson"), this);
    persons->setSql(QStringLiteral("select * from person order by person_id"));
    persons->setBatch(true);
    persons->addLookupField(QStringLiteral("depart"), QStringLiteral("depart_id"), departs, QStringLiteral("depart_id"), QStringLiteral("depart"));
    // Lets the person fields ask by number whether an initial password is waiting. That state is
    // kept in pendingHashes_, outside the dataset, so refreshCalculated() has to follow when an
    // entry is added.
    installPersonFields(*persons, [this](const QString &id) { return pendingHashes_.count(id) > 0; });

    settings = users::settingsRow(db(), this);

    numbering = new Dataset(db(), QStringLiteral("adodtstBianma"), this);
    numbering->setSql(QStringLiteral("select * from bianma order by item"));
    numbering->setBatch(true);
    for (const auto &[f, c] : {std::pair{"item", "项目"}, {"part1", "第一部份"}, {"part2", "第二部份"}, {"part3", "第三部份"}})
        numbering->setFieldCaption(QString::fromUtf8(f), QString::fromUtf8(c));

    permits = RightsTree::rowsOf(RightsTree::Kind::Permit, db(), persons, true, this);
    references = RightsTree::rowsOf(RightsTree::Kind::Reference, db(), persons, true, this);

    DbError err;
    // Departments open before persons so that the lookup has rows to find. The loop stops at the
    // first failure, which keeps that error in `err` and leaves the remaining datasets closed.
    for (Dataset *d : {departs, persons, settings, numbering, permits, references})
        if (!d->open(&err))
            break;
    // Rows below this count are treated as stored and the rows after them as added in this window.
    // With 5 stored departments, rows 0 to 4 have a locked number, while a new row 5 accepts one.
    storedDepartRows_ = departs->isOpen() ? departs->recordCount() : 0;

    auto *lay = new QVBoxLayout(this);
    // Must exist before buildAdjustPage(), which connects to its currentChanged signal.
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto *p1 = new QWidget(pages), *p2 = new QWidget(pages), *p3 = new QWidget(pages);
    pages->addTab(p1, QStringLiteral("部门及选项"));
    pages->addTab(p2, QStringLiteral("人员"));
    pages->addTab(p3, QStringLiteral("业务调整"));
    lay->addWidget(pages, 1);
    buildDepartmentsPage(p1);
    buildPersonsPage(p2);
    buildAdjustPage(p3);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    saveButton = button(QStringLiteral("保存"), nullptr, this);
    closeButton = button(QStringLiteral("关闭"), "CloseButton", this);
    bottom->addWidget(saveButton);
    bottom->addWidget(closeButton);
    lay->addLayout(bottom);
    // The confirmation appears only when save() reports success.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (save())
            showMessage(this, kTitle, QStringLiteral("保存完毕。"));
    });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    resize(1000, 700);
    // Held back until the layout is complete, so that the message appears over a finished window
    // object. It shows the first failure only, as the loop above stopped there.
    if (err.isSet())
        showMessage(this, kTitle, err.message + QLatin1Char('\n') + err.cause);
}

// Defined here because settingsBinder_ owns a FieldBinder, and deleting that needs the complete
// type, which this source includes.
TfrmUser::~TfrmUser() = default;

// ---- 部门及选项 ------------------------------------------------------------------------

void TfrmUser::buildDepartmentsPage(QWidget *page)
{
    auto *lay = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    auto *departCaption = new QLabel(QStringLiteral("部门"), page);
    // The lock on column 0 reads storedDepartRows_ at each request, so a number typed for a new
    // department becomes fixed once afterSave() has raised the count.
    departGrid = datasetGrid(page, departs, {QStringLiteral("depart_id"), QStringLiteral("depart")}, "dxDBGrid2", QStringLiteral("部门"),
                             [this](const QModelIndex &i) { return i.column() == 0 && i.row() < storedDepartRows_; });
    departCaption->setBuddy(departGrid);
    left->addWidget(departCaption);
    left->addWidget(departGrid, 2);
    auto *departButtons = new QHBoxLayout;
    addDepartButton = button(QStringLiteral("添加部门"), nullptr, page);
    deleteDepartButton = button(QStringLiteral("删除部门"), nullptr, page);
    departButtons->addWidget(addDepartButton);
    departButtons->addWidget(deleteDepartButton);
    departButtons->addStretch(1);
    left->addLayout(departButtons);
    connect(addDepartButton, &QPushButton::clicked, this, &TfrmUser::addDepartment);
    connect(deleteDepartButton, &QPushButton::clicked, this, &TfrmUser::deleteDepartment);

    auto *rules = new QGroupBox(QStringLiteral("编码规则"), page);
    auto *rl = new QVBoxLayout(rules);
    auto *useRules = new QCheckBox(QStringLiteral("使用编码规则"), rules);
    useRules->setObjectName(QStringLiteral("chkBianma"));
    rl->addWidget(useRules);
    // Columns 0 (item) and 3 (part3) are locked; part1 is typed freely and part2 is picked from
    // the delegate's list. The column numbers here and in the delegate call follow the order of
    // the field list.
    numberingGrid = datasetGrid(rules, numbering, {QStringLiteral("item"), QStringLiteral("part1"), QStringLiteral("part2"), QStringLiteral("part3")}, "dxDBGrid3", QStringLiteral("编码规则"),
                                [](const QModelIndex &i) { return i.column() == 0 || i.column() == 3; });
    numberingGrid->setItemDelegateForColumn(2, new TextChoice({QStringLiteral("年月日"), QStringLiteral("年月"), QStringLiteral("年"), QStringLiteral("业务员")}, numberingGrid));
    numberingGrid->verticalHeader()->hide();
    numberingGrid->setColumnWidth(0, 124);
    numberingGrid->setColumnWidth(1, 64);
    numberingGrid->setColumnWidth(2, 60);
    rl->addWidget(numberingGrid);
    left->addWidget(rules, 3);
    lay->addLayout(left, 2);
    lay->addWidget(buildOptions(page), 3);
    // Bound last because buildOptions() creates settingsBinder_. The box belongs to the numbering
    // group but edits the settings row, like the options beside it.
    settingsBinder_->bind(useRules, QStringLiteral("bianma"));
}

// Lays out the options in a grid four columns wide, with `row` as the next free line. Each field
// name passed to the helpers serves as the settings column and as the object name of the control,
// so renaming one changes the binding too.
QWidget *TfrmUser::buildOptions(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("选项"), parent);
    box->setObjectName(QStringLiteral("GroupBox1"));
    // Has to come before the helpers run, since each of them binds through it.
    settingsBinder_ = std::make_unique<FieldBinder>(settings);
    auto *grid = new QGridLayout(box);
    int row = 0;
    // A check box takes a full line and moves `row` on by itself, unlike labelled().
    auto check = [&](const char *caption, const char *field) {
        auto *c = new QCheckBox(QString::fromUtf8(caption), box);
        c->setObjectName(QString::fromLatin1(field));
        settingsBinder_->bind(c, QString::fromUtf8(field));
        grid->addWidget(c, row++, 0, 1, 4);
        return c;
    };
    // Places a caption at `col` and its control at `col + 1` without advancing `row`, so two pairs
    // can share a line; the caller moves on. The six check boxes fill rows 0 to 5, then both day
    // counts stand in row 6, at columns 0 to 1 and 2 to 3.
    auto labelled = [&](const char *caption, QWidget *w, const char *field, int col = 0) {
        auto *l = new QLabel(QString::fromUtf8(caption), box);
        l->setBuddy(w);
        w->setAccessibleName(QString::fromUtf8(caption));
        w->setObjectName(QString::fromLatin1(field));
        settingsBinder_->bind(w, QString::fromUtf8(field));
        grid->addWidget(l, row, col);
        grid->addWidget(w, row, col + 1);
    };
    auto spin = [&](int max) {
        auto *s = new QSpinBox(box);
        s->setRange(0, max);
        return s;
    };
    auto dspin = [&](double max, int decimals) {
        auto *s = new QDoubleSpinBox(box);
        s->setRange(0, max);
        s->setDecimals(decimals);
        return s;
    };
    check("购货合同上显示相应出口价格", "showckprice");
    check("出口合同上显示相应的采购价格", "showghprice");
    check("报价单上显示相应的采购价格", "showghprice1");
    check("报价单自动跟踪给客户的最新报价", "zdbj1");
    check("出口合同自动跟踪给客户的最新报价", "zdbj2");
    check("商品资料主界面列表显示图片", "showpicture");
    labelled("迟交天数", spin(9999), "jdyq");
    labelled("逾期天数", spin(9999), "hxyq", 2);
    ++row;
    auto *gsdm = new QLineEdit(box);
    gsdm->setMaxLength(8);
    labelled("外管局编号", gsdm, "gsdm");
    ++row;
    {
        auto *before = new QLabel(QStringLiteral("系统启动时自动显示前"), box);
        auto *days = spin(36500);
        // Bound by hand because the sentence runs on both sides of the number. The accessible name
        // joins the two halves, which a buddy label alone would not give.
        days->setObjectName(QStringLiteral("mrts"));
        days->setAccessibleName(QStringLiteral("系统启动时自动显示前几天的资料"));
        before->setBuddy(days);
        settingsBinder_->bind(days, QStringLiteral("mrts"));
        grid->addWidget(before, row, 0);
        grid->addWidget(days, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("天的资料"), box), row++, 2);
    }
    {
        auto *costBox = new QGroupBox(QStringLiteral("合同成本控制方式"), box);
        auto *cl = new QGridLayout(costBox);
        // Both radios have costBox as parent, and Qt makes radios with the same parent exclusive.
        // The other pair further down has its own group box, so the two choices do not clear each
        // other.
        auto *perCost = new QRadioButton(QStringLiteral("每美元成本"), costBox);
        auto *perProfit = new QRadioButton(QStringLiteral("每美元赢利"), costBox);
        auto *cost = dspin(1e6, 4), *profit = dspin(1e6, 4);
        cost->setObjectName(QStringLiteral("cost"));
        profit->setObjectName(QStringLiteral("yingli"));
        cost->setAccessibleName(QStringLiteral("每美元成本"));
        profit->setAccessibleName(QStringLiteral("每美元赢利"));
        settingsBinder_->bind(cost, QStringLiteral("cost"));
        settingsBinder_->bind(profit, QStringLiteral("yingli"));
        cl->addWidget(perCost, 0, 0);
        cl->addWidget(cost, 0, 1);
        cl->addWidget(perProfit, 1, 0);
        cl->addWidget(profit, 1, 1);
        auto *forecast = new QCheckBox(QStringLiteral("按预测数据"), costBox);
        forecast->setObjectName(QStringLiteral("yc"));
        settingsBinder_->bind(forecast, QStringLiteral("yc"));
        cl->addWidget(forecast, 2, 0, 1, 2);
        // The radios store their caption in costmethod, while the two amounts beside them are
        // separate fields. Both amounts stay editable whichever method is chosen.
        bindRadios(settings, QStringLiteral("costmethod"), {perCost, perProfit}, this);
        grid->addWidget(costBox, row++, 0, 1, 4);
    }
    labelled("默认增值税率%", dspin(100, 2), "addtax");
    labelled("默认退税率", dspin(100, 2), "taxrate", 2);
    ++row;
    labelled("默认管理费率%", dspin(100, 2), "feerate");
    ++row;
    {
        auto *caption = new QLabel(QStringLiteral("图片调整大小"), box);
        caption->setToolTip(QStringLiteral("导入图片时按此大小调整，如果原图大于此处设定的数据"));
        auto *w = spin(10000), *h = spin(10000);
        w->setObjectName(QStringLiteral("picw"));
        h->setObjectName(QStringLiteral("pich"));
        w->setToolTip(QStringLiteral("图片宽"));
        h->setToolTip(QStringLiteral("图片高"));
        w->setAccessibleName(QStringLiteral("图片宽"));
        h->setAccessibleName(QStringLiteral("图片高"));
        caption->setBuddy(w);
        settingsBinder_->bind(w, QStringLiteral("picw"));
        settingsBinder_->bind(h, QStringLiteral("pich"));
        // Width and height share one nested layout, so the whole size, units included, fits in
        // columns 1 to 3 of a single line.
        auto *line = new QHBoxLayout;
        line->addWidget(w);
        line->addWidget(new QLabel(QStringLiteral("X"), box));
        line->addWidget(h);
        line->addWidget(new QLabel(QStringLiteral("像素"), box));
        line->addStretch(1);
        grid->addWidget(caption, row, 0);
        grid->addLayout(line, row++, 1, 1, 3);
    }
    check("购货合同从出口合同导入时默认单价为出口合同预计采购单价", "yjcgdj");
    check("报价单、合同、单证输入商品明细时使用输入窗口", "comedit");
    check("出口合同导入单证时，若报关单价为空默认为结汇单价", "ckdj");
    check("订单汇总取购货合同数据", "showgh");
    {
        auto *dates = new QComboBox(box);
        dates->addItems({QStringLiteral("发票日期"), QStringLiteral("装船日期")});
        labelled("出货统计按", dates, "datechoice");
        // labelled() left `row` unchanged, so the hint lands beside the combo box, and only then
        // does the line advance.
        grid->addWidget(new QLabel(QStringLiteral("提示:如果选装船日期，每票单证\n的装船日期不能为空"), box), row++, 2, 1, 2);
    }
    {
        auto *balance = new QGroupBox(QStringLiteral("业务跟单应收余额和应付余额计算"), box);
        auto *bl = new QHBoxLayout(balance);
        auto *byShipment = new QRadioButton(QStringLiteral("按出货金额"), balance);
        auto *byContract = new QRadioButton(QStringLiteral("按合同金额"), balance);
        bl->addWidget(byShipment);
        bl->addWidget(byContract);
        bl->addStretch(1);
        bindRadios(settings, QStringLiteral("chyue"), {byShipment, byContract}, this);
        grid->addWidget(balance, row++, 0, 1, 4);
    }
    // `row` now names the first unused line; giving it the stretch sends spare height below the
    // options instead of between them.
    grid->setRowStretch(row, 1);
    return box;
}

void TfrmUser::addDepartment()
{
    departs->append();
    // The grid does not follow the dataset, so the appended row is selected here, on its number
    // column, which is open for typing in a new row.
    departGrid->setCurrentIndex(departGrid->model()->index(departs->recNo(), 0));
    departGrid->setFocus();
}

void TfrmUser::deleteDepartment()
{
    if (!departs->isOpen() || departs->isEmpty())
        return;
    if (!askYesNo(this, kTitle, QStringLiteral("删除吗？")))
        return;
    const int row = departs->recNo();
    // Removing a stored row moves those behind it up, so the count shrinks with it. With 5 stored
    // and 2 added rows, deleting row 2 leaves rows 0 to 3 as stored; deleting the added row 5
    // leaves the count at 5.
    if (row < storedDepartRows_)
        --storedDepartRows_;
    DbError err;
    if (!departs->remove(&err) && err.isSet())
        showMessage(this, kTitle, err.message);
}

// ---- 人员 ---------------------------------------------------------------------------------

void TfrmUser::buildPersonsPage(QWidget *page)
{
    // Sets the person grid above the rights trees. The trees work on the permits and references
    // datasets, which were created with the persons dataset in the constructor.
    auto *lay = new QVBoxLayout(page);
    auto *split = new QSplitter(Qt::Vertical, page);
    PersonGridOptions opt;
    opt.columns = personColumns();
    opt.hiddenFields = QStringList{QStringLiteral("cptj"), QStringLiteral("custtj"), QStringLiteral("suptj")};
    opt.departs = departs;
    personGrid = makePersonGrid(split, persons, opt);
    split->addWidget(personGrid);

    auto *lower = new QWidget(split);
    auto *ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    addPersonButton = button(QStringLiteral("添加人员"), nullptr, lower);
    deletePersonButton = button(QStringLiteral("删除人员"), nullptr, lower);
    passwordButton = button(QStringLiteral("设置初始密码"), "PasswordButton", lower);
    clearFailuresButton = button(QStringLiteral("清除密码错误次数"), "ClearFailuresButton", lower);
    clearFailuresButton->setToolTip(QStringLiteral("人员连续输错密码后要等待才能再登录；清除后可立即登录（保存后生效）"));
    copyButton = button(QStringLiteral("复制权限"), "CopyButton", lower);
    grantButton = button(QStringLiteral("设置操作权限"), nullptr, lower);
    revokeButton = button(QStringLiteral("删除操作权限"), nullptr, lower);
    for (QPushButton *b : {addPersonButton, deletePersonButton, passwordButton, clearFailuresButton})
        buttons->addWidget(b);
    buttons->addSpacing(24);
    rightsOwnerLabel = new QLabel(lower);
    buttons->addWidget(rightsOwnerLabel);
    buttons->addStretch(1);
    for (QPushButton *b : {grantButton, revokeButton, copyButton})
        buttons->addWidget(b);
    ll->addLayout(buttons);

    // Fills permitTree and referenceTree through the pointers passed in and returns the widget
    // that holds them.
    ll->addWidget(RightsTree::pages(lower, permits, references, false, &permitTree, &referenceTree), 1);
    split->addWidget(lower);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    lay->addWidget(split);

    connect(addPersonButton, &QPushButton::clicked, this, [this] { runPersonDialog(true); });
    connect(passwordButton, &QPushButton::clicked, this, [this] { runPersonDialog(false); });
    connect(clearFailuresButton, &QPushButton::clicked, this, &TfrmUser::clearPasswordFailures);
    connect(deletePersonButton, &QPushButton::clicked, this, &TfrmUser::deleteCurrentPerson);
    connect(grantButton, &QPushButton::clicked, this, &TfrmUser::grantRights);
    connect(revokeButton, &QPushButton::clicked, this, &TfrmUser::revokeRights);
    connect(copyButton, &QPushButton::clicked, this, &TfrmUser::copyRights);
    // Both signals are needed: currentChanged covers moving between persons, rowsReset covers a
    // reload. The direct call below sets the caption for the person shown at the start.
    connect(persons, &Dataset::currentChanged, this, &TfrmUser::personMoved);
    connect(persons, &Dataset::rowsReset, this, &TfrmUser::personMoved);
    personMoved();
}

// An empty result means that the dataset is closed or has no rows. The person commands test for it
// before they touch the current row.
QString TfrmUser::currentPersonId() const
{
    return persons->isOpen() && !persons->isEmpty() ? persons->str(QStringLiteral("person_id")) : QString();
}

void TfrmUser::personMoved()
{
    const QString name = persons->isOpen() && !persons->isEmpty() ? persons->str(QStringLiteral("name")) : QString();
    rightsOwnerLabel->setText(name + QStringLiteral("的权限"));
}

void TfrmUser::runPersonDialog(bool newPerson)
{
    if (!newPerson && currentPersonId().isEmpty())
        return;
    PersonDialog dlg(newPerson, persons->isEmpty() ? QString() : persons->str(QStringLiteral("name")), this);
    // A refusal keeps the loop going with the same dialog object, so what the user typed is still
    // there to correct. addPerson() and setInitialPassword() work on the window's pending state
    // and have already shown the reason when they return false.
    while (dlg.exec() == QDialog::Accepted) {
        const bool ok = newPerson ? addPerson(dlg.idEdit->text(), dlg.nameEdit->text(), dlg.passwordEdit->text(),
                                              dlg.confirmEdit->text())
                                  : setInitialPassword(dlg.passwordEdit->text(), dlg.confirmEdit->text());
        if (ok)
            return;
    }
}

// Appends a person only after the texts and the password have passed, so a refusal leaves no
// half-filled row behind. The password goes to pendingHashes_ and reaches the database with the
// next save.
bool TfrmUser::addPerson(const QString &idText, const QString &nameText, const QString &password, const QString &confirm)
{
    const QString id = idText.trimmed(), name = nameText.trimmed();
    QString refusal;
    // The number is looked for in three places: the dataset, which also holds persons added but
    // not saved; the table, which may have changed since loading; and the persons deleted here. A
    // deleted number stays taken until the save, because its deletion, rights included, is still
    // to be carried out under that number.
    if (id.isEmpty())
        refusal = QStringLiteral("请输入人员编号。");
    else if (name.isEmpty())
        refusal = QStringLiteral("请输入姓名。");
    else if (id.size() > 10 || name.size() > 10)
        refusal = QStringLiteral("编号和姓名都不能超过10个字。");
    else if (persons->lookup(QStringLiteral("person_id"), id, QStringLiteral("person_id")).isValid()
             || db().scalar(QStringLiteral("SELECT count(*) FROM person WHERE person_id = :id"), {{QStringLiteral("id"), id}}).toInt() > 0
             || deletedPersonIds_.contains(id, Qt::CaseInsensitive))
        refusal = QStringLiteral("人员编号 %1 已经存在。").arg(id);
    else if (persons->lookup(QStringLiteral("name"), name, QStringLiteral("name")).isValid())
        refusal = QStringLiteral("姓名 %1 已经存在。").arg(name);
    if (!refusal.isEmpty()) {
        showMessage(this, kTitle, refusal);
        return false;
    }
    // initialHash() has already told the user why when it returns an empty text.
    const QString hash = initialHash(password, confirm);
    if (hash.isEmpty())
        return false;
    persons->append();
    persons->setValue(QStringLiteral("person_id"), id);
    persons->setValue(QStringLiteral("name"), name);
    // A new person: no approval, review or dashboard rights; purchase, sales, profit,
    // settled amounts and code maintenance shown; 寄样管理 approval and the catalogue
    // updates left unset.
    for (const char *f : {"sp", "bjsp", "xjsp", "ghsp", "jksp", "xssp", "wtsp", "fksp", "dzsp", "cksh", "ghsh", "jksh",
                          "xssh", "wtsh", "dztj", "yxtj", "cptj", "ywtj", "custtj", "suptj", "mrtj", "cpcjtj"})
        persons->setValue(QString::fromUtf8(f), false);
    for (const char *f : {"xiaoshou", "caigou", "yingkui", "bCode", "showjhamt"})
        persons->setValue(QString::fromUtf8(f), true);
    DbError err;
    persons->post(&err);
    // Keyed by the trimmed number, the same value as in person_id. The map is not part of the
    // dataset, so the calculated fields must be told to look again.
    pendingHashes_[id] = hash;
    persons->refreshCalculated();
    return true;
}

// Returns the hash to keep, or an empty text when the password was refused or could not be hashed;
// either way the message has been shown, so callers just stop.
QString TfrmUser::initialHash(const QString &password, const QString &confirm)
{
    const QString refusal = users::initialPasswordRefusal(password, confirm);
    if (!refusal.isEmpty()) {
        showMessage(this, kTitle, refusal);
        return {};
    }
    // Blanks at both ends are dropped before hashing: " ab12 " gives the hash of "ab12".
    const QString hash = password::hash(password.trimmed());
    if (hash.isEmpty())
        showMessage(this, kTitle, QStringLiteral("无法生成密码摘要（内存不足）。"));
    return hash;
}

bool TfrmUser::setInitialPassword(const QString &password, const QString &confirm)
{
    const QString id = currentPersonId();
    if (id.isEmpty())
        return false;
    const QString hash = initialHash(password, confirm);
    if (hash.isEmpty())
        return false;
    // Setting a password again before saving replaces the waiting one. The person row itself is
    // not edited, which is why hasPendingChanges() looks at this map as well.
    pendingHashes_[id] = hash;
    persons->refreshCalculated();
    return true;
}

// Edits the current person row only; the reset takes effect with the next save. Returns false when
// there is no person, nothing to clear, or posting fails.
bool TfrmUser::clearPasswordFailures()
{
    if (currentPersonId().isEmpty())
        return false;
    if (persons->value(QStringLiteral("pwfails")).toInt() == 0) {
        showMessage(this, kTitle, QStringLiteral("%1没有输错密码的记录。").arg(persons->str(QStringLiteral("name"))));
        return false;
    }
    // The two fields are reset together: the count goes to zero and pwfailed to null.
    persons->setValue(QStringLiteral("pwfails"), 0);
    persons->setValue(QStringLiteral("pwfailed"), QVariant());
    DbError err;
    if (!persons->post(&err)) {
        showMessage(this, kTitle, err.message);
        return false;
    }
    return true;
}

bool TfrmUser::deleteCurrentPerson()
{
    const QString id = currentPersonId();
    if (id.isEmpty())
        return false;
    // Tries the deletion on a copy of the states first: the person is marked as deleted there and
    // the administrator rule is asked before the user is. Persons already deleted in this window
    // count too, so administrators cannot be removed one after another until none is left.
    std::vector<users::PersonState> states = users::personStates(db(), *persons, deletedPersonIds_);
    for (users::PersonState &p : states)
        if (p.id.compare(id, Qt::CaseInsensitive) == 0)
            p.deleted = true;
    const QString refusal = users::administratorRefusal(states);
    if (!refusal.isEmpty()) {
        showMessage(this, kTitle, refusal);
        return false;
    }
    if (!askYesNo(this, kTitle, QStringLiteral("删除吗？")))
        return false;
    // Asked before the row is removed. A person added in this window and not yet saved has no row
    // in the table, so the number is not recorded and becomes free again.
    const bool stored = db().scalar(QStringLiteral("SELECT count(*) FROM person WHERE person_id = :id"), {{QStringLiteral("id"), id}}).toInt() > 0;
    DbError err;
    if (!persons->remove(&err)) {
        showMessage(this, kTitle, err.message);
        return false;
    }
    if (stored)
        deletedPersonIds_ << id;
    // Without this, the save would still carry a password for a person who is gone. `id` was
    // copied at the start because the current row is another one after the removal.
    pendingHashes_.erase(id);
    return true;
}

// True means the command may go on. The rights commands write directly to the database and then
// reload both rights datasets, so edits still held in the window have to be saved or dropped
// first.
bool TfrmUser::settlePending(const QString &what)
{
    return settleChanges(QStringLiteral("%1之前，须先保存或放弃尚未保存的修改。是否保存？").arg(what));
}

// Gives up the edits together with the state kept outside the datasets; a leftover hash or deleted
// number would otherwise go into the next save.
void TfrmUser::dropChanges()
{
    users::cancelEdits(data());
    pendingHashes_.clear();
    deletedPersonIds_.clear();
    // With the added rows gone and the deleted ones back, the rows left are the stored ones.
    storedDepartRows_ = departs->recordCount();
}

// Tests for a person first, so that nobody is asked to save for a command that cannot run.
void TfrmUser::grantRights()
{
    if (currentPersonId().isEmpty() || !settlePending(QStringLiteral("设置操作权限")))
        return;
    // Read again because settling may reload the persons or drop a row, and the current person may
    // no longer be the one from before.
    const QString id = currentPersonId();
    DbError err;
    // A person who already has rights keeps them and gets a notice. Only Granted leaves the switch
    // and reloads the trees, as the other two results leave the stored rows as they were.
    switch (users::grantDefaultRights(db(), id, &err)) {
    case users::GrantResult::AlreadyHad:
        showMessage(this, kTitle, users::alreadyHasRightsText());
        return;
    case users::GrantResult::Failed:
        showMessage(this, kTitle, QStringLiteral("设置操作权限未完成：") + err.message + QLatin1Char('\n') + err.cause);
        return;
    case users::GrantResult::Granted:
        break;
    }
    permits->requery();
    references->requery();
}

void TfrmUser::revokeRights()
{
    if (currentPersonId().isEmpty() || !settlePending(QStringLiteral("删除操作权限")))
        return;
    const QString id = currentPersonId();
    // Asked after settling, so the name in the question is that of the person whose number is
    // passed on.
    if (!askYesNo(this, kTitle, QStringLiteral("删除 %1 的全部操作权限吗？").arg(persons->str(QStringLiteral("name")))))
        return;
    DbError err;
    if (!users::deleteRights(db(), id, &err))
        showMessage(this, kTitle, QStringLiteral("删除操作权限未完成：") + err.message + QLatin1Char('\n') + err.cause);
    // Reloads after a failure too, so the trees show the rows as stored whichever way it ended.
    permits->requery();
    references->requery();
}

// Needs no current person, because the dialog gets none passed to it. Its result is ignored and
// both datasets are reloaded after a cancel as well.
void TfrmUser::copyRights()
{
    if (!settlePending(QStringLiteral("复制权限")))
        return;
    TfrmCopyPermit dlg(db(), this);
    dlg.exec();
    permits->requery();
    references->requery();
}

// ---- 业务调整 -------------------------------------------------------------------------------

void TfrmUser::buildAdjustPage(QWidget *page)
{
    auto *lay = new QVBoxLayout(page);
    auto *kinds = new QGroupBox(QStringLiteral("调整的资料"), page);
    auto *kl = new QGridLayout(kinds);
    kindChoice = new QButtonGroup(this);
    int i = 0;
    for (const users::KindInfo &k : users::recordKinds()) {
        auto *r = new QRadioButton(k.caption, kinds);
        // The button id is the enum value, so checkedId() converts straight back to a RecordKind
        // without a lookup table.
        kindChoice->addButton(r, int(k.kind));
        kl->addWidget(r, i / 6, i % 6);
        ++i;
    }
    lay->addWidget(kinds);

    auto *rows = new QGridLayout;
    auto combo = [page](const QString &caption) {
        auto *c = new QComboBox(page);
        c->setAccessibleName(caption);
        c->setMinimumContentsLength(10);
        return c;
    };
    moveSalesmanBox = new QCheckBox(QStringLiteral("调整业务员"), page);
    oldSalesmanBox = combo(QStringLiteral("原业务员"));
    newSalesmanBox = combo(QStringLiteral("现业务员"));
    newDepartLabel = new QLabel(page);
    newDepartLabel->setObjectName(QStringLiteral("DepartLabel"));
    moveApproverBox = new QCheckBox(QStringLiteral("调整审批人"), page);
    oldApproverBox = combo(QStringLiteral("原审批人"));
    newApproverBox = combo(QStringLiteral("现审批人"));
    auto label = [page](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, page);
        l->setBuddy(buddy);
        return l;
    };
    rows->addWidget(moveSalesmanBox, 0, 0);
    rows->addWidget(label(QStringLiteral("原业务员"), oldSalesmanBox), 0, 1);
    rows->addWidget(oldSalesmanBox, 0, 2);
    rows->addWidget(label(QStringLiteral("现业务员"), newSalesmanBox), 0, 3);
    rows->addWidget(newSalesmanBox, 0, 4);
    rows->addWidget(newDepartLabel, 0, 5);
    rows->addWidget(moveApproverBox, 1, 0);
    auto *oldApproverLabel = label(QStringLiteral("原审批人"), oldApproverBox);
    auto *newApproverLabel = label(QStringLiteral("现审批人"), newApproverBox);
    rows->addWidget(oldApproverLabel, 1, 1);
    rows->addWidget(oldApproverBox, 1, 2);
    rows->addWidget(newApproverLabel, 1, 3);
    rows->addWidget(newApproverBox, 1, 4);
    rows->setColumnStretch(6, 1);
    lay->addLayout(rows);
    auto *note = new QLabel(QStringLiteral("原业务员和原审批人从该类资料中已有的名字里选择；业务员调整时，资料的部门随之改为现业务员的部门。"), page);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto *bl = new QHBoxLayout;
    adjustButton = button(QStringLiteral("调整"), nullptr, page);
    bl->addWidget(adjustButton);
    bl->addStretch(1);
    lay->addLayout(bl);
    lay->addStretch(1);

    // idClicked comes from the user's clicks only. Checking a button in code does not send it, so
    // chooseKind() can check the button without being called again.
    connect(kindChoice, &QButtonGroup::idClicked, this, [this](int id) { chooseKind(users::RecordKind(id)); });
    connect(newSalesmanBox, &QComboBox::currentIndexChanged, this, &TfrmUser::showNewDepart);
    connect(adjustButton, &QPushButton::clicked, this, &TfrmUser::adjust);
    // Row 2 shows for the kinds that are approved.
    connect(kindChoice, &QButtonGroup::idToggled, this,
            [=, this](int, bool) {
                const bool approved = !users::kindInfo(users::RecordKind(kindChoice->checkedId())).approverColumn.isEmpty();
                for (QWidget *w : std::initializer_list<QWidget *>{moveApproverBox, oldApproverBox, newApproverBox,
                                                                   oldApproverLabel, newApproverLabel})
                    w->setVisible(approved);
            });
    // The persons may have been changed and saved on another page since, so the choices are read
    // again each time this page comes to the front.
    connect(pages, &QTabWidget::currentChanged, this, [this, page](int) {
        if (pages->currentWidget() == page)
            refreshNames();
    });
    // Done after the connections so that the toggle also sets the visibility of the approver row.
    // refreshNames() then needs this choice to know whose old names to read.
    kindChoice->button(int(users::RecordKind::ExportContract))->setChecked(true);
    refreshNames();
}

void TfrmUser::refreshNames()
{
    // The persons as stored: records name persons who have been saved.
    for (QComboBox *box : {newSalesmanBox, newApproverBox}) {
        // The chosen name survives the refill when it still exists. findText() gives -1 for a name
        // that is gone, which leaves the box without a choice, the same as when it was empty
        // before.
        const QString keep = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        if (auto q = db().exec(QStringLiteral("SELECT name, person_id FROM person ORDER BY person_id")))
            while (q->next())
                box->addItem(q->value(0).toString().trimmed(), q->value(1));
        box->setCurrentIndex(keep.isEmpty() ? -1 : box->findText(keep));
    }
    // The refill above ran with the signals of the boxes blocked, so the department label has to
    // be brought up to date by hand afterwards.
    refreshOldNames();
    showNewDepart();
}

void TfrmUser::refreshOldNames()
{
    const auto kind = users::RecordKind(kindChoice->checkedId());
    oldSalesmanBox->clear();
    oldSalesmanBox->addItems(users::storedNames(db(), kind, users::NameColumn::Salesman));
    // Filling an empty combo box selects its first entry. Clearing that makes the user pick a
    // name, and adjust() refuses a ticked part whose name is empty.
    oldSalesmanBox->setCurrentIndex(-1);
    oldApproverBox->clear();
    oldApproverBox->addItems(users::storedNames(db(), kind, users::NameColumn::Approver));
    oldApproverBox->setCurrentIndex(-1);
}

// Looks the department up in the database rather than in the edited dataset, in line with the
// names offered. A person without a department gives a null value and so an empty label.
void TfrmUser::showNewDepart()
{
    const QString name = newSalesmanBox->currentText();
    newDepartLabel->setText(name.isEmpty() ? QString()
        : db().scalar(QStringLiteral("SELECT d.depart FROM person p LEFT JOIN depart d ON d.depart_id = p.depart_id WHERE p.name = :n"),
                     {{QStringLiteral("n"), name}}).toString().trimmed());
}

void TfrmUser::chooseKind(users::RecordKind kind)
{
    // After a click the button is already checked and this changes nothing; it matters when the
    // kind is set from code. An id without a button is passed over.
    if (QAbstractButton *b = kindChoice->button(int(kind)))
        b->setChecked(true);
    refreshOldNames();
}

// Collects the ticked parts, checks their names, asks about each part and then runs them together.
// The change goes to the stored records at once and does not wait for the save button.
void TfrmUser::adjust()
{
    users::Reassignment r;
    r.kind = users::RecordKind(kindChoice->checkedId());
    const bool approved = !users::kindInfo(r.kind).approverColumn.isEmpty();
    const bool salesman = moveSalesmanBox->isChecked();
    // A kind without approval leaves the approver row out, ticked or not (it is only hidden).
    const bool approver = approved && moveApproverBox->isChecked();
    if (!salesman && !moveApproverBox->isChecked()) {
        showMessage(this, kTitle, QStringLiteral("请选择调整的内容。"));
        return;
    }
    // Both names of a part that is ticked must be chosen.
    auto names = [this](bool ticked, QComboBox *oldBox, QComboBox *newBox, QString &oldName, QString &newName,
                        const QString &refusal) {
        if (!ticked)
            return true;
        oldName = oldBox->currentText();
        newName = newBox->currentText();
        if (!oldName.isEmpty() && !newName.isEmpty())
            return true;
        showMessage(this, kTitle, refusal);
        return false;
    };
    // The checks stop at the first failing part, so the user sees one message at a time. Nothing
    // has been asked or written at this point.
    if (!names(salesman, oldSalesmanBox, newSalesmanBox, r.oldSalesman, r.newSalesman, QStringLiteral("请先选择业务员"))
        || !names(approver, oldApproverBox, newApproverBox, r.oldApprover, r.newApprover, QStringLiteral("请先选择审批人")))
        return;
    // Each ticked part has its own question, and a No drops that part alone. If both are declined,
    // reassign() runs with no part and the closing message carries no counts.
    r.moveSalesman = salesman && askYesNo(this, kTitle, users::salesmanQuestion(r.kind, r.oldSalesman, r.newSalesman));
    r.moveApprover = approver && askYesNo(this, kTitle, users::approverQuestion(r.kind, r.oldApprover, r.newApprover));
    users::ReassignCounts counts;
    DbError err;
    QApplication::setOverrideCursor(Qt::WaitCursor); // one statement per part; many records take a while
    const bool ok = users::reassign(db(), r, &counts, &err);
    // Restored before any message box opens, because the override cursor applies to the whole
    // application and would otherwise stay over the message.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        showMessage(this, kTitle, err.message + QLatin1Char('\n') + err.cause);
        return;
    }
    showMessage(this, kTitle, users::reassignMessage(r, counts));
    if (r.moveSalesman || r.moveApprover)
        refreshOldNames(); // the old names as stored now; the choices stay when nothing moved
}

// ---- saving and closing -----------------------------------------------------------------------

users::AdminData TfrmUser::data() const
{
    // Built anew for each call, so the deleted numbers are the current ones. The dataset pointers
    // are lent; the window keeps owning them.
    users::AdminData d;
    d.departs = departs;
    d.persons = persons;
    d.settings = settings;
    d.numbering = numbering;
    d.permits = permits;
    d.references = references;
    d.deletedPersonIds = deletedPersonIds_;
    return d;
}

bool TfrmUser::hasPendingChanges() const
{
    // Waiting passwords are in no dataset and need their own test. Deleted numbers need none, as
    // they are recorded only after their row was removed from the batch dataset.
    return users::hasPendingEdits(data()) || !pendingHashes_.empty();
}

bool TfrmUser::writeChanges(QString *, DbError *err)
{
    return users::saveAdministration(db(), data(), pendingHashes_, err);
}

// Runs on a written save: what was waiting is now stored, so the lists are emptied before anything
// is read again. Keeping them would send the same passwords and deletions with the next save.
void TfrmUser::afterSave()
{
    pendingHashes_.clear();
    deletedPersonIds_.clear();
    // The added departments are stored now, so their numbers become locked as well.
    storedDepartRows_ = departs->recordCount();
    // Remembered by number because reloading loses the position, and row numbers may shift when
    // persons were added or deleted.
    const QString current = currentPersonId();
    persons->requery(); // the password states as stored
    if (!current.isEmpty())
        persons->locate(QStringLiteral("person_id"), current);
    refreshShared();
    // Persons just saved become available as new salesman or approver, and deleted ones drop out
    // of those lists.
    refreshNames();
}

void TfrmUser::refreshShared()
{
    // The program's shared lists read the saved rows again (the settings take effect at once).
    if (dtmdlDocument && dtmdlDocument->adodtstYuqi && !dtmdlDocument->adodtstYuqi->hasPendingChanges())
        dtmdlDocument->adodtstYuqi->requery();
    // The shared modules may not exist, and their datasets may be null or closed. One with edits
    // of its own is left alone, since reading it again would put those edits at risk.
    if (dtmdlBusiness)
        for (Dataset *d : {dtmdlBusiness->adodtstDepart, dtmdlBusiness->adodtstPerson, dtmdlBusiness->adodtstBianma})
            if (d && d->isOpen() && !d->hasPendingChanges())
                d->requery();
}

} // namespace kv

#include "moc_userwindow.cpp"
