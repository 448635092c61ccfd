#pragma once
// The page "以往价格情况" of the commodity editor: five grids of earlier prices (export
// contracts, purchase contracts, quotations, factory quotations, shipments), each read by its
// own query (data/pricehistory.h) when its tab is chosen, within the person's reference scope
// for that history, with only the columns the person may see. Their layouts are kept.
#include "data/pricehistory.h"

#include <QTabWidget>

namespace kv {
class Dataset;
class Db;
namespace forms {
class LineGrid;
}
}

namespace kv::commodity {

class HistoryPages : public QTabWidget {
    Q_OBJECT
public:
    // The grids keep their layouts under `window` (the window class they show in).
    HistoryPages(const Db &db, const HistoryPrices &prices, QWidget *parent = nullptr,
                 const QString &window = QStringLiteral("TfrmCommodityEdit"));

    // The commodity shown; the grids are read again when their tab is next chosen.
    void setCommodity(const QString &code);
    // Reads the history of the tab shown (or `h`) now; false after a failed read.
    bool load(History h, QString *error = nullptr);
    bool loadCurrent();

    forms::LineGrid *grid(History h) const { return grids_[int(h)]; }
    Dataset *rows(History h) const { return rows_[int(h)]; }
    int tabOf(History h) const { return indexOf(pages_[int(h)]); }
    bool isShown(History h) const { return shown_[int(h)]; }

private:
    HistoryPrices prices_;
    QString window_;
    QString code_;
    forms::LineGrid *grids_[5] = {};
    Dataset *rows_[5] = {};
    QWidget *pages_[5] = {};
    bool shown_[5] = {};
    QString loadedFor_[5];
};

} // namespace kv::commodity
