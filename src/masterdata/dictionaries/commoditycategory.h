#pragma once
// `TfrmCommodityCategory` ("商品类别维护"): the categories of one level of the four-level
// commodity category tree (大类, 小类, 子类, 细类), under the opener's commodity's category of
// the level above.
//
// The opener passes the level and its commodity (dict::CategoryLevel); the window never reads
// a level left behind by another window. Names are typed into the grid; "增加" writes what is
// pending at once (the category named last included) and appends a row of the level under the
// parent for the next name (refused with the name of the missing level when the commodity has
// no category of the level above), "删除" deletes the current row after asking, "保存" and
// closing write the rows in one batch; every write re-reads the four category lists of the
// commodity editor. A failed write says why and keeps the window open. New rows left without
// a name are never written. Renaming or deleting a category changes neither the commodities that name it nor
// its child categories.
#include "masterdata/dictionaries/picktargets.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kv {

class Dataset;
struct DbError;
namespace forms { class LineGrid; }

// The categories of `level` (bound), under its parent for the levels below 大类.
bool loadCategories(Dataset &categories, const dict::CategoryLevel &level, DbError *err = nullptr);
// Why no category can be added at `level` (no level, or the commodity has no category of the
// level above); empty when one can.
QString categoryRefusal(const dict::CategoryLevel &level);
// Appends a category row of `level` under its parent; false with *message when the commodity
// has no category of the level above.
bool appendCategory(Dataset &categories, const dict::CategoryLevel &level, QString *message);
// Writes the categories in one batch; new rows without a name are dropped first.
bool saveCategories(Dataset &categories, DbError *err = nullptr);

class TfrmCommodityCategory : public QDialog {
    Q_OBJECT
public:
    TfrmCommodityCategory(const dict::CategoryLevel &level, Dataset *categories, QWidget *parent = nullptr);
    // Opens the level modally over the main data module's category dataset.
    static void open(QWidget *parent, const dict::CategoryLevel &level);

    forms::LineGrid *grid() const { return grid_; }
    QLabel *parentLabel = nullptr;
    QPushButton *addButton = nullptr;    // "增加"
    QPushButton *deleteButton = nullptr; // "删除"
    QPushButton *saveButton = nullptr;   // "保存"

    bool addCategory();
    bool deleteCategory();
    // Writes and re-reads the category lists; false (the reason shown) when the write failed.
    bool save();

protected:
    void done(int result) override;

private:
    dict::CategoryLevel level_;
    Dataset *categories_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
};

} // namespace kv
