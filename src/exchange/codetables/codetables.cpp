/*
 * Builds the modal window in which the code tables (currencies, countries, units, payment and
 * trade modes, HS codes, company data) are edited, and writes them back. The constructor collects
 * the datasets in d->tables, opens or refreshes them, then lays out one tab per subject and
 * connects the buttons through the maps of grids and buttons it filled on the way. Edits stay in
 * the datasets until writeChanges passes the whole list to saveCodeTables, except where a page's
 * own save button writes its table at once. Some datasets are shared with the data modules and
 * others are the window's own copies, which is why afterSave reads both kinds again.
 */
#include "exchange/codetables/codetables.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/fieldbinder.h"
#include "data/rules/hscode.h"
#include "exchange/codetables/codetableslogic.h"
#include "forms/commands.h"
#include "forms/dosmove.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "forms/linegrid.h"

#include <QPointer>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

namespace {


// Both lookups go by "module.dataset" name, and the window is written to cope with a null result:
// grids and buttons are still built, but disabled or left unconnected.
Dataset *business(const char *name) { return DataModule::find(QStringLiteral("TdtmdlBusiness.") + QLatin1String(name)); }
Dataset *document(const char *name) { return DataModule::find(QStringLiteral("TdtmdlDocument.") + QLatin1String(name)); }

// Without a live business module this is a default Db, not an error, so the window can still be
// constructed.
Db mainConnection()
{
    const DataModule *m = DataModule::live(QStringLiteral("TdtmdlBusiness"));
    return m ? m->connection() : Db();
}

QString errorText(const DbError &e)
{
    // The cause goes on a second line, and only when there is one, so that no message ends in an
    // empty line.
    return e.cause.isEmpty() ? e.message : e.message + QLatin1Char('\n') + e.cause;
}

// A column that only a new row may fill in (the price unit's Chinese name is its key).
class NewRowOnlyDelegate : public QStyledItemDelegate {
public:
    NewRowOnlyDelegate(Dataset *ds, QObject *parent) : QStyledItemDelegate(parent), ds_(ds) {}
    // Returning no editor is how a Qt delegate refuses an edit. The row must be the dataset's
    // current one and either still being inserted or added but not yet written; this relies on
    // grid rows and dataset records being numbered alike.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool newRow = ds_ && ds_->recNo() == index.row()
            && (ds_->state() == DsState::Insert || ds_->rowStatus() == RowStatus::Inserted);
        return newRow ? QStyledItemDelegate::createEditor(parent, option, index) : nullptr;
    }

private:
    // Guarded, because the delegate belongs to the view and must not touch a dataset that was
    // destroyed before it.
    QPointer<Dataset> ds_;
};

// Both strings are literals: `field` is read as Latin-1, `caption` as UTF-8, so a Chinese field
// name does not fit in here.
struct Column {
    const char *field;
    const char *caption;
};

// A grid column of a code table; the "常用" mark of currencies and countries is empty or "常用".
forms::LineColumn gridColumn(const Column &c, int width = 0)
{
    forms::LineColumn col{.field = QString::fromLatin1(c.field), .caption = QString::fromUtf8(c.caption), .width = width};
    if (col.field == QStringLiteral("cyhb") || col.field == QStringLiteral("cybz"))
        col.pickList = {QString(), QStringLiteral("常用")};
    return col;
}

} // namespace

QString codeTablesRefusedText() { return QStringLiteral("您没有操作代码维护的权限，请与管理员联系."); }

// The right is checked here and not in the window itself, so another caller of TfrmSysSetup has to
// check it too. The window lives on the stack and is gone when exec returns.
void openCodeTables(QWidget *parent)
{
    if (!hasRight(Right::bCode)) {
        showMessage(parent, QStringLiteral("提示"), codeTablesRefusedText());
        return;
    }
    TfrmSysSetup w(parent);
    w.exec();
}

// Has to run before the menu command can open the window; the command's parent becomes the parent
// of the window and of the refusal message.
void installCodeTables()
{
    registerCommand(cmd::CodeTables, [](const CommandContext &c) { openCodeTables(c.parent); });
}

// What the window keeps between its construction and its closing. The dataset pointers are plain:
// some point to children of the window, others to datasets of the data modules, and none is
// deleted through this struct.
struct TfrmSysSetup::Impl {
    Db db;                                     // the main connection: every table is written on it
    // The order counts, as closing writes in it. Entries are also reached by pointer while the
    // pages are built, so the list must not grow or shrink after it is filled.
    QList<codetables::CodeTable> tables;
    // The settlement tables of the document module have a connection of their own; the window
    // edits them through datasets of its own on the main connection, so that closing writes
    // all tables in one transaction, and reads the module's datasets again afterwards.
    QList<std::pair<Dataset *, QPointer<Dataset>>> mirrors;
    QHash<QString, forms::LineGrid *> grids;   // lower-case dataset name → grid
    QHash<QString, QPushButton *> buttons;     // lower-case dataset name + "/" + caption
    // These three are also entries of `tables`; they are kept apart because their pages or save
    // buttons treat them differently. Each may be null.
    Dataset *company = nullptr;
    Dataset *forwardRates = nullptr;
    Dataset *hs = nullptr;
    FieldBinder *companyBinder = nullptr;
    QLabel *logo = nullptr;
    QLabel *seal = nullptr;
};

TfrmSysSetup::TfrmSysSetup(QWidget *parent) : forms::RecordDialog(mainConnection(), parent), d(new Impl)
{
    setObjectName(QStringLiteral("TfrmSysSetup"));
    setWindowTitle(QStringLiteral("代码维护"));
    setCloseMode(CloseMode::Save, QStringLiteral("提示"), QStringLiteral("代码维护中的修改未能保存。是否再次保存？"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(900, 640);

    d->db = db();
    // Makes a batch dataset owned by the window and pairs it with the document module's dataset of
    // the same name. The pair is what afterSave uses to bring the shared one up to date; a missing
    // shared dataset is kept as null and skipped there.
    auto mirror = [this](const char *name, const char *sql, bool batch) {
        auto *own = new Dataset(d->db, QString::fromLatin1(name), this);
        own->setSql(QString::fromLatin1(sql));
        own->setBatch(batch);
        d->mirrors.append(std::pair<Dataset *, QPointer<Dataset>>(own, document(name)));
        return own;
    };
    Dataset *pay = mirror("adodtstPay", "select * from pay", true);
    Dataset *priceUnits = mirror("adoPrice_unit", "select * from price_unit", true);
    Dataset *trade = mirror("adodtstTrade", "select * from trade", true);
    // Transport modes are written with the other tables when the window closes, so that a row
    // added and left empty is dropped instead of written half made.
    Dataset *transport = mirror("adoYsfs", "select * from ysfs", true);
    d->company = business("adodtstCompany");
    d->forwardRates = business("adoYqrate");
    d->hs = DataModule::find(QStringLiteral("TfrmPrint.adoHsCode"));
    // Only a closed dataset gets this statement. One that is open already keeps the query it was
    // opened with and is merely refreshed below.
    if (d->hs && !d->hs->isOpen())
        d->hs->setSql(QStringLiteral("select * from hscode order by hscode"));
    // The order in which closing writes them, with the fields a row must have (the grids add
    // the fields that a user fills in).
    auto required = [](const char *field, const char *caption) {
        return QList<QPair<QString, QString>>{{QString::fromLatin1(field), QString::fromUtf8(caption)}};
    };
    d->tables = {{QStringLiteral("货币"), business("adodtstCurency"), false, required("curency", "货币")},
                 {QStringLiteral("包装"), business("adodtstPackage"), false, required("package_e", "英文包装")},
                 {QStringLiteral("公司信息"), d->company, false, required("company_id", "公司编号")},
                 {QStringLiteral("人民币远期汇率预测"), d->forwardRates, false, required("nian", "年") + required("yue", "月")},
                 {QStringLiteral("计量单位"), business("adodtstUnit"), false, required("unit_e", "英文名称")},
                 {QStringLiteral("国家"), business("adodtstStatename"), false, required("gjdm", "外管局编号")},
                 {QStringLiteral("付款方式"), pay, false, required("shfsdm", "代码")},
                 {QStringLiteral("报价单位"), priceUnits, false, required("punit_c", "中文报价单位")},
                 {QStringLiteral("贸易方式"), trade, false, required("myfsdm", "代码")},
                 {QStringLiteral("运输方式"), transport, false, required("ysfs_e", "英文运输方式")},
                 {QStringLiteral("HS编码"), d->hs, true, required("hscode", "HS编码")}};
    // Returns a pointer into d->tables rather than a copy, since the pages add their field names
    // through it. The button handlers take this lambda by value because they outlive the
    // constructor.
    auto tableOf = [this](Dataset *ds) -> codetables::CodeTable * {
        for (codetables::CodeTable &t : d->tables)
            if (t.dataset == ds)
                return &t;
        return nullptr;
    };
    // What others changed meanwhile shows; a table with edits of its own keeps them.
    for (const codetables::CodeTable &t : std::as_const(d->tables)) {
        if (!t.dataset)
            continue;
        DbError err;
        // A closed table is opened; an open one is read again unless it has pending changes, which
        // a fresh read would lose. With pending changes the test is true before requery is
        // reached, so nothing is reported.
        const bool ok = !t.dataset->isOpen() ? t.dataset->open(&err)
                                             : (t.dataset->hasPendingChanges() || t.dataset->requery(&err));
        // A table that cannot be read is reported by its caption and the loop goes on, so one
        // failure does not keep the other pages from opening.
        if (!ok)
            showMessage(this, QStringLiteral("提示"), t.caption + QStringLiteral("：") + errorText(err));
    }

    auto *lay = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    lay->addWidget(pages_);

    // A grid of a dataset with its buttons, in a group box when it has a title. Every code
    // table takes typing: a key starts an edit, so do F2 and a double click; Enter and Tab
    // move on with the value kept.
    auto section = [this, tableOf](QBoxLayout *into, const QString &title, Dataset *ds, const QList<forms::LineColumn> &columns,
                                   std::initializer_list<const char *> buttons) {
        QWidget *box = title.isEmpty() ? new QWidget : new QGroupBox(title);
        auto *v = new QVBoxLayout(box);
        // A null dataset gives an empty name. The section is still laid out, but its buttons are
        // disabled and the connecting loop further down passes over it.
        const QString name = ds ? ds->name() : QString();
        auto *grid = new forms::LineGrid(box);
        grid->setObjectName(name);
        grid->setColumns(ds, columns);
        // Screen readers hear the table's name, not the dataset's.
        const QString table = tableOf(ds) ? tableOf(ds)->caption : title;
        grid->setAccessibleCaption(title.isEmpty() ? table : title);
        // The columns shown become part of the table's field list, so a column added to a grid
        // takes part in saving without a second list to maintain.
        if (codetables::CodeTable *t = tableOf(ds))
            for (const forms::LineColumn &c : columns)
                t->fields << c.field;
        v->addWidget(grid, 1);
        auto *row = new QHBoxLayout;
        for (const char *caption : buttons) {
            auto *b = new QPushButton(QString::fromUtf8(caption), box);
            b->setObjectName(name + QLatin1Char('_') + QString::fromUtf8(caption));
            // Otherwise Enter pressed in a grid or field could trigger a button, since push
            // buttons in a dialog are auto-default.
            b->setAutoDefault(false);
            b->setEnabled(ds != nullptr);
            row->addWidget(b);
            // The key is the lower-case dataset name, a slash and the caption, such as
            // "adoysfs/增加". Two buttons of one dataset therefore need different captions, or the
            // later one replaces the earlier in the map.
            d->buttons.insert(name.toLower() + QLatin1Char('/') + QString::fromUtf8(caption), b);
        }
        row->addStretch();
        v->addLayout(row);
        into->addWidget(box, 1);
        d->grids.insert(name.toLower(), grid);
        return grid;
    };
    // Adds a tab and returns its empty layout, into which `section` then stacks one or more grids
    // of equal stretch.
    auto page = [this](const char *caption) {
        auto *w = new QWidget;
        pages_->addTab(w, QString::fromUtf8(caption));
        return new QVBoxLayout(w);
    };

    // ---- 公司信息 ----
    {
        auto *w = new QWidget;
        pages_->addTab(w, QStringLiteral("公司信息"));
        auto *v = new QVBoxLayout(w);
        auto *grid = new QGridLayout;
        auto *left = new QFormLayout, *right = new QFormLayout;
        grid->addLayout(left, 0, 0);
        grid->addLayout(right, 0, 1);
        v->addLayout(grid);
        d->companyBinder = new FieldBinder(d->company, this);
        const Column fields[] = {{"company_id", "公司编号"}, {"name_c", "中文名称"},   {"name_e", "英文名称"},
                                 {"brief", "中文简称"},      {"addr_c", "中文地址"},   {"addr_e", "英文地址"},
                                 {"customcode", "海关编码"}, {"taxno", "税务登记号"},  {"formacode", "FORMA 注册号"},
                                 {"origincode", "产地证注册号"}, {"edino", "E.I.D.编码"}, {"zip", "邮政编码"},
                                 {"tel", "电话"},           {"fax", "传真"},          {"email", "电子邮件"},
                                 {"boss", "法人代表"},      {"bank", "开户银行"},     {"account", "银行帐号"}};
        int i = 0;
        // The company page has no grid, so its field names are entered here by hand instead of by
        // `section`.
        if (codetables::CodeTable *t = tableOf(d->company))
            for (const Column &c : fields)
                t->fields << QString::fromLatin1(c.field);
        // The counter sends the first nine fields to the left column and the rest to the right:
        // formacode is counted as 8 and stays left, origincode as 9 and goes right. Inserting a
        // field shifts this border.
        for (const Column &c : fields) {
            auto *e = new QLineEdit(w);
            e->setObjectName(QString::fromLatin1(c.field));
            e->setAccessibleName(QString::fromUtf8(c.caption));
            (i++ < 9 ? left : right)->addRow(QString::fromUtf8(c.caption) + QStringLiteral("："), e);
            if (d->company)
                d->companyBinder->bind(e, QString::fromLatin1(c.field));
        }
        auto *memo = new QPlainTextEdit(w);
        memo->setObjectName(QStringLiteral("汇款线路"));
        memo->setAccessibleName(QStringLiteral("汇款线路"));
        memo->setMaximumHeight(90);
        right->addRow(QStringLiteral("汇款线路："), memo);
        if (d->company)
            d->companyBinder->bind(memo, QStringLiteral("汇款线路"));

        auto *pictures = new QHBoxLayout;
        // `label` is a reference to d->logo or d->seal and is set here, so both exist before
        // redraw first runs. The click handlers copy `field` and do not capture by reference,
        // because the locals are gone when a button is pressed.
        auto picture = [&](QLabel *&label, const char *caption, const char *add, const char *remove, const QString &field) {
            auto *box = new QGroupBox(QString::fromUtf8(caption), w);
            auto *bl = new QVBoxLayout(box);
            label = new QLabel(box);
            label->setObjectName(field);
            label->setAccessibleName(QString::fromUtf8(caption));
            label->setMinimumSize(160, 90);
            label->setAlignment(Qt::AlignCenter);
            label->setFrameShape(QFrame::StyledPanel);
            bl->addWidget(label, 1);
            auto *row = new QHBoxLayout;
            auto *addButton = new QPushButton(QString::fromUtf8(add), box);
            auto *removeButton = new QPushButton(QString::fromUtf8(remove), box);
            for (QPushButton *b : {addButton, removeButton}) {
                b->setAutoDefault(false);
                row->addWidget(b);
                d->buttons.insert(QStringLiteral("adodtstcompany/") + b->text(), b);
            }
            bl->addLayout(row);
            pictures->addWidget(box);
            connect(addButton, &QPushButton::clicked, this, [this, field] {
                const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), {}, QStringLiteral("Bitmaps (*.bmp);;bmp (*.bmp)"));
                // An empty path means that the file dialog was cancelled; the present picture
                // stays.
                if (!path.isEmpty())
                    loadCompanyPicture(field, path);
            });
            connect(removeButton, &QPushButton::clicked, this, [this, field] { clearCompanyPicture(field); });
        };
        picture(d->logo, "公司标志", "公司标志", "删除标志", QStringLiteral("biaozhi"));
        picture(d->seal, "签字章", "加入签字章", "删除签字章", QStringLiteral("signature"));
        v->addLayout(pictures);

        auto *nav = new QHBoxLayout;
        const char *navigation[] = {"第一条", "上一条", "下一条", "最后一条", "添加", "删除"};
        for (const char *caption : navigation) {
            auto *b = new QPushButton(QString::fromUtf8(caption), w);
            b->setAutoDefault(false);
            b->setEnabled(d->company != nullptr);
            nav->addWidget(b);
            d->buttons.insert(QStringLiteral("adodtstcompany/") + b->text(), b);
        }
        nav->addStretch();
        v->addLayout(nav);
        v->addStretch();
        // The company buttons are connected here because no grid is registered under
        // "adodtstcompany", so the common loop at the end skips them.
        if (Dataset *c = d->company) {
            auto at = [this](const char *caption) { return d->buttons.value(QStringLiteral("adodtstcompany/") + QString::fromUtf8(caption)); };
            // The dataset is the context object of these connections, so they end with it; the
            // handlers hold a plain pointer to it.
            connect(at("第一条"), &QPushButton::clicked, c, [c] { c->first(); });
            connect(at("上一条"), &QPushButton::clicked, c, [c] { c->prior(); });
            connect(at("下一条"), &QPushButton::clicked, c, [c] { c->next(); });
            connect(at("最后一条"), &QPushButton::clicked, c, [c] { c->last(); });
            connect(at("添加"), &QPushButton::clicked, this, [c] { c->append(); });
            connect(at("删除"), &QPushButton::clicked, this, [this, c] {
                // recNo is negative when there is no current row; the question is then not asked
                // at all.
                if (c->recNo() >= 0 && askYesNo(this, QStringLiteral("提示"), QStringLiteral("删除吗？")))
                    c->remove();
            });
            // Shows the two pictures of the current company row. No row, an empty field and data
            // that Qt cannot decode all end in a null pixmap and the text "（无）".
            auto redraw = [this] {
                for (auto [label, field] : {std::pair{d->logo, QStringLiteral("biaozhi")}, std::pair{d->seal, QStringLiteral("signature")}}) {
                    QPixmap pix;
                    if (d->company->recNo() >= 0)
                        pix.loadFromData(d->company->value(field).toByteArray());
                    // Scaled to fit inside the label with the proportions kept: in a label of 160
                    // x 90 a picture of 400 x 300 becomes 120 x 90.
                    label->setPixmap(pix.isNull() ? QPixmap() : pix.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
                    label->setText(pix.isNull() ? QStringLiteral("（无）") : QString());
                }
            };
            // Moving to another row, changing the row and rereading the table can each change the
            // picture. The direct call afterwards draws the first one, as the dataset was opened
            // before these connections existed.
            connect(c, &Dataset::currentChanged, this, redraw);
            connect(c, &Dataset::rowChanged, this, redraw);
            connect(c, &Dataset::rowsReset, this, redraw);
            redraw();
        }
        // Enter moves to the next field; the remittance memo keeps its line breaks.
        DosMove::install(w);
    }

    // ---- 货币 ----
    {
        // Two tables share this tab. The forecast has a save button that writes it at once; the
        // currencies wait for the window to close.
        QVBoxLayout *v = page("货币");
        section(v, QStringLiteral("默认汇率"), business("adodtstCurency"),
                {gridColumn({"code", "货币编号"}), gridColumn({"curency", "货币"}), gridColumn({"name", "名称"}),
                 gridColumn({"name_e", "货币全称"}, 160), gridColumn({"usdrate", "美元汇率"}), gridColumn({"rmbrate", "人民币汇率"}),
                 gridColumn({"cyhb", "标志"})},
                {"添加", "删除"});
        section(v, QStringLiteral("人民币远期汇率预测"), d->forwardRates,
                {gridColumn({"nian", "年"}), gridColumn({"yue", "月"}), gridColumn({"usd", "美元"}), gridColumn({"jpy", "日元"}),
                 gridColumn({"eur", "欧元"}), gridColumn({"hkd", "港元"}), gridColumn({"gbp", "英镑"}), gridColumn({"aud", "澳元"})},
                {"添加", "删除", "保存"});
    }
    // ---- 国家 ----
    {
        QVBoxLayout *v = page("国家");
        // Country names get the room they need.
        section(v, {}, business("adodtstStatename"),
                {gridColumn({"gjdm", "外管局编号"}), gridColumn({"gjmc", "国家名称"}, 200), gridColumn({"gjmc_e", "英文名称"}, 240),
                 gridColumn({"zbbz", "区域组织"}, 140), gridColumn({"cybz", "标志"}), gridColumn({"hggjdm", "海关编号"})},
                {"添加", "删除"});
    }
    // ---- 计量单位 ----
    {
        QVBoxLayout *v = page("计量单位");
        section(v, QStringLiteral("计量单位"), business("adodtstUnit"), {gridColumn({"unit_e", "英文名称"}), gridColumn({"unit_c", "中文名称"})},
                {"添加", "删除"});
        section(v, QStringLiteral("包装"), business("adodtstPackage"), {gridColumn({"package_c", "中文包装"}), gridColumn({"package_e", "英文包装"})},
                {"添加", "删除"});
        // Price units are added and renamed, never deleted; the Chinese name is fixed once written.
        forms::LineGrid *units = section(v, QStringLiteral("报价单位"), priceUnits,
                                         {gridColumn({"punit_c", "中文报价单位"}), gridColumn({"punit_e", "英文报价单位"})}, {"添加"});
        // Column 0 is punit_c, so moving the columns means moving the delegate. A view does not
        // take ownership of a delegate; making the view its parent gets it deleted.
        units->view()->setItemDelegateForColumn(0, new NewRowOnlyDelegate(priceUnits, units->view()));
    }
    // ---- 付款方式、贸易方式 ----
    {
        QVBoxLayout *v = page("付款方式、贸易方式");
        // These two grids edit the window's own copies, so their save button only posts the
        // current row into the batch.
        section(v, QStringLiteral("付款方式"), pay,
                {gridColumn({"shfsdm", "代码"}), gridColumn({"shfsmc", "付款方式"}, 180), gridColumn({"shfsmc_e", "PAYMENT"}, 220)},
                {"添加", "删除", "保存"});
        section(v, QStringLiteral("贸易方式"), trade, {gridColumn({"myfsdm", "代码"}), gridColumn({"myfsmc", "贸易方式"}, 180)},
                {"添加", "删除", "保存"});
    }
    // ---- 运输方式 ----
    {
        QVBoxLayout *v = page("运输方式");
        // This page says "增加" where the others say "添加"; the connecting loop accepts both
        // captions.
        section(v, {}, transport, {gridColumn({"ysfs_e", "英文运输方式"}, 200), gridColumn({"ysfs_c", "中文运输方式"}, 200)},
                {"增加", "删除"});
    }
    // ---- HS编码 ----
    {
        QVBoxLayout *v = page("HS编码");
        section(v, {}, d->hs,
                {gridColumn({"hscode", "HS编码"}, 140), gridColumn({"commodity", "英文商品名称"}, 240),
                 gridColumn({"commodity_c", "中文商品名称"}, 200), gridColumn({"taxrate", "退税率%"})},
                {"添加", "删除", "保存"});
    }

    // The grid buttons: append (the forecast proposes the next month), delete after asking,
    // and the page's own save.
    for (auto it = d->buttons.cbegin(); it != d->buttons.cend(); ++it) {
        const QString key = it.key();
        const QString name = key.section(QLatin1Char('/'), 0, 0), caption = key.section(QLatin1Char('/'), 1);
        forms::LineGrid *grid = d->grids.value(name);
        Dataset *ds = grid ? grid->dataset() : nullptr;
        if (!ds)
            continue;
        QPushButton *b = it.value();
        if (caption == QStringLiteral("添加") || caption == QStringLiteral("增加")) {
            connect(b, &QPushButton::clicked, this, [ds, grid] {
                // Takes over the text of an open cell editor first; otherwise the value being
                // typed would not be in the row that is posted next.
                grid->commitEdit();
                // The forecast is recognised by its dataset. In the other tables the current row
                // must be posted before a new one is appended; if that fails, the user stays on
                // the row.
                if (ds == DataModule::find(QStringLiteral("TdtmdlBusiness.adoYqrate")))
                    codetables::appendNextForwardMonth(*ds);
                else if (ds->post())
                    ds->append();
                grid->view()->setFocus();
            });
        } else if (caption == QStringLiteral("删除")) {
            connect(b, &QPushButton::clicked, this, [this, ds, grid] {
                // Text in an open cell editor is thrown away, not committed, even if the user then
                // answers no to the question.
                grid->cancelEdit();
                if (ds->recNo() < 0 || !askYesNo(this, QStringLiteral("提示"), QStringLiteral("删除吗？")))
                    return;
                DbError err;
                // A refusal by the dataset or the database is shown and the window stays usable.
                if (!ds->remove(&err))
                    showMessage(this, QStringLiteral("提示"), errorText(err));
            });
        } else if (caption == QStringLiteral("保存")) {
            connect(b, &QPushButton::clicked, this, [this, ds, grid, tableOf] {
                DbError err;
                bool ok = true;
                grid->commitEdit();
                // The HS codes and the forecast are written at once with their entry from
                // d->tables; tableOf cannot return null for them here, as both are in that list.
                if (ds == d->hs || ds == d->forwardRates)
                    ok = codetables::writeCodeTable(*tableOf(ds), &err);
                else
                    ok = ds->post(&err); // the batch is written when the window closes
                if (!ok)
                    showMessage(this, QStringLiteral("提示"), errorText(err));
            });
        }
    }
}

// Frees only the struct. The mirrors, the binder and the widgets are children of the window and
// are deleted by Qt after this body.
TfrmSysSetup::~TfrmSysSetup()
{
    delete d;
}

// Letter case of the dataset name is ignored; a name without a grid, such as the company's, gives
// null.
forms::LineGrid *TfrmSysSetup::gridOf(const QString &dataset) const
{
    return d->grids.value(dataset.toLower());
}

// Only the dataset name is lower-cased; the caption has to match exactly, "增加" and not "添加" for
// the transport modes. An unknown pair gives null.
QPushButton *TfrmSysSetup::button(const QString &dataset, const QString &caption) const
{
    return d->buttons.value(dataset.toLower() + QLatin1Char('/') + caption);
}

// The reference points into the window's own data and must not be kept after the window is gone.
const QList<codetables::CodeTable> &TfrmSysSetup::tables() const
{
    return d->tables;
}

// True only when the picture was stored. An unreadable file and a refusal by storeCompanyPicture
// both leave their text in `message` and meet in the one message box below.
bool TfrmSysSetup::loadCompanyPicture(const QString &field, const QString &path)
{
    if (!d->company)
        return false;
    QFile f(path);
    QString message;
    if (!f.open(QIODevice::ReadOnly))
        message = QStringLiteral("不能读取文件：") + path;
    else if (codetables::storeCompanyPicture(*d->company, field, f.readAll(), &message))
        return true;
    showMessage(this, QStringLiteral("提示"), message);
    return false;
}

void TfrmSysSetup::clearCompanyPicture(const QString &field)
{
    if (!d->company || d->company->recNo() < 0)
        return;
    // A typed null, not an empty byte array: the field is emptied while its value keeps the binary
    // type. The post that follows ends the row edit.
    d->company->setValue(field, QVariant(QMetaType(QMetaType::QByteArray)));
    d->company->post();
}

// A row still in Edit or Insert state counts as a change even though it has not been posted;
// without this test the last row typed could be missed on closing. Tables that never opened are
// skipped.
bool TfrmSysSetup::hasPendingChanges() const
{
    for (const codetables::CodeTable &t : std::as_const(d->tables))
        if (t.dataset && t.dataset->isOpen()
            && (t.dataset->hasPendingChanges() || t.dataset->state() == DsState::Edit || t.dataset->state() == DsState::Insert))
            return true;
    return false;
}

// Passes on the tables in the order of d->tables together with the main connection; `failed` and
// `err` are handed through to saveCodeTables.
bool TfrmSysSetup::writeChanges(QString *failed, DbError *err)
{
    return codetables::saveCodeTables(d->db, d->tables, failed, err);
}

// The row being edited is cancelled first, then the posted but unwritten rows of the batch. This
// covers the shared datasets as well, so no dropped edit stays behind in a data module.
void TfrmSysSetup::dropChanges()
{
    for (const codetables::CodeTable &t : std::as_const(d->tables))
        if (t.dataset) {
            t.dataset->cancel();
            t.dataset->cancelBatch();
        }
}

void TfrmSysSetup::afterSave()
{
    // The lists show what was written (a currency or country without "常用" drops out).
    for (const codetables::CodeTable &t : std::as_const(d->tables))
        if (t.dataset && t.dataset->isOpen())
            t.dataset->requery();
    // A shared dataset is reread only if it still exists, is open and has no pending changes of
    // its own, which a reread would lose. This comes after the writing, so the rows fetched
    // include what the window just saved.
    for (const auto &[own, shared] : std::as_const(d->mirrors))
        if (shared && shared->isOpen() && !shared->hasPendingChanges())
            shared->requery();
}

} // namespace kv

#include "moc_codetables.cpp"
