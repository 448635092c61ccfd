#pragma once
// `TfrmDayang` ("样品制作说明", "样品制作说明---(只读)"): the making sheet of one sample line —
// brand, the sample kind (eight in one row), dates, the instructions and five pictures. It
// edits the current row of the sample editor's sheet dataset (the editor found or made it for
// the line), so typed text stays in that row until the editor's save: the row is never read
// again while the window is open, nor when it comes back from the enlarged picture view.
// Pictures of every format the picture layer reads are stored as JPEG (quality 90), fitted
// into the settings' picture size. The sheet is read-only while the sample editor is.
#include <QDialog>
#include <QString>

class QButtonGroup;
class QPushButton;

namespace kv {
class Dataset;
namespace forms {
class Form;
}
namespace picture {
class PicturePane;
}
}

namespace kv::quotations {

// The sample kinds in the order of the line grid's list and of the sheet's row of choices.
const QStringList &sampleKinds();
const QStringList &sheetKinds();

struct SheetFacts {
    QString number; // the sample's number
    QString gsitem;
    QString khitem;
};

class TfrmDayang : public QDialog {
    Q_OBJECT
public:
    // The sheet window of `owner` on the current row of `sheets` (one per owner, shown again).
    static TfrmDayang *showFor(QWidget *owner, Dataset *sheets, const SheetFacts &facts, bool readOnly);
    // Closes the owner's sheet window (another sample was loaded).
    static void forgetShown(QWidget *owner);

    // The slot's picture (1 photo … 5 图片五) from a file, fitted; false with the message shown.
    bool insertPicture(int slot, const QString &file);
    void deletePicture(int slot);
    // The enlarged view of a slot.
    void showPicture(int slot);
    static QString pictureField(int slot);

    forms::Form *form() const { return form_; }
    QButtonGroup *kinds() const { return kinds_; }
    picture::PicturePane *pane(int slot) const { return panes_.value(slot - 1); }
    QPushButton *insertButton(int slot) const { return insertButtons_.value(slot - 1); }
    QPushButton *deleteButton(int slot) const { return deleteButtons_.value(slot - 1); }
    bool isReadOnly() const { return readOnly_; }

    // Stands in for the enlarged view in tests (the view is modal).
    static void setPictureViewHook(std::function<void(TfrmDayang *, int slot)> hook);

protected:
    void done(int result) override;

private:
    TfrmDayang(QWidget *owner, Dataset *sheets, const SheetFacts &facts, bool readOnly);
    void build(const SheetFacts &facts);
    void showPictures();
    void setReadOnly(bool readOnly);

    Dataset *sheets_;
    forms::Form *form_ = nullptr;
    QButtonGroup *kinds_ = nullptr;
    QList<picture::PicturePane *> panes_;
    QList<QPushButton *> insertButtons_, deleteButtons_;
    bool readOnly_ = false;
};

} // namespace kv::quotations
