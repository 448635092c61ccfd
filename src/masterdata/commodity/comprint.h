#pragma once
// The data sheet's outputs of the commodity editor (print preview, template editor, mail, Word,
// PDF) and `TfrmComPrint` ("打印选项"), the print dialog that prints the data sheet or prints or
// exports one of the five price histories.
//
// Every data-sheet output writes the record first (a failure stops it; a read-only editor
// writes nothing) and goes through the print hub with a request carrying `aPrice`, `cg`, `xs`
// and the price right of the editor's rights snapshot, so the data leaves hidden prices out
// whatever the output.
#include "data/pricehistory.h"
#include "lists/printentry.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QRadioButton;

namespace kv {
class Dataset;
}

namespace kv::commodity {

class HistoryPages;

// What an output needs of the editor.
struct DataSheetContext {
    QWidget *parent = nullptr;
    QString code;                    // the commodity shown
    ItemRights rights;               // the editor's snapshot
    std::function<bool()> save;      // writes the record; true when nothing is left unwritten
    std::function<void()> hide;      // while the template editor opens
    std::function<void()> show;
};

enum class DataSheetOutput { Preview, Design, Mail, Word, Pdf };

// The right an output needs and its refusal (the export right): "您没有打印的权限。",
// "您没有发电子邮件的权限。", "您没有导出的权限。"; nullopt when it may run.
std::optional<QString> dataSheetRefusal(DataSheetOutput output, const ItemRights &rights);
// The hub's request for the data sheet of the commodity.
lists::PrintRequest dataSheetRequest(const DataSheetContext &c, lists::PrintOutput output);
// Runs an output; false when refused, cancelled or failed (after the message).
bool runDataSheetOutput(DataSheetOutput output, const DataSheetContext &c);

// The cost sheet's "打印": the template `comcost` on the material lines as the editor holds
// them (RMDBComCost), the cost row (RMDBGoodsCost) and the commodity (FRDBDataSet1), previewed.
bool showCostSheet(QWidget *parent, Dataset *goods, Dataset *costs, Dataset *commodity);

class TfrmComPrint : public QDialog {
    Q_OBJECT
public:
    TfrmComPrint(const DataSheetContext &context, HistoryPages *histories, const HistoryPrices &prices,
                 QWidget *parent = nullptr);

    // "确定": the chosen output; false when refused, cancelled or failed.
    bool run();

    QRadioButton *choice(int index) const { return choices_[index]; } // 0: "商品资料", 1–5 the histories
    QCheckBox *excelBox = nullptr;

private:
    void chosen();

    DataSheetContext context_;
    HistoryPages *histories_;
    HistoryPrices prices_;
    QRadioButton *choices_[6] = {};
};

} // namespace kv::commodity
