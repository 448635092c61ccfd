/*
 * Turns a declared list of criteria into a grid of check boxes and entry controls, and runs the
 * search they describe. The constructor adds one Row per criterion in the declared order, so index
 * i means the same criterion in spec_.criteria, in rows_ and in the list from readEntries. A
 * search reads the controls as plain texts, has buildSearch make the SQL from them and hands it to
 * the page's callback; it closes the dialog only once that callback has reported success. Lookup
 * lists are read while the rows are built. The named dialog classes come from one macro list and
 * are registered by page code.
 */
#include "lists/search/searchdialog.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "lists/listpage.h"
#include "lists/pagedescriptor.h"
#include "lists/search/searchspecs.h"
#include "forms/dosmove.h"
#include "data/logincontext.h"
#include "forms/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlRecord>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kv::lists::search {

namespace {


// The list page's connection comes first, so the lookups are read where the page reads its rows.
// With neither a page nor the business module the result is a default Db, which is why search()
// tests isValid() before it asks for the kind.
Db connectionOf(const RecordRequest &r)
{
    if (r.list)
        return r.list->db();
    return dtmdlBusiness ? dtmdlBusiness->connection() : Db();
}

// A row whose code is blank after trimming is skipped, because the empty code already stands for
// "nothing chosen" in the combo box. A failed query returns an empty list and puts the message and
// its cause into *error on two lines.
QList<ListItem> readItems(const Db &db, const QString &sql, const QVariantMap &params, const QString &codeColumn,
                          const QString &nameColumn, QString *error)
{
    QList<ListItem> items;
    DbError err;
    auto q = db.exec(sql, params, &err);
    if (!q) {
        if (error)
            *error = err.message + QLatin1Char('\n') + err.cause;
        return items;
    }
    // The column positions are looked up once, before the rows are read. A name position of -1
    // makes the item show its code alone.
    const int code = q->record().indexOf(codeColumn);
    const int name = nameColumn.isEmpty() ? -1 : q->record().indexOf(nameColumn);
    while (q->next()) {
        ListItem it;
        it.code = q->value(code).toString().trimmed();
        if (it.code.isEmpty())
            continue;
        // Code "C01" with name "North" shows as "C01  North".
        it.text = name < 0 ? it.code : it.code + QStringLiteral("  ") + q->value(name).toString().trimmed();
        items << it;
    }
    return items;
}

// The page's partner list of that dataset; all partners when the page has none.
PartnerList partnerListOf(int moduleCode, const QString &dataset)
{
    // The first list with this dataset wins. A page without a descriptor and a page that lacks the
    // dataset both fall through to the plain customer list.
    if (const PageDescriptor *d = descriptorForCode(moduleCode))
        for (const PartnerList &l : d->lists)
            if (l.dataset == dataset)
                return l;
    PartnerList all;
    all.dataset = dataset;
    all.select = QStringLiteral("select * from customer");
    return all;
}

// A masked date edit holds its separators even when nothing was typed.
QString maskedText(const QLineEdit *e)
{
    QString t = e->text();
    // An untouched mask leaves only its dashes, which gives an empty string here. A partly typed
    // day is returned as it stands, so that the search can quote it in its message.
    QString digits = t;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    return digits.isEmpty() ? QString() : t;
}

// Override cursors form a stack, so each set needs exactly one restore. The destructor gives it on
// every way out of the scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Each source has its own select, and only the partner list has a name beside its code. An unknown
// scope or a criterion without a source gives an empty list and leaves *error untouched.
QList<ListItem> lookupItems(const Db &db, const Criterion &c, int moduleCode, int scopeLevel, QString *error)
{
    switch (c.source) {
    case ListSource::Partners: {
        // This is a copy, so its select can be narrowed to the two columns the box needs while the
        // page's descriptor stays as it is.
        PartnerList l = partnerListOf(moduleCode, c.partnerList);
        l.select = QStringLiteral("select cust_id, customer from customer"); // what the list shows
        // The reference scope is asked for only when the list names an item to check; otherwise an
        // empty one is passed on.
        const QString scope = l.refItem.isEmpty() ? QString() : CheckRefrence(db, l.refItem, l.refCategory);
        const PageQuery q = partnerListQuery(l, scope, scopeLevel);
        QList<ListItem> items = readItems(db, q.sql, q.params, QStringLiteral("cust_id"), QStringLiteral("customer"), error);
        // Sorting here by character value keeps the order independent of the database's collation.
        std::sort(items.begin(), items.end(), [](const ListItem &a, const ListItem &b) { return a.code < b.code; });
        return items;
    }
    case ListSource::Persons: {
        // The persons whose records the page's scope lets the user see.
        QString where;
        // ScopeAll adds no condition. The placeholder names must be those that scopeParams()
        // supplies.
        if (scopeLevel == ScopeDepart)
            where = QStringLiteral(" where depart_id=:scope_depart_id");
        else if (scopeLevel == ScopeOwn)
            where = QStringLiteral(" where name=:scope_salesman");
        else if (scopeLevel != ScopeAll)
            return {};
        return readItems(db, QStringLiteral("select name from person") + where + QStringLiteral(" order by name"),
                         scopeParams(), QStringLiteral("name"), {}, error);
    }
    case ListSource::Currencies:
        return readItems(db, QStringLiteral("select curency from curency order by curency"), {}, QStringLiteral("curency"),
                         {}, error);
    case ListSource::Departments:
        return readItems(db, QStringLiteral("select depart from depart order by depart"), {}, QStringLiteral("depart"), {},
                         error);
    case ListSource::InspectionStates:
        return readItems(db, QStringLiteral("select item from samplefrom where category='验货' order by item"), {},
                         QStringLiteral("item"), {}, error);
    case ListSource::None:
        break;
    }
    return {};
}

// The spec and the request are copied into members before anything else, because buildRow reads
// both and the button handlers need them long after the caller's references may be gone.
SearchDialog::SearchDialog(const SearchDialogSpec &spec, const RecordRequest &request, QWidget *parent)
    : QDialog(parent), spec_(spec), request_(request)
{
    setObjectName(spec_.windowClass.mid(1)); // "frmContractLocate"
    setWindowTitle(spec_.titleFor(request_.moduleCode));
    // setWindowFlags replaces the whole set, so every wanted flag is gathered first and set in one
    // call.
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (spec_.stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);

    auto *layout = new QVBoxLayout(this);
    // The window follows the layout's size hint, so the user cannot resize it and it fits the rows
    // that are shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!spec_.hint.isEmpty()) {
        auto *hint = new QLabel(spec_.hint, this);
        hint->setObjectName(QStringLiteral("hintLabel"));
        layout->addWidget(hint);
    }
    auto *grid = new QGridLayout;
    // Column 0 holds the check boxes, column 1 the entries and column 2 the "..." buttons. The
    // minimum keeps the entries usable when a dialog has only narrow controls.
    grid->setColumnMinimumWidth(1, 300);
    for (int i = 0; i < spec_.criteria.size(); ++i)
        buildRow(i, grid);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    searchButton_ = new QPushButton(spec_.searchCaption, this);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(searchButton_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The call goes through the virtual search(), so a subclass's override runs. Its result is not
    // needed here, since search() closes the dialog itself.
    connect(searchButton_, &QPushButton::clicked, this, [this] { search(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (spec_.dosMove)
        DosMove::install(this);
}

// Makes the controls of criterion i and appends them to rows_ as the last step. It must run once
// per criterion and in order, or the indexes of rows_ and spec_.criteria drift apart.
void SearchDialog::buildRow(int i, QGridLayout *grid)
{
    const Criterion &c = spec_.criteria[i];
    const QString caption = c.captionFor(request_.moduleCode);
    Row row;
    row.tick = new QCheckBox(caption, this);
    // The names count from 1: criterion 0 gets "CheckBox1".
    row.tick->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
    grid->addWidget(row.tick, i, 0);

    auto *area = new QHBoxLayout;
    auto lineEdit = [&](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setAccessibleName(name);
        return e;
    };
    auto dateEdit = [&](const QString &name) {
        auto *e = new QDateEdit(QDate::currentDate(), this);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        e->setAccessibleName(name);
        return e;
    };
    // Adds the two ends of a range with "至" between them. The order matters: the first entry
    // becomes the lower bound and the second the upper one. The maker is a parameter, so line
    // edits, masked edits and date edits share this code.
    auto pair = [&](auto make) {
        row.entries << make(caption + QStringLiteral(" 起"));
        area->addWidget(row.entries.back(), 1);
        area->addWidget(new QLabel(QStringLiteral("至"), this));
        row.entries << make(caption + QStringLiteral(" 止"));
        area->addWidget(row.entries.back(), 1);
    };
    switch (c.kind) {
    case Kind::Text:
    case Kind::NumberEqual:
        row.entries << lineEdit(caption);
        break;
    case Kind::Lookup: {
        auto *box = new QComboBox(this);
        box->setAccessibleName(caption);
        QString error;
        const QList<ListItem> items = lookupItems(connectionOf(request_), c, request_.moduleCode,
                                                  request_.rights.viewScope, &error);
        // The texts and row.codes grow in step, so a combo index leads straight to its code. Index
        // 0 is blank in both and means that nothing is chosen.
        QStringList texts{QString()};
        row.codes << QString();
        for (const ListItem &it : items) {
            texts << it.text;
            row.codes << it.code;
        }
        // A model filled at once: a list of every partner can hold many thousand items.
        box->setModel(new QStringListModel(texts, box));
        // With uniform sizes the view need not measure every item before it opens.
        if (auto *view = qobject_cast<QListView *>(box->view()))
            view->setUniformItemSizes(true);
        // A failed read does not stop the dialog: the box keeps its blank item and the tooltip
        // tells why there is no more.
        if (!error.isEmpty())
            box->setToolTip(QStringLiteral("列表读取出错：") + error);
        row.entries << box;
        break;
    }
    case Kind::FixedList: {
        auto *box = new QComboBox(this);
        box->setEditable(true);
        box->addItems(c.items);
        // Filling an empty box selects its first item; -1 takes that back, so the field starts
        // empty.
        box->setCurrentIndex(-1);
        box->setAccessibleName(caption);
        row.entries << box;
        break;
    }
    case Kind::DateRange:
        if (c.masked) {
            // Unlike a QDateEdit, which holds a day from the start, a masked line edit can be left
            // empty.
            pair([&](const QString &name) {
                QLineEdit *e = lineEdit(name);
                e->setInputMask(QStringLiteral("9999-99-99"));
                return e;
            });
        } else {
            pair(dateEdit);
        }
        break;
    case Kind::NumberRange:
        pair(lineEdit);
        break;
    case Kind::Month: {
        // The spin box clamps to 1 to 12, also when fill() sets a value outside that range.
        auto *spin = new QSpinBox(this);
        spin->setRange(1, 12);
        spin->setValue(1);
        spin->setAccessibleName(caption);
        row.entries << spin;
        break;
    }
    case Kind::DateEqual:
        row.entries << dateEdit(caption);
        break;
    // A flag is its check box alone, so row.entries stays empty.
    case Kind::Flag:
        break;
    }
    // The range kinds have already placed their entries through pair(); only the single controls
    // are still to be added.
    if (area->isEmpty())
        for (QWidget *w : row.entries)
            area->addWidget(w, 1);
    // For a range, the declared object name goes to the lower end only.
    if (!c.objectName.isEmpty() && !row.entries.isEmpty())
        row.entries.front()->setObjectName(c.objectName);
    grid->addLayout(area, i, 1);

    if (c.phrases != Phrases::None) {
        row.phrases = new QToolButton(this);
        row.phrases->setText(QStringLiteral("..."));
        row.phrases->setAccessibleName(caption + QStringLiteral(" 数据字典"));
        row.phrases->setToolTip(QStringLiteral("从数据字典选取"));
        // The index is captured by value, because i ends with this call while the button lives on.
        connect(row.phrases, &QToolButton::clicked, this, [this, i] { openPhrases(i); });
        grid->addWidget(row.phrases, i, 2);
    }

    // A criterion of another page still gets its row, disabled, so that the indexes stay aligned.
    // readEntries then reports it as not ticked.
    const bool enabled = c.enabledFor(request_.moduleCode);
    row.tick->setEnabled(enabled);
    for (QWidget *w : row.entries)
        w->setEnabled(enabled);
    if (!enabled && c.hiddenElsewhere) {
        // The whole row: its entries and the labels between them ("至").
        row.tick->hide();
        for (int k = 0; k < area->count(); ++k)
            if (QWidget *w = area->itemAt(k)->widget())
                w->hide();
    }
    rows_ << row;
}

// This accessor and the next two accept any index: outside the rows they return null or an empty
// list.
QCheckBox *SearchDialog::tick(int i) const { return i >= 0 && i < rows_.size() ? rows_[i].tick : nullptr; }

QList<QWidget *> SearchDialog::entries(int i) const { return i >= 0 && i < rows_.size() ? rows_[i].entries : QList<QWidget *>{}; }

QToolButton *SearchDialog::phraseButton(int i) const { return i >= 0 && i < rows_.size() ? rows_[i].phrases : nullptr; }

// Matches either the caption shown on this page or the default one. An enabled match is returned
// at once; a disabled one is remembered and used only when no enabled match follows.
int SearchDialog::criterion(const QString &caption) const
{
    // Of two criteria with one caption (one per page), the one this page uses.
    int found = -1;
    for (int i = 0; i < spec_.criteria.size(); ++i)
        if (spec_.criteria[i].captionFor(request_.moduleCode) == caption || spec_.criteria[i].caption == caption) {
            if (spec_.criteria[i].enabledFor(request_.moduleCode))
                return i;
            if (found < 0)
                found = i;
        }
    return found;
}

// Surplus values are ignored, and entries without a value keep what they hold. Ticking works on a
// disabled row too, but readEntries still counts that row as off.
void SearchDialog::fill(int i, const QStringList &values)
{
    if (i < 0 || i >= rows_.size())
        return;
    Row &row = rows_[i];
    row.tick->setChecked(true);
    for (int p = 0; p < row.entries.size() && p < values.size(); ++p) {
        QWidget *w = row.entries[p];
        const QString v = values[p];
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(v);
        } else if (auto *box = qobject_cast<QComboBox *>(w)) {
            // For a lookup the value is a code, not the shown text. An unknown code gives indexOf
            // -1, which max turns into 0, the blank item.
            if (box->isEditable())
                box->setEditText(v);
            else
                box->setCurrentIndex(std::max(0, int(row.codes.indexOf(v))));
        } else if (auto *d = qobject_cast<QDateEdit *>(w)) {
            // QDateEdit ignores an invalid date, so a text that is not yyyy-MM-dd leaves the day
            // as it was.
            d->setDate(QDate::fromString(v, Qt::ISODate));
        } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            spin->setValue(v.toInt());
        }
    }
}

// Gives every control's content as text in the form buildSearch reads. A part beyond the entries
// yields a null widget, all the casts fail and the result is empty.
QString SearchDialog::entryText(const Row &row, int part) const
{
    QWidget *w = row.entries.value(part);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->inputMask().isEmpty() ? e->text() : maskedText(e);
    // A lookup answers with the code behind the chosen item; an editable box answers with whatever
    // was typed or picked.
    if (auto *box = qobject_cast<QComboBox *>(w))
        return box->isEditable() ? box->currentText() : row.codes.value(box->currentIndex());
    // The ISO form is fixed here and does not depend on the display format; toDay in the search
    // model reads it back.
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(Qt::ISODate);
    if (auto *spin = qobject_cast<QSpinBox *>(w))
        return QString::number(spin->value());
    return {};
}

// Rows that are not ticked are included as well, because buildSearch matches entries to criteria
// by position.
QList<Entry> SearchDialog::readEntries() const
{
    QList<Entry> out;
    for (const Row &row : rows_) {
        Entry e;
        e.ticked = row.tick->isChecked() && row.tick->isEnabled();
        for (int p = 0; p < row.entries.size(); ++p)
            e.values << entryText(row, p);
        out << e;
    }
    return out;
}

// Builds first, then shows, then opens the totals, and closes last. Each refusal returns before
// accept(), so what the user entered stays for another try.
bool SearchDialog::search()
{
    const Db db = connectionOf(request_);
    SearchInput in;
    in.moduleCode = request_.moduleCode;
    in.scopeLevel = request_.rights.viewScope;
    // The search keeps the page's own rule: pages that list every record stay unscoped, unless
    // the search itself starts from the scope.
    const PageDescriptor *page = descriptorForCode(request_.moduleCode);
    // A page without a descriptor counts as scoped, the stricter choice.
    in.scoped = !page || page->viewScope || spec_.scopedAlways;
    // The kind decides the SQL dialect of the conditions; without a valid connection the program's
    // general DatabaseKind is used.
    in.dbKind = db.isValid() ? db.kind() : DatabaseKind;
    in.entries = readEntries();
    in.variantOn = page && !page->variantSetting.isEmpty() && settingFlag(page->variantSetting);
    const SearchBuild b = buildSearch(spec_, in);
    // No query means that b.error holds the text for the user.
    if (!b.query) {
        showMessage(this, windowTitle(), b.error);
        return false;
    }
    if (!request_.showSearchResult) {
        showMessage(this, windowTitle(), QStringLiteral("这里打开的查找不能显示结果。"));
        return false;
    }
    QString error;
    bool shown = false;
    {
        // The inner block ends the wait cursor before a message box can appear.
        WaitCursor wait;
        shown = request_.showSearchResult(b.query->sql, b.query->params, &error);
    }
    if (!shown) {
        showMessage(this, windowTitle(), QStringLiteral("查找出错，列表保持原样。\n") + error);
        return false;
    }
    // The totals are opened only after the page has shown its rows, so a failed search leaves the
    // old totals beside the old rows. A failure here gives a message, but the dialog still closes.
    if (b.companion)
        openCompanion(*b.companion);
    accept();
    return true;
}

// A companion dataset that cannot be found is passed over silently.
void SearchDialog::openCompanion(const BoundQuery &q)
{
    Dataset *ds = DataModule::find(spec_.companionDataset);
    if (!ds)
        return;
    // The dataset is closed before its text and parameters change, and is opened again with both
    // in place.
    ds->close();
    ds->setSql(q.sql);
    for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
        ds->setParam(it.key(), it.value());
    DbError err;
    if (!ds->open(&err))
        showMessage(this, windowTitle(), QStringLiteral("合计未能算出：") + err.message);
}

// Returns null for an index out of range and for a criterion without entries. Phrases belong on
// criteria whose first entry is a line edit, since the cast gives null for other controls.
forms::PickTargetPtr SearchDialog::phraseTarget(int i) const
{
    if (i < 0 || i >= rows_.size() || rows_[i].entries.isEmpty())
        return nullptr;
    // The phrase is appended to what the field holds, joined with ",".
    return std::make_shared<forms::TextPickTarget>(qobject_cast<QLineEdit *>(rows_[i].entries.front()),
                                                   QStringLiteral("mc"), forms::JoinMode::AppendComma);
}

// Two of the dictionaries share one picker and differ only in the category passed to it.
void SearchDialog::openPhrases(int i)
{
    // The phrase dictionaries are pickers by name (masterdata/phrases).
    switch (spec_.criteria[i].phrases) {
    case Phrases::ExecutionNotes:
        forms::openPicker(QStringLiteral("TfrmScope"), this, phraseTarget(i), {{QStringLiteral("category"), QStringLiteral("执行")}});
        break;
    case Phrases::BusinessScope:
        forms::openPicker(QStringLiteral("TfrmScope"), this, phraseTarget(i), {{QStringLiteral("category"), QStringLiteral("范围")}});
        break;
    case Phrases::CustNotes:
        forms::openPicker(QStringLiteral("TfrmCust_notes"), this, phraseTarget(i));
        break;
    case Phrases::None:
        break;
    }
}

// ---- the record and goods-list searches ----------------------------------------------------------------

#define KV_SEARCH_DIALOGS(X)                                                                             \
    X(TfrmContractLocate) X(TfrmPriceLocate) X(TfrmCustomerLocate) X(TfrmDocLocate) X(TfrmHxdLocate)     \
    X(TfrmPayLocate) X(TfrmWhLocate) X(TfrmCostLocate) X(TfrmAgreeLocate) X(TfrmSampleLocate)            \
    X(TfrmFaxLocate) X(TfrmPaymentApplyLocate) X(TfrmSampleListLocate) X(TfrmComListLocate)                \
    X(TfrmContractListLocate) X(TfrmPurchaseListLocate) X(TfrmOrderSumaryLocate) X(TfrmSampleTraceLocate)    \
    X(TfrmYanhuoListLocate) X(TfrmYwhzLocate) X(TfrmYFHKLocate) X(TfrmYSWHLocate) X(TfrmYFYBFLocate)         \
    X(TfrmTaxLocate) X(TfrmYwtraceLocate)

// The class name doubles as the key of its spec. The result of searchDialog is dereferenced at
// once, so every class in the list needs a spec declared under exactly that name.
#define KV_CONSTRUCTOR(Class)                                                                            \
    Class::Class(const RecordRequest &r, QWidget *parent)                                                \
        : SearchDialog(*searchDialog(QStringLiteral(#Class)), r, parent)                                 \
    {                                                                                                    \
    }
KV_SEARCH_DIALOGS(KV_CONSTRUCTOR)
#undef KV_CONSTRUCTOR

namespace {

// Gives every dialog class a maker of one common signature, so that plain function pointers can be
// kept in a table.
template <class Dialog>
std::unique_ptr<SearchDialog> create(const RecordRequest &r)
{
    return std::make_unique<Dialog>(r, r.parent);
}

} // namespace

// Goes from the page code to its spec, and from the spec's window class to the maker. It returns
// null when either step finds nothing.
std::unique_ptr<SearchDialog> makeSearchDialog(const RecordRequest &r)
{
    using Make = std::unique_ptr<SearchDialog> (*)(const RecordRequest &);
// The same class list feeds this table, so a class added there gets its constructor and its maker
// together; its declaration in the header is separate.
#define KV_MAKER(Class) {QStringLiteral(#Class), &create<Class>},
    static const QHash<QString, Make> make = {KV_SEARCH_DIALOGS(KV_MAKER)};
#undef KV_MAKER
    const SearchDialogSpec *spec = searchDialogFor(r.moduleCode);
    if (!spec)
        return nullptr;
    const auto it = make.constFind(spec->windowClass);
    return it == make.constEnd() ? nullptr : (*it)(r);
}

// One spec can serve several page codes. The handler captures nothing and finds its dialog again
// from the request's own module code.
void installSearchDialogs()
{
    for (const SearchDialogSpec &spec : searchDialogs())
        for (int code : spec.codes)
            registerSearchDialog(code, [](const RecordRequest &r) {
                // exec() blocks until the dialog closes, and the unique_ptr then destroys it.
                if (auto dlg = makeSearchDialog(r))
                    dlg->exec();
            });
}

} // namespace kv::lists::search

#include "moc_searchdialog.cpp"
