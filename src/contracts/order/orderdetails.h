#pragma once
// `TfrmOrderDetails` ("订单要求"): the production requirements of one contract line —
// materials and samples, packing and marks, making instructions, five pictures — and its
// assortment plan, from which the colour and size assortments of a plan (TfrmAssort) and the
// line's size names (TfrmSizeSet) open. The contract editors open it modally on their current
// line (a stored one) with the side rows of their record (linesides.h): what it makes and
// changes stays with that record and is written by its save. Opened read-only it shows what
// there is and makes nothing.
//
// Made when missing (prepare()): the plan "ASSORTMENT A" and the requirements row, the latter
// with the catalogue's pictures of the item. The line's `pkdetails` and `shipmark` take the
// requirements' making instructions and front mark when they were changed here (lineChanges()).
#include "contracts/order/linesides.h"
#include "forms/linegrid.h"

#include <QDialog>
#include <array>

class QPushButton;
class QTabWidget;

namespace kv {
namespace forms {
class EditorBase;
class Form;
}
namespace picture {
class PicturePane;
}
}

namespace kv::contracts {

class TfrmOrderDetails : public QDialog {
    Q_OBJECT
public:
    TfrmOrderDetails(LineSideRows *sides, const LineRef &line, bool readOnly, QWidget *parent = nullptr);

    // Makes what the line lacks (not when read-only); false (after the message) when it failed.
    bool prepare();
    // The line's fields that the requirements changed: pkdetails, shipmark.
    QList<QPair<QString, QVariant>> lineChanges() const;

    // ---- commands (public for the tests) ---------------------------------------------------
    void addPlan();
    void deletePlan();
    // The plan's assortments; `checkSizes`: the button column asks for the line's size names
    // first ("请先设置尺吗。").
    void openAssortments(bool checkSizes);
    void openSizes();
    // "删除": the line's requirements, plans, sizes and order assortments.
    void deleteRequirements();
    bool insertPicture(int slot, const QString &file);
    void deletePicture(int slot);
    void showPicture(int slot);

    forms::Form *form() const { return form_; }
    forms::LineGrid *planGrid() const { return plans_; }
    QTabWidget *pages() const { return pages_; }
    picture::PicturePane *picturePane(int slot) const { return panes_.at(size_t(slot - 1)); }

    void done(int result) override;

private:
    void buildPages();
    void loadPictures();
    void planEdited();
    QWidget *pictureBox(QWidget *parent);

    LineSideRows *sides_ = nullptr;
    LineRef line_;
    bool readOnly_ = false;
    Dataset *requirements_ = nullptr;
    forms::Form *form_ = nullptr;
    forms::LineGrid *plans_ = nullptr;
    QTabWidget *pages_ = nullptr;
    std::array<picture::PicturePane *, 5> panes_{};
    QList<QPushButton *> changeButtons_;
    QString requireAtOpen_, shipmarkAtOpen_;
    QString planName_;          // the plan's name as the row was entered
    QVariant planRowId_;
    bool renaming_ = false;
};

// "制作要求" of a contract editor on the current line of `lines`: a line not saved yet is saved
// first (nothing opens when the save fails, or when the editor is read-only); the window opens
// read-only on a read-only editor; what it changed of the line's texts goes into the line.
void openLineRequirements(forms::EditorBase *editor, LineSideRows *sides, Dataset *lines, const QString &number);

} // namespace kv::contracts
