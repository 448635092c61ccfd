#pragma once
// `TfrmComUpdate` ("更新选项"): the catalogue update of an open document's lines. The editor
// checks the `updt` right and asks first, then opens it by name with its line target:
//
//   forms::openPicker("TfrmComUpdate", editor, target);
//
// "更新行选择" shows the lines' item numbers with their tick (`update_new`, kept with the line
// by the editor's save) and "全选"/"全不选"; "更新列选择" the field boxes of the document's
// kind with "全选"/"全不选" (which tick or untick every box, the hidden ones too); "更新" runs
// linesources::runCatalogueUpdate with progress and cancel, "关闭" closes. The ticks change
// only while the editor lets its lines change; the update itself writes only the catalogue.
#include "data/engine/progresssink.h"
#include "data/engine/db.h"
#include "linesources/linetarget.h"

#include <optional>

#include <QDialog>
#include <QHash>

class QCheckBox;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;

namespace kv {
class DatasetModel;
}
namespace kv::forms {
class EditorBase;
}

namespace kv::linesources {

class TfrmComUpdate : public QDialog, public ProgressSink {
    Q_OBJECT
public:
    explicit TfrmComUpdate(LineTargetPtr target, QWidget *parent = nullptr);

    QTableView *lineGrid() const { return grid_; }
    QCheckBox *box(int number) const { return boxes_.value(number); }
    QRadioButton *allLinesButton() const { return allLines_; }
    QRadioButton *noLinesButton() const { return noLines_; }
    QRadioButton *allBoxesButton() const { return allBoxes_; }
    QRadioButton *noBoxesButton() const { return noBoxes_; }
    QPushButton *updateButton() const { return updateButton_; }
    QPushButton *closeButton() const { return closeButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    QProgressBar *progressBar() const { return progress_; }

    // "更新": the update of the ticked lines and boxes, then its message.
    void runUpdate();
    // Ticks or unticks every line.
    void tickAllLines(bool ticked);
    // Ticks or unticks every field box.
    void tickAllBoxes(bool ticked);

    // Esc or "关闭"; during a run Esc cancels it instead.
    void reject() override;

    // ProgressSink: the dialog's own bar, with "取消".
    void start(const QString &caption, int count) override;
    bool step(int row) override;
    void finish() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The rows chosen in goods list `pageCode` instead of a document's lines (TfrmPriceComUpdate).
    struct ListRows {
        Db db;
        int pageCode = 0;
        QList<QVariantMap> rows;
        QString depart, salesman;
    };
    TfrmComUpdate(ListRows list, QWidget *parent);

private:
    void build();
    bool boxShown(int box) const;
    void runListUpdate();
    void buildLines();
    // Turns the tick of the line of `index` over (its "选定" column).
    void toggleLine(const QModelIndex &index);
    void buildBoxes();

    LineTargetPtr target_;
    std::optional<ListRows> list_;
    DatasetModel *model_ = nullptr;
    QTableView *grid_ = nullptr;
    QHash<int, QCheckBox *> boxes_;
    QRadioButton *allLines_ = nullptr, *noLines_ = nullptr, *allBoxes_ = nullptr, *noBoxes_ = nullptr;
    QPushButton *updateButton_ = nullptr, *closeButton_ = nullptr, *cancelButton_ = nullptr;
    QProgressBar *progress_ = nullptr;
    bool running_ = false;
    bool cancel_ = false;
};

// `TfrmPriceComUpdate` ("更新选项" of the goods lists' "更新产品资料"): the field boxes of the
// list (linesources/pricecomupdate.h) over the rows the user chose, without a line group;
// "更新" runs linesources::runListCatalogueUpdate and closes the dialog when it wrote.
class TfrmPriceComUpdate : public TfrmComUpdate {
    Q_OBJECT
public:
    TfrmPriceComUpdate(const Db &db, int pageCode, QList<QVariantMap> rows, QWidget *parent = nullptr);
};

// The editors' "更新商品库" (the sample's "更新商品资料"): without the `updt` right
// "你没有更新的权限，请与管理员联系。", else the question "将所列商品资料更新到商品库？" and on yes the
// dialog, modal, over `target` (the editor's lines; the ticks change while it is not read-only).
void openCatalogueUpdate(forms::EditorBase *editor, const LineTargetPtr &target);

} // namespace kv::linesources
