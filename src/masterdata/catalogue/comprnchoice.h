#pragma once
// `TfrmComPrnChoice` ("打印选项", modal): the outputs of the commodities selected on the
// commodity page. "商品资料" (data sheets, template datasheet1) and "产品标签" (labels,
// comlabel) in preview from PreparePrintCommodity; "商品列表导出EXCEL" the page's grid as it
// shows (visible columns, every row); "产品目录1" and "产品目录2" the catalogues filled into
// their Excel templates with the chosen company's logo and the product pictures. The drop-down
// button of a catalogue ("输出EXCEL格式") opens its template for changing, its guide, and the
// picture sizes (TfrmPicAdj). "确定" leaves the dialog open.
#include "data/rights.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

namespace kv::report {
struct PreparedReport;
}

namespace kv::catalogue {

class TfrmComPrnChoice : public QDialog {
    Q_OBJECT
public:
    // `keys`: the page's selection in selection order; `grid`: the page's grid that shows.
    TfrmComPrnChoice(const QStringList &keys, const ItemRights &rights, QTableView *grid, QWidget *parent = nullptr);

    QRadioButton *option(int index) const { return options_[index]; } // 0 商品资料 … 4 产品目录2
    QComboBox *companyBox = nullptr;    // the letterhead of a catalogue
    QPushButton *okButton = nullptr;    // "确定"
    QToolButton *excelButton1 = nullptr; // "输出EXCEL格式" of 产品目录1
    QToolButton *excelButton2 = nullptr; // of 产品目录2
    class ProgressPanel *progress = nullptr; // shown while a catalogue is made; its cancel stops it

    // "确定": the chosen output; false when refused, cancelled or failed (after its message).
    bool run();

    // Tests see the prepared reports instead of a preview window.
    static void setPreviewHook(std::function<void(const report::PreparedReport &pages, const QString &title)> hook);

private:
    void chosen();
    bool preview(const QString &templateFile, const QString &title);
    bool exportList();
    bool catalogue(int which);

    QStringList keys_;
    ItemRights rights_;
    QTableView *grid_;
    QRadioButton *options_[5] = {};
};

// The data sheets (or labels: `templateFile` "comlabel.xml") of the selection laid out: the rows of
// PreparePrintCommodity with xs, cg and aPrice from the rights; false with *error.
bool prepareDataSheets(const QStringList &keys, const ItemRights &rights, const QString &templateFile, report::PreparedReport *pages,
                       QString *error);

// Opens the dialog modally for the page's selection.
void openComPrnChoice(QWidget *page, const QStringList &keys, const ItemRights &rights, QTableView *grid);

} // namespace kv::catalogue
