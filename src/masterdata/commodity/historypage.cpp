/*
 * Shows a commodity's earlier prices on five tabs, each with its own read-only dataset and grid.
 * Setting the commodity only stores its code; rows are read when a tab becomes current or when the
 * widget is already visible. Each tab remembers the code it was last read for, so going back to it
 * costs no query. The numeric value of a history is its index in the arrays and its tab position
 * alike.
 */
#include "masterdata/commodity/historypage.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "forms/linegrid.h"

#include <QVBoxLayout>

namespace kv::commodity {

HistoryPages::HistoryPages(const Db &db, const HistoryPrices &prices, QWidget *parent, const QString &window)
    : QTabWidget(parent), prices_(prices), window_(window)
{
    setObjectName(QStringLiteral("PageControl2"));
    for (History h : kHistories) {
        // kHistories has to run in the order of the enum values: addTab appends, and loadCurrent
        // turns the tab index back into a History.
        const int i = int(h);
        const HistoryKind &kind = historyKind(h);
        shown_[i] = historyVisible(h, prices_);
        rows_[i] = new Dataset(db, QStringLiteral("history%1").arg(i), this);
        rows_[i]->setReadOnly(true);
        auto *page = new QWidget(this);
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(2, 2, 2, 2);
        grids_[i] = new forms::LineGrid(page);
        grids_[i]->setObjectName(QStringLiteral("dxDBGrid6%1").arg(i + 1));
        grids_[i]->setAccessibleCaption(kind.title);
        v->addWidget(grids_[i]);
        pages_[i] = page;
        addTab(page, kind.title);
        // A history without rights is hidden, not left out, so the positions of the later tabs do
        // not shift.
        setTabVisible(i, shown_[i]);
    }
    // Connected after the tabs are added, because adding the first one already changes the current
    // tab and would start a read without a commodity.
    connect(this, &QTabWidget::currentChanged, this, [this] { loadCurrent(); });
}

void HistoryPages::setCommodity(const QString &code)
{
    code_ = code;
    if (isVisible())
        loadCurrent();
}

bool HistoryPages::loadCurrent()
{
    const int i = currentIndex();
    if (i < 0 || i >= 5 || !shown_[i])
        return false;
    return load(History(i));
}

bool HistoryPages::load(History h, QString *error)
{
    const int i = int(h);
    if (!shown_[i])
        return false;
    Dataset *rows = rows_[i];
    // isOpen is needed as well: loadedFor_ starts empty and would match an empty code before
    // anything was read.
    if (loadedFor_[i] == code_ && rows->isOpen())
        return true;
    const BoundQuery q = historyQuery(h, code_, historyScope(rows->db(), h), prices_);
    rows->setQuery(q);
    DbError err;
    if (!rows->open(&err)) {
        if (error)
            *error = err.message;
        return false;
    }
    // Set only after a successful open, so a failed read is tried again the next time.
    loadedFor_[i] = code_;
    const QList<HistoryColumn> columns = historyColumns(h, prices_);
    // Two decimals give the format "#,0.00"; a negative count leaves the field without a format.
    for (const HistoryColumn &c : columns)
        if (c.decimals >= 0)
            rows->setFieldFormat(c.field, QStringLiteral("#,0.") + QString(c.decimals, QLatin1Char('0')));
    // The columns are built once, after the first open; later reads refill the same dataset.
    if (grids_[i]->columns().isEmpty()) {
        QList<forms::LineColumn> shown;
        for (const HistoryColumn &c : columns)
            shown.append({.field = c.field, .caption = c.caption, .readOnly = true});
        grids_[i]->setColumns(rows, shown);
        grids_[i]->setReadOnly(true);
        grids_[i]->setLayoutKey(window_ + QLatin1Char('/') + grids_[i]->objectName());
    }
    return true;
}

} // namespace kv::commodity

#include "moc_historypage.cpp"
