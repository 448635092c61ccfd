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
// button); while one line window is open no second one opens.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

namespace kv {
class Dataset;
namespace forms {
class Form;
class LineGrid;
}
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
};

class TfrmPrceComEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrceComEdit(const LineWindowOpener &opener);
    ~TfrmPrceComEdit() override;

    // The shared modeless window on the opener's current line (the open line window, raised,
    // when there is one).
    static TfrmPrceComEdit *showShared(const LineWindowOpener &opener);
    // The line window open now, modal or not.
    static TfrmPrceComEdit *current();

    // "增加一行": stores the setting, closes the window when it is now off, then runs the
    // opener's add-line command.
    void addLine();
    void stepBack();
    void stepOn();
    // Slot 1 to 5: photo, 图片二 … 图片五.
    bool insertPicture(int slot, const QString &file);
    bool deletePicture(int slot);

    forms::Form *form() const { return form_; }
    forms::LineGrid *lineList() const { return list_; }
    QCheckBox *showSetting() const { return showSetting_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *onButton() const { return on_; }
    QPushButton *addLineButton() const { return add_; }
    picture::PicturePane *picture(int slot) const;
    Dataset *photoRow() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showLine();
    bool mayChange();
    bool postLine();
    void storeSetting();

    LineWindowOpener opener_;
    QPointer<Dataset> lines_;
    LinePhotos *photos_ = nullptr;
    forms::Form *form_ = nullptr;
    forms::LineGrid *list_ = nullptr;
    QCheckBox *showSetting_ = nullptr;
    QPushButton *back_ = nullptr;
    QPushButton *on_ = nullptr;
    QPushButton *add_ = nullptr;
    QList<picture::PicturePane *> panes_;
};

} // namespace kv::quotations
