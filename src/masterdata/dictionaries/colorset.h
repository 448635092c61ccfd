#pragma once
// `TfrmColorset` ("颜色管理"): the colour dictionary (table color: colorno 色号, color_c 中文名称,
// color_e 英文名称) and the pick of a colour's English name into the opener's target (the
// commodity's colour, an assortment row's colour).
//
// Rows are typed into the grid (a key, F2 or, without a target, a double click starts an
// edit) and written when posted; "增加颜色" appends a row, "删除颜色" deletes the current one
// at once. The search ("查找颜色") lists the colours whose number, Chinese or English name
// contains the text, ignoring case, with the text bound and its wildcards taken literally;
// "全部" or an empty text lists all. A click on a column title sorts the grid (MakeSort).
// "选取颜色" and a double click pick; without a target the pick button is hidden, and an
// opener that picks by double click only (the commodity editor) hides it too. Closing writes
// an edit in progress (a new row left empty is dropped) and lists all colours again.
#include "forms/picktarget.h"
#include "data/rights.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class Dataset;
namespace forms { class LineGrid; }

enum class ColourSearch { Number, Chinese, English, All };
// The colour list's query for a search.
BoundQuery colourSearchQuery(ColourSearch by, const QString &text);

class TfrmColorset : public QDialog {
    Q_OBJECT
public:
    // `pickButton`: whether "选取颜色" shows beside the double click (with a target).
    TfrmColorset(Dataset *colours, forms::PickTargetPtr target, QWidget *parent = nullptr, bool pickButton = true);
    // Opens the main data module's colour list modally.
    static void pick(QWidget *parent, const forms::PickTargetPtr &target, bool pickButton = true);

    forms::LineGrid *grid() const { return grid_; }
    QRadioButton *byNumber = nullptr;  // "按色号"
    QRadioButton *byChinese = nullptr; // "按中文颜色名称"
    QRadioButton *byEnglish = nullptr; // "按英文颜色名称"
    QRadioButton *byAll = nullptr;     // "全部"
    QLineEdit *searchEdit = nullptr;
    QPushButton *searchButton = nullptr;
    QPushButton *addButton = nullptr;    // "增加颜色"
    QPushButton *deleteButton = nullptr; // "删除颜色"
    QPushButton *pickButton = nullptr;   // "选取颜色"
    QPushButton *exitButton = nullptr;   // "退出"

    bool search();
    void addColour();
    bool deleteColour();
    bool pickColour();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ColourSearch searchKind() const;

    Dataset *colours_ = nullptr;
    forms::PickTargetPtr target_;
    forms::LineGrid *grid_ = nullptr;
    QString originalSql_;
};

} // namespace kv
