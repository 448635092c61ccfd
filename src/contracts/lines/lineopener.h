#pragma once
// What the contract line windows (line form, delivery schedule, packing materials, marks)
// hold of the editor that opened them: its contract and lines, the side rows that belong to
// its record (pending until its save writes them in its one transaction, dropped when it
// discards the record), its change guard and read-only state, its kind and the rights
// snapshot of its own item. The windows never look at `ModuleCode` or at another window.
//
// ContractEditor::lineOpener() makes one; another window with contract lines (the business
// progress) can fill one the same way.
#include "contracts/lines/linewindowlogic.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace kv {
class Dataset;
}

namespace kv::contracts {

// Deletes the current row of pending side rows (a new one unposted is dropped); says why not
// over `window` ("没有数据可以删除。", a failed delete).
void removeCurrentRow(Dataset &rows, QWidget *window);

struct ContractLineOpener {
    QWidget *editor = nullptr;      // the parent: the windows close with it
    Dataset *contract = nullptr;    // the header row
    Dataset *lines = nullptr;       // the lines, on the current line
    int moduleCode = 0;             // the record's kind (4, 6, 11; 5, 7, 13)
    LinePriceRights prices;         // from the opener's rights snapshot
    // Why the record may not change now (read-only, approval lock, right, scope), or nullopt.
    std::function<std::optional<QString>()> refusal;
    // Saves the opener's record (its own messages); false when it was not saved.
    std::function<bool()> saveRecord;
    std::function<void()> addLine;     // the opener's add-line command (its guard and numbering)
    std::function<void()> pickHsCode;  // the opener's HS-code picker on the current line
    Dataset *deliveries = nullptr;     // the current line's delivery batches (by line_id)
    Dataset *packings = nullptr;       // the current line's packing materials (by id)
    QList<Dataset *> marks;            // the contract's mark rows, leibie 1 to 4

    bool readOnly() const { return !refusal || refusal().has_value(); }
    // The refusal shown over `window` (titled by it); true when the record may change now.
    bool mayChange(QWidget *window) const;
    // The current line has its id: a line added since the last save makes the opener save its
    // record first. False (after the opener's message) when there is no line or the save failed.
    bool lineStored() const;
};

} // namespace kv::contracts
