#pragma once
// `TfrmMaterial` ("材料列表"): the list of materials (code, name, unit, unit price, category)
// from which a commodity's cost sheet is built. It finds materials by code, by name or all,
// adds and deletes them, picks the current one into the opener's line through a pick target
// ("选取": code, name, the Chinese unit name, unit price), and imports a workbook of the fixed
// layout. The list is written in one transaction when the window closes; a failed write keeps
// the window and the rows with a message.
#include "data/engine/progresssink.h"
#include "forms/picktarget.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kv {
class Dataset;
namespace forms {
class LineGrid;
}
}

namespace kv::commodity {

class TfrmMaterial : public QDialog, public ProgressSink {
    Q_OBJECT
public:
    // `target`: where "选取" writes (none: the button is hidden).
    TfrmMaterial(forms::PickTargetPtr target, QWidget *parent = nullptr);
    // Modal, owned by `parent` (the picker "TfrmMaterial").
    static void pick(QWidget *parent, forms::PickTargetPtr target);

    void search();             // the search button
    void addMaterial();        // "增加一行"
    void deleteMaterial();     // "删除一行"
    bool pickCurrent();        // "选取": writes and closes
    void showImport();         // "从EXCEL导入"
    // "导入" with the file and last row of the panel; false when refused or failed.
    bool importFile();
    // Writes the list (one transaction); false after the message.
    bool writeList();

    QRadioButton *byCode = nullptr;
    QRadioButton *byName = nullptr;
    QRadioButton *all = nullptr;
    QLineEdit *searchEdit = nullptr;
    QLineEdit *fileEdit = nullptr;
    QLineEdit *lastRowEdit = nullptr;
    QPushButton *pickButton = nullptr;
    QPushButton *cancelImportButton = nullptr;
    forms::LineGrid *grid() const { return grid_; }
    Dataset *materials() const { return materials_; }
    QWidget *importPanel() const { return importPanel_; }

    // ProgressSink: the import panel's bar and its "r/last" label.
    void start(const QString &caption, int count) override;
    bool step(int row) override;
    void finish() override;

    // Every way of closing (Esc, the title bar, "关闭", the main window closing) comes here
    // (QDialog's close event rejects): the list is written first, a failed write keeps it.
    void reject() override;

private:
    forms::PickTargetPtr target_;
    Dataset *materials_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    QWidget *importPanel_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QLabel *position_ = nullptr;
    QList<QWidget *> listControls_;
    int last_ = 0;
    bool cancelRequested_ = false;
};

} // namespace kv::commodity
