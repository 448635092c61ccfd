#include "lists/listpage.h"
#include "lists/contractestimaterow.h"

#include "lists/pagemenu.h"

#include "lists/documentkind.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "lists/thumbnails.h"

#include <algorithm>
#include "forms/cellbuttons.h"
#include "forms/commands.h"
#include "forms/groupmodel.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSplitter>
#include <QStackedWidget>
#include <QThread>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

namespace kv::lists {

namespace {

const QString kTitle = QStringLiteral("操作提示");

// The wait cursor of a command, restored on every way out.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool settingFlag(const QString &name)
{
    Dataset *y = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    return y && y->isOpen() && !y->isEmpty() && y->flag(name);
}

namespace {

bool showPictures() { return settingFlag(QStringLiteral("showpicture")); }

QString windowMissingText() { return commandMissingText(); }

QString loadErrorText(const DbError &err)
{
    return err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause;
}

// Runs `work` once `view` has painted, so that the first screen shows before it; at the next
// turn of the event loop when `view` is not on screen (and at the latest after a second).
void afterFirstPaint(QWidget *view, QObject *context, std::function<void()> work)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    auto run = [pending] {
        if (auto w = std::exchange(*pending, {}))
            w();
    };
    if (!view->isVisible()) {
        QTimer::singleShot(0, context, run);
        return;
    }
    class Watcher : public QObject {
    public:
        Watcher(QWidget *view, QObject *context, std::function<void()> run)
            : QObject(view), context_(context), run_(std::move(run)) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && run_) {
                QTimer::singleShot(0, context_, std::exchange(run_, {})); // after this paint
                deleteLater();
            }
            return false;
        }
    private:
        QObject *context_;
        std::function<void()> run_;
    };
    view->installEventFilter(new Watcher(view, context, run));
    QTimer::singleShot(1000, context, run);
}

} // namespace

// ---- CalAvgCost ------------------------------------------------------------------------------

namespace {

// The dollar rate of every currency (codes compare without regard to case).
QHash<QString, double> usdRatesFrom(QSqlQuery &q)
{
    QHash<QString, double> rates;
    while (q.next())
        if (!q.value(1).isNull())
            rates.insert(q.value(0).toString().trimmed().toLower(), q.value(1).toDouble());
    return rates;
}

const QString kRatesSql = QStringLiteral("select curency, usdrate from curency");

// The cost per dollar of the rows of `sql` (with its bound values, already in the form the
// database stores), read on a connection of its own made like `connection`: the work of a
// thread of its own, beside the window's.
AvgCosts avgCostApart(const QString &connection, const QString &sql, const QVariantMap &params)
{
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("kv_avgcost_%1").arg(++serial);
    AvgCosts result;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(connection, name);
        if (db.open()) {
            QSqlQuery ratesQuery(db);
            const QHash<QString, double> rates = ratesQuery.exec(kRatesSql) ? usdRatesFrom(ratesQuery) : QHash<QString, double>();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (q.prepare(sql)) {
                for (auto it = params.cbegin(); it != params.cend(); ++it)
                    if (sql.contains(QRegularExpression(QStringLiteral(":%1(?!\\w)").arg(QRegularExpression::escape(it.key())))))
                        q.bindValue(QLatin1Char(':') + it.key(), it.value());
                if (q.exec()) {
                    std::vector<int> columns;
                    const QSqlRecord rec = q.record();
                    for (const QString &f : contractEstimateColumns()) {
                        int found = -1;
                        for (int c = 0; c < rec.count() && found < 0; ++c)
                            if (rec.fieldName(c).compare(f, Qt::CaseInsensitive) == 0)
                                found = c;
                        columns.push_back(found);
                    }
                    std::vector<rules::ContractEstimateInput> rows;
                    while (q.next())
                        rows.push_back(contractEstimateInput([&](int i) { return columns[size_t(i)] < 0 ? QVariant() : q.value(columns[size_t(i)]); },
                                                     rates));
                    result = calAvgCost(rows);
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

AvgCosts CalAvgCost(const Dataset &contracts)
{
    QHash<QString, double> rates;
    if (auto q = contracts.db().exec(kRatesSql))
        rates = usdRatesFrom(*q);
    std::vector<int> columns;
    for (const QString &f : contractEstimateColumns())
        columns.push_back(contracts.fieldIndex(f));
    std::vector<rules::ContractEstimateInput> rows;
    rows.reserve(size_t(contracts.recordCount()));
    for (int r = 0; r < contracts.recordCount(); ++r)
        rows.push_back(contractEstimateInput([&](int i) { return columns[size_t(i)] < 0 ? QVariant() : contracts.valueAt(r, columns[size_t(i)]); },
                                     rates));
    AvgCost = calAvgCost(rows);
    return AvgCost;
}

void GenericListPage::workOutAvgCost()
{
    Dataset *ds = dataset();
    if (!ds || !ds->isOpen())
        return;
    // The rows are read again, and the figures worked out, on a thread and a connection of
    // their own: the window answers at once while they are. A later load's figures win.
    QVariantMap params;
    const QVariantMap given = ds->params();
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        params.insert(it.key(), ds->db().toDb(it.value()));
    const QString connection = ds->db().name(), sql = ds->sql();
    const int serial = ++avgCostSerial_;
    std::erase_if(costWorkers_, [](QThread *t) {
        if (!t->isFinished())
            return false;
        delete t;
        return true;
    });
    QThread *worker = QThread::create([this, connection, sql, params, serial] {
        const AvgCosts costs = avgCostApart(connection, sql, params);
        QMetaObject::invokeMethod(this, [this, costs, serial] {
            if (serial != avgCostSerial_)
                return;
            AvgCost = costs;
            current().grid->refreshFooter();
        }, Qt::QueuedConnection);
    });
    costWorkers_.push_back(worker);
    worker->start();
}

GenericListPage::~GenericListPage()
{
    // The figures' threads read on connections of their own; the page waits for them.
    for (QThread *t : costWorkers_) {
        t->wait();
        delete t;
    }
}

// ---- the page --------------------------------------------------------------------------------

// The page's button columns in both views of a grid: the button's row becomes the dataset's
// current row, then the column's handler runs on the page.
static void addButtonColumns(GenericListPage *page, PageGrid *grid, int moduleCode)
{
    const QHash<QString, GridEventHandler> columns = buttonColumns(moduleCode);
    if (columns.isEmpty())
        return;
    DatasetModel *model = grid->model();
    const auto fieldOf = [model](int column) { return model->columns().value(column); };
    GroupModel *groups = grid->groupModel();
    forms::CellButtons *plain = forms::CellButtons::install(grid->view(), fieldOf);
    forms::CellButtons *grouped = forms::CellButtons::install(grid->groupView(), fieldOf,
                                                              [groups](const QModelIndex &i) { return groups->sourceRow(i); });
    Dataset *ds = grid->dataset();
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        const auto run = [page, ds, handler = it.value()](int row, const QString &field) {
            if (row >= 0 && ds && (ds->recNo() == row || ds->moveTo(row)) && handler)
                handler(page, field);
        };
        plain->addColumn(it.key(), run);
        grouped->addColumn(it.key(), run);
    }
}

GenericListPage::GenericListPage(const QString &caption, QWidget *parent) : ListPage(parent), caption_(caption)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    stack_ = new QStackedWidget(this);

    std::vector<const PageDescriptor *> descs;
    if (const PageDescriptor *d = descriptorFor(caption, false))
        descs.push_back(d);
    if (const PageDescriptor *d = descriptorFor(caption, true); d && (descs.empty() || d != descs.front()))
        descs.push_back(d);
    // A page chosen by a setting (the order summary by showgh) has a variant per value.
    for (const PageDescriptor *d : pageDescriptors())
        if (d->caption == caption && !d->variantSetting.isEmpty() && std::find(descs.begin(), descs.end(), d) == descs.end())
            descs.push_back(d);
    for (const PageDescriptor *d : descs) {
        Variant v;
        v.desc = d;
        Dataset *ds = DataModule::find(d->dataset);
        if (!ds) {
            auto *missing = new QLabel(QStringLiteral("数据集 %1 不可用。").arg(d->dataset), stack_);
            stack_->addWidget(missing);
            variants_.push_back(v);
            continue;
        }
        if (d->thumbnails && !ds->property("kvThumbnailField").toBool()) {
            ds->addCalculatedField(QStringLiteral("smallphoto"), FieldType::Blob);
            ds->setFieldCaption(QStringLiteral("smallphoto"), QStringLiteral("图片"));
            ds->setProperty("kvThumbnailField", true);
        }
        v.grid = new PageGrid(d->grid, ds, stack_);
        v.grid->setAccessibleCaption(d->caption);
        QTableView *view = v.grid->view();
        addMenuItems(v.grid, d->code);
        addButtonColumns(this, v.grid, d->code);
        if (d->thumbnails) {
            ThumbnailSource source = d->thumbnailSource;
            if (source.fields.isEmpty())
                source.fields = {d->keyField};
            v.thumbs = new ThumbnailDelegate(ds, source, view);
            view->verticalHeader()->setDefaultSectionSize(ThumbnailDelegate::ThumbHeight + 4);
        }
        // A double click edits the row under the mouse: the dataset goes to that row first, so
        // the editor is handed its key whatever row the dataset stood on after a reload.
        connect(v.grid, &PageGrid::cellDoubleClicked, this, [this, ds](int row, const QString &field) {
            if (row < 0 || (ds->recNo() != row && !ds->moveTo(row)))
                return;
            if (desc_ && hasGridEvent(desc_->code, GridEvent::DoubleClick))
                gridEventOn(GridEvent::DoubleClick, row, field);
            else if (desc_ && desc_->doubleClickExecutes)
                executeContract();
            else
                editRecord();
        });
        connect(v.grid, &PageGrid::cellClicked, this, [this, ds](int row, const QString &field) {
            if (row >= 0 && (ds->recNo() == row || ds->moveTo(row)))
                gridEventOn(GridEvent::Click, row, field);
        });
        // A page that reads its rows again after a grouping drag registers "分组" (pagebase.h).
        connect(v.grid, &PageGrid::groupingChanged, this, [this] { ListPage::runCommand(QStringLiteral("分组")); });
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, ds](const QModelIndex &i) {
            if (!syncing_ && i.isValid() && ds->recNo() != i.row()) {
                syncing_ = true;
                ds->moveTo(i.row());
                syncing_ = false;
            }
        });
        connect(ds, &Dataset::currentChanged, this, [this] { refreshMenuItems(); });
        connect(ds, &Dataset::currentChanged, this, [this, view](int row) {
            // The view follows a move of the dataset made elsewhere; a move that follows the
            // view's own current row (a click, with Ctrl adding to the selection) keeps the
            // selection as the click makes it.
            if (syncing_ || row < 0 || !view->model() || row >= view->model()->rowCount()
                || view->selectionModel()->currentIndex().row() == row)
                return;
            syncing_ = true;
            const QModelIndex i = view->model()->index(row, 0);
            view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            syncing_ = false;
        });
        for (auto signal : {&Dataset::rowsReset, &Dataset::opened, &Dataset::closed})
            connect(ds, signal, this, [this] { if (loaded_) refreshCommands(); });
        connect(ds, &Dataset::rowInserted, this, [this] { if (loaded_) refreshCommands(); });
        connect(ds, &Dataset::rowRemoved, this, [this] { if (loaded_) refreshCommands(); });
        stack_->addWidget(v.grid);
        variants_.push_back(v);
    }
    if (variants_.empty())
        variants_.push_back({});
    desc_ = variants_.front().desc;
    // The settings row is read again when a settings window saves it.
    const bool bySetting = std::any_of(variants_.begin(), variants_.end(),
                                       [](const Variant &v) { return v.desc && !v.desc->variantSetting.isEmpty(); });
    if (bySetting && dtmdlDocument && dtmdlDocument->adodtstYuqi)
        connect(dtmdlDocument->adodtstYuqi, &Dataset::rowsReset, this, &GenericListPage::followSettings);

    if (desc_ && desc_->onDay) {
        // The memos of one day, with the month calendar beside them.
        auto *row = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        dayLabel_ = new QLabel(this);
        dayLabel_->setObjectName(QStringLiteral("dayLabel"));
        left->addWidget(dayLabel_);
        left->addWidget(stack_, 1);
        row->addLayout(left, 1);
        calendar_ = new QCalendarWidget(this);
        calendar_->setObjectName(QStringLiteral("MonthCalendar1"));
        calendar_->setAccessibleName(QStringLiteral("日历"));
        calendar_->setGridVisible(true);
        calendar_->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        calendar_->setFirstDayOfWeek(Qt::Monday);
        connect(calendar_, &QCalendarWidget::clicked, this, &GenericListPage::showDay);
        row->addWidget(calendar_, 0, Qt::AlignTop);
        outer->addLayout(row, 1);
    } else {
        outer->addWidget(stack_, 1);
    }
}

GenericListPage::Variant &GenericListPage::current() { return variants_[size_t(variant_)]; }
const GenericListPage::Variant &GenericListPage::current() const { return variants_[size_t(variant_)]; }

Dataset *GenericListPage::dataset() const
{
    return current().grid ? current().grid->dataset() : nullptr;
}

PageGrid *GenericListPage::grid() const { return current().grid; }

// The registered commands of the page's rows, under the grid's own items of both views.
void GenericListPage::addMenuItems(PageGrid *grid, int moduleCode)
{
    const QList<PageMenuItem> items = pageMenuItems(moduleCode);
    if (items.isEmpty())
        return;
    auto *separator = new QAction(grid);
    separator->setSeparator(true);
    QList<QAction *> actions{separator};
    for (const PageMenuItem &item : items) {
        auto *a = new QAction(item.caption, grid);
        a->setShortcut(item.shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [this, run = item.run] {
            if (run)
                run(this);
        });
        actions << a;
        menuActions_.push_back({a, item});
    }
    grid->view()->addActions(actions);
    grid->groupView()->addActions(actions);
}

void GenericListPage::refreshMenuItems()
{
    for (MenuAction &m : menuActions_) {
        m.action->setVisible(!m.item.shown || m.item.shown(this));
        const bool enabled = !m.item.enabled || m.item.enabled(this);
        m.action->setEnabled(enabled);
        m.action->setToolTip(enabled ? m.item.caption : m.item.disabledTip);
    }
}

void GenericListPage::gridEventOn(GridEvent event, int, const QString &field)
{
    if (!desc_)
        return;
    if (const GridEventHandler handler = gridEvent(desc_->code, event))
        handler(this, field);
}

int GenericListPage::wantedVariant() const
{
    int wanted = 0;
    if (variants_.size() > 1) {
        const bool pictures = showPictures();
        for (size_t i = 0; i < variants_.size(); ++i) {
            const PageDescriptor *d = variants_[i].desc;
            if (!d)
                continue;
            if (d->variantSetting.isEmpty() ? d->thumbnails == pictures : settingFlag(d->variantSetting) == d->variantOn)
                wanted = int(i);
        }
    }
    return wanted;
}

void GenericListPage::chooseVariant()
{
    variant_ = wantedVariant();
    desc_ = current().desc;
    thumbs_ = current().thumbs;
    stack_->setCurrentIndex(variant_);
}

QString GenericListPage::pageTitle() const { return desc_ ? desc_->title : QString(); }

bool GenericListPage::commandEnabled(const QString &command) const
{
    return commands_.value(command, false) && commandRefusal(command).isEmpty();
}

void GenericListPage::load(const PageContext &ctx)
{
    ListPage::load(ctx);
    if (desc_ && desc_->onDay)
        day_ = QDate::currentDate(); // the memo page always opens on today's memos
    reload();
}

void GenericListPage::showDay(const QDate &day)
{
    day_ = day;
    if (calendar_ && calendar_->selectedDate() != day)
        calendar_->setSelectedDate(day);
    reload();
}

void GenericListPage::setCategory(int level, const QString &text)
{
    categoryLevel_ = level;
    categoryText_ = text;
    if (loaded_)
        reload();
}

void GenericListPage::setSidePanel(QWidget *panel)
{
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("sideSplitter"));
    split->setChildrenCollapsible(false);
    delete layout()->replaceWidget(stack_, split);
    split->addWidget(panel);
    split->addWidget(stack_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 720});
}

QList<PageGrid *> GenericListPage::variantGrids() const
{
    QList<PageGrid *> grids;
    for (const Variant &v : variants_)
        if (v.grid)
            grids << v.grid;
    return grids;
}

bool GenericListPage::loadLists(const QList<PartnerList> &lists, QString *error)
{
    for (const PartnerList &l : lists) {
        Dataset *ds = DataModule::find(l.dataset);
        if (!ds) {
            *error = QStringLiteral("无法打开数据集 %1。").arg(l.dataset);
            return false;
        }
        if (l.onlyWhenClosed) {
            if (!ds->isOpen()) {
                DbError err;
                if (!ds->open(&err)) {
                    *error = loadErrorText(err);
                    return false;
                }
            }
            continue;
        }
        const QString scope = l.refItem.isEmpty() ? QString() : CheckRefrence(ds->db(), l.refItem, l.refCategory);
        // The page shows names through lookups of the keys on screen: the list itself needs
        // no rows read at open but the first (the rest follow as something asks for them).
        ds->setOpenRows(1);
        const PageQuery q = partnerListQuery(l, scope, ctx_.rights.viewScope);
        ds->setQuery(q);
        DbError err;
        if (!ds->open(&err)) {
            *error = loadErrorText(err);
            return false;
        }
        if (l.first)
            ds->first();
    }
    return true;
}

namespace {

Dataset *partnerNames() { return DataModule::find(QStringLiteral("TdtmdlDocument.adoLookupCustomer")); }

// True when a field of `rows` looks its value up in `source`.
bool looksUpIn(const Dataset &rows, const Dataset *source)
{
    for (int i = 0; source && i < rows.fieldCount(); ++i)
        if (rows.fieldDef(i).kind == FieldKind::Lookup && rows.fieldDef(i).lookupSource == source)
            return true;
    return false;
}

} // namespace

void GenericListPage::refreshPartnerNames()
{
    // Many pages show partner names through the document module's partner lookup set, which
    // is opened at start-up: it is read again at every load, so that a partner added or
    // renamed since (in this session or by another user) shows. Reading it again costs its
    // first rows; the names on screen are looked up by their keys.
    Dataset *names = partnerNames();
    if (names && names->isOpen() && names->state() == DsState::Browse && !names->hasPendingChanges())
        names->requery();
}

bool GenericListPage::ChoiceDataAll(const QString &contractType, const PageLoad &in, QString *error)
{
    // The contract pages: the kind is a bound condition of the page filter.
    Dataset *ds = dataset();
    PageDescriptor d = *desc_;
    d.conditionParams.insert(QStringLiteral("cntr_type"), contractType);
    const PageQuery q = pageQuery(d, in);
    ds->setQuery(q);
    DbError err;
    if (!ds->open(&err)) {
        *error = loadErrorText(err);
        return false;
    }
    return true; // CalAvgCost runs after the first screen (reload)
}

void GenericListPage::reloadOnSameRow()
{
    Dataset *rows = dataset();
    const QString key = desc_ ? desc_->keyField : QString();
    const QVariant at = rows && rows->isOpen() && !rows->isEmpty() && !key.isEmpty() ? rows->value(key) : QVariant();
    reload();
    if (at.isValid() && rows->isOpen())
        rows->locate(key, at);
}

void installRegroupReloads()
{
    for (int code : {4, 5, 6, 7, 13, 14, 19, 99})
        registerPageCommand(QStringLiteral("分组"), code, [](ListPage *page) {
            if (auto *list = qobject_cast<GenericListPage *>(page))
                list->reloadOnSameRow();
        });
}

void GenericListPage::reload()
{
    loaded_ = true;
    loadError_.clear();
    if (!desc_ || !dataset()) {
        commands_.clear();
        emit commandsChanged();
        return;
    }
    chooseVariant();
    const PageDescriptor &d = *desc_;
    Dataset *ds = dataset();
    session().ModuleCode = d.code;

    PageLoad in;
    in.scopeLevel = ctx_.rights.viewScope;
    in.periodOn = ctx_.periodOn;
    in.periodStart = ctx_.periodStart;
    in.periodEnd = ctx_.periodEnd;
    in.day = day_;
    in.categoryLevel = categoryLevel_;
    in.categoryText = categoryText_;

    // The document module's partner names are read again before the rows only when the rows
    // look names up in them (as the rows read before show; a first load reads them first);
    // else after the first screen.
    const bool namesOnScreen = !ds->isOpen() || looksUpIn(*ds, partnerNames());
    // The page's rows are read again below. Closed first, they are not shown again once for
    // every list its columns look names up in (each list read again resets the rows that
    // look up in it, and the grid with them): the grid resets once, empty, and once more when
    // the new rows are there.
    if (ds->isOpen() && ds->state() == DsState::Browse && !ds->hasPendingChanges())
        ds->close();
    QString error;
    bool ok = loadLists(d.lists, &error);
    if (namesOnScreen)
        refreshPartnerNames();
    ds->setOpenRows(current().grid->rowsOnScreen()); // the first screen; more as it scrolls
    if (ok) {
        for (const ColumnSpec &c : d.columns)
            ds->setFieldCaption(c.field, c.caption);
        for (const QString &f : d.dateFields)
            ds->setFieldType(f, FieldType::DateTime);
        if (!d.contractType.isEmpty()) {
            ok = ChoiceDataAll(d.contractType, in, &error);
        } else {
            const PageQuery q = pageQuery(d, in);
            ds->setQuery(q);
            DbError err;
            ok = ds->open(&err);
            if (!ok)
                error = loadErrorText(err);
        }
    }
    if (ok) {
        // The details of the current row and the contracts' cost per dollar follow the first
        // screen: the user sees the rows without waiting for them.
        const int serial = ++loadSerial_;
        afterFirstPaint(current().grid->view()->viewport(), this, [this, serial, namesOnScreen] {
            if (serial != loadSerial_ || !desc_)
                return;
            if (!namesOnScreen)
                refreshPartnerNames();
            for (const QString &name : desc_->opens)
                if (Dataset *detail = DataModule::find(name))
                    detail->open();
            if (desc_->contractCosts)
                workOutAvgCost();
        });
    } else {
        ++loadSerial_;
        if (!namesOnScreen)
            refreshPartnerNames();
        loadError_ = error;
        showMessage(this, kTitle, error);
    }

    showColumns();
    applyFooters();
    if (calendar_ && calendar_->selectedDate() != day_)
        calendar_->setSelectedDate(day_);
    if (dayLabel_)
        dayLabel_->setText(QStringLiteral("%1年%2月%3日").arg(day_.year()).arg(day_.month()).arg(day_.day()));
    refreshCommands();
}

void GenericListPage::showColumns()
{
    const PageDescriptor &d = *desc_;
    Dataset *ds = dataset();
    QStringList fields;
    if (d.thumbnails)
        fields << QStringLiteral("smallphoto");
    for (const ColumnSpec &c : d.columns)
        if (!ds->isOpen() || ds->hasField(c.field))
            fields << c.field;
    current().grid->setColumns(fields);
    fitCaptions();
    if (d.thumbnails && thumbs_) {
        current().grid->view()->setItemDelegateForColumn(0, thumbs_);
        thumbs_->clear();
    }
    applyColumns();
}

void GenericListPage::followSettings()
{
    // A page not shown reads the setting when it is shown again (every showing loads it).
    if (loaded_ && isVisible() && wantedVariant() != variant_)
        reload();
}

bool GenericListPage::showSearchResult(const QString &sql, const QVariantMap &params, QString *error)
{
    Dataset *ds = dataset();
    if (!desc_ || !ds) {
        if (error)
            *error = QStringLiteral("页面没有可显示查找结果的列表。");
        return false;
    }
    const QString previousSql = ds->sql();
    const QVariantMap previousParams = ds->params();
    auto openWith = [ds](const QString &text, const QVariantMap &values, DbError *err) {
        ds->setSql(text);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            ds->setParam(it.key(), it.value());
        return ds->open(err);
    };
    DbError err;
    if (!openWith(sql, params, &err)) {
        if (error)
            *error = loadErrorText(err);
        openWith(previousSql, previousParams, nullptr);
        return false;
    }
    // The search reads the form that the settings choose now (the order summary by showgh):
    // the grid of that form shows the rows.
    if (wantedVariant() != variant_) {
        chooseVariant();
        showColumns();
    }
    for (const QString &name : desc_->opens)
        if (Dataset *detail = DataModule::find(name))
            detail->open();
    if (desc_->contractCosts)
        workOutAvgCost();
    applyFooters();
    refreshCommands();
    return true;
}

void GenericListPage::fitCaptions()
{
    // A column is at least as wide as its caption (a width the user chose is kept). The
    // captions repeat from load to load and page to page: each is measured once per font.
    QTableView *view = current().grid->view();
    const QFont font = view->horizontalHeader()->font();
    static QHash<QString, int> advances;
    static QString advancesFont;
    if (const QString key = font.key(); key != advancesFont) {
        advances.clear();
        advancesFont = key;
    }
    const QFontMetrics fm(font);
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        const QString caption = view->model()->headerData(c, Qt::Horizontal).toString();
        auto advance = advances.constFind(caption);
        if (advance == advances.constEnd())
            advance = advances.insert(caption, fm.horizontalAdvance(caption));
        const int need = *advance + 24;
        if (view->columnWidth(c) < need)
            view->setColumnWidth(c, need);
    }
}

void GenericListPage::applyColumns()
{
    const DisplayRights r = displayRights(ctx_.rights);
    for (const ColumnSpec &c : desc_->columns)
        current().grid->setColumnVisible(c.field, columnVisible(c.rule, r).value_or(true));
    // Columns that a setting of the settings row switches on (hidden otherwise).
    for (const PageDescriptor::SettingColumns &s : desc_->settingColumns) {
        const DataModule *business = DataModule::live(QStringLiteral("TdtmdlBusiness"));
        const rules::RuleContext ctx = business ? business->ruleContext() : rules::RuleContext{};
        const bool on = ctx.setting && ctx.setting(s.setting).toString().trimmed() == s.value;
        if (!on)
            for (const QString &f : s.fields)
                current().grid->setColumnVisible(f, false);
    }
}

void GenericListPage::applyFooters()
{
    PageGrid *g = current().grid;
    g->setFooterSums(desc_->sums);
    if (desc_->contractCosts) {
        g->setFooterText(QStringLiteral("cost"), [](const QString &text) {
            return AvgCost.actual ? QString::number(*AvgCost.actual, 'f', 4) : text;
        });
        g->setFooterText(QStringLiteral("yccost"), [](const QString &text) {
            return AvgCost.estimated ? QString::number(*AvgCost.estimated, 'f', 4) : text;
        });
    }
    if (desc_->exchangeCostFooter) {
        g->setFooterText(QStringLiteral("usdcost"), [g](const QString &text) {
            // Only while the footer shows: the totals read every row.
            if (!g->statisticsMode())
                return text;
            return exchangeCostFooter(g->model()->columnSum(QStringLiteral("totalcost")),
                                      g->model()->columnSum(QStringLiteral("netamount")), text);
        });
    }
}

void GenericListPage::refreshCommands()
{
    Dataset *ds = dataset();
    const bool hasRows = ds && ds->isOpen() && !ds->isEmpty();
    commands_ = desc_ ? commandStates(*desc_, hasRows) : QHash<QString, bool>{};
    refreshMenuItems();
    emit commandsChanged();
}

void GenericListPage::runCommand(const QString &command)
{
    // The page's commands act on the page, whatever code an editor opened from it set since:
    // the proforma invoices' editor sets their kind's 11 over their page's 12.
    if (desc_)
        session().ModuleCode = desc_->code;
    if (command == QStringLiteral("新建"))
        newRecord();
    else if (command == QStringLiteral("编辑"))
        editRecord();
    else if (command == QStringLiteral("查找"))
        findRecord();
    else if (command == QStringLiteral("履约"))
        executeContract();
    else if (command == QStringLiteral("备货"))
        stockUp();
    else
        ListPage::runCommand(command); // the output commands, through the command registry
}

QVariant GenericListPage::currentKey() const
{
    Dataset *ds = dataset();
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return {};
    const QVariant v = ds->value(desc_->keyField);
    return v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v;
}

RecordRequest GenericListPage::request(bool newRecord) const
{
    RecordRequest r;
    r.moduleCode = desc_ ? desc_->code : 0;
    r.key = currentKey().toString();
    r.newRecord = newRecord;
    r.parent = window();
    r.rights = ctx_.rights;
    r.list = dataset();
    r.day = calendar_ ? calendar_->selectedDate() : day_;
    r.showSearchResult = [page = QPointer<GenericListPage>(const_cast<GenericListPage *>(this))](
                             const QString &sql, const QVariantMap &params, QString *error) {
        return page && page->showSearchResult(sql, params, error);
    };
    return r;
}

void GenericListPage::setStatus(const QString &text) const
{
    showStatusText(text);
}

bool GenericListPage::openEditor(bool newRecord)
{
    const int code = desc_->code;
    if (!hasRecordView(RecordView::Editor, code))
        return false;
    QString error;
    loadLists(desc_->editorLists, &error);
    const QVariant key = currentKey();
    // Errors while the record loads are not shown: the editor opens on what there is. An
    // editor that loads its record itself does so after an open one has settled its edits.
    if (key.isValid() && !editorLoadsRecord(code))
        runLoads(editLoads(code, key));
    openRecordView(RecordView::Editor, request(newRecord));
    return true;
}

void GenericListPage::newRecord()
{
    if (!desc_ || !dataset())
        return;
    if (!ctx_.rights.newRight) {
        showMessage(this, kTitle, noNewRightText());
        return;
    }
    const int code = desc_->code;
    if (const DocumentKind *kind = kindFor(code); kind && kind->newWithoutNumber) {
        // A kind whose New makes a blank record for its editor (no number dialog).
        kind->newWithoutNumber(request(true));
        return;
    }
    const std::optional<QString> key = runNumberDialog(window(), code);
    if (!key)
        return;
    reload();
    if (Dataset *ds = dataset(); ds && ds->isOpen())
        ds->locate(desc_->keyField, *key);
    openEditor(true);
}

void GenericListPage::editRecord()
{
    if (!desc_ || !dataset())
        return;
    const int code = desc_->code;
    if (const auto refusal = editRefusal(code, ctx_.rights)) {
        showMessage(this, kTitle, *refusal);
        return;
    }
    if (!hasRecordView(RecordView::Editor, code)) {
        showMessage(this, kTitle, noEditorText());
        return;
    }
    QElapsedTimer clock;
    clock.start();
    setStatus(QStringLiteral("正在启动编辑窗口，请稍候..."));
    {
        WaitCursor wait;
        openEditor(false);
    }
    setStatus(QStringLiteral("响应时间：") + QString::number(clock.elapsed() / 1000.0) + QStringLiteral("秒"));
}

void GenericListPage::findRecord()
{
    if (!desc_)
        return;
    if (!openRecordView(RecordView::Search, request(false)) && desc_->searchable)
        showMessage(this, kTitle, windowMissingText());
}

void GenericListPage::executeContract()
{
    if (!desc_ || !dataset() || desc_->executionKey.isEmpty())
        return;
    const int code = desc_->code;
    if (!hasRecordView(RecordView::Execution, code)) {
        showMessage(this, kTitle, windowMissingText());
        return;
    }
    WaitCursor wait;
    QVariant key = dataset()->value(desc_->executionKey);
    if (key.typeId() == QMetaType::QString)
        key = key.toString().trimmed();
    runLoads(executionLoads(code, key));
    openRecordView(RecordView::Execution, request(false));
}

void GenericListPage::stockUp()
{
    // Only where the page offers it (the export contracts, the business progress).
    if (!desc_ || !commands_.value(QStringLiteral("备货")))
        return;
    if (!openRecordView(RecordView::StockUp, request(false)))
        showMessage(this, kTitle, windowMissingText());
}

void registerListPages()
{
    // A page of its own that a subsystem registered (the commodity page) stays.
    for (const QString &caption : pageCaptions())
        if (!hasPage(caption))
            registerPage(caption, [caption](QWidget *parent) { return new GenericListPage(caption, parent); });
}

} // namespace kv::lists

#include "moc_listpage.cpp"
