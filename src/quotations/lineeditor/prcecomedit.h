#pragma once
// `TfrmPrceComEdit` ("商品信息编辑窗口"): the current line of an open quotation or inquiry as a
// form — names, quantities, price, carton data, weights — with the line's five pictures and a
// list of the lines beside it. It edits the opener's line dataset itself, so a change here is
// a change of the line, written as the opener writes its lines; pictures are written at once
// (quotations/details/linephotos.h).
//
// The opener names everything the window needs of it: its lines, its number, whether it is an
// inquiry, why its record may not change now, and its add-line and HS-code commands. Opened
// modeless as one shared window that stays on top (the add-line command with the setting
// "显示此编辑窗口" on, a double click on a line) or modal (the line menu and the description's
// button); an opener has one line window at a time (linewindow.h).
#include "quotations/lineeditor/linewindow.h"

#include <QList>
#include <QStringList>

namespace kv {
namespace picture {
class PicturePane;
}
}

namespace kv::quotations {

class LinePhotos;

struct LineWindowOpener {
    QWidget *editor = nullptr;                          // the opener window (parent)
    Dataset *lines = nullptr;                           // its lines, on the line to show
    QString number;                                     // the quotation's or inquiry's number
    bool inquiry = false;                               // units and packages in Chinese, no HS code
    QStringList hidden;                                 // fields the person may not see (lineWindowHiddenFields)
    std::function<std::optional<QString>()> refusal;    // why the record may not change now (nullopt: it may)
    std::function<void()> addLine;                      // the opener's add-line command
    std::function<void()> pickHsCode;                   // the opener's HS-code picker for the current line
    LineWindowHost host() const { return {editor, lines, refusal, addLine, pickHsCode}; }
};

class TfrmPrceComEdit : public LineWindow {
    Q_OBJECT
public:
    explicit TfrmPrceComEdit(const LineWindowOpener &opener);
    ~TfrmPrceComEdit() override;

    // The shared modeless window on the opener's current line (the open line window, raised,
    // when there is one).
    static TfrmPrceComEdit *showShared(const LineWindowOpener &opener);
    // The quotation line window open now, modal or not.
    static TfrmPrceComEdit *current();

    // Slot 1 to 5: photo, 图片二 … 图片五.
    bool insertPicture(int slot, const QString &file);
    bool deletePicture(int slot);

    picture::PicturePane *picture(int slot) const;
    Dataset *photoRow() const;

protected:
    void lineShown(bool empty) override;

private:
    LineWindowOpener opener_;
    LinePhotos *photos_ = nullptr;
    QList<picture::PicturePane *> panes_;
};

} // namespace kv::quotations
