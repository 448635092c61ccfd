#pragma once
// The refresh of a document's lines from the catalogue: for every ticked line (`update_new`)
// the commodity of its company item number (letter case ignored) gives the chosen columns
// (names, descriptions, units, packing, carton sizes and weights, colour, HS code, barcodes,
// model, material, weight) and, for quotations and inquiries, the line's main picture,
// thumbnail and second picture. Nothing here shows a window (refreshcomwindow.h).
//
//   RefreshPlan plan{.columns = {"color"}, .pictures = false, .documentNo = no};
//   RefreshOutcome o = refreshFromCatalogue(lines, plan, progress, &err);
#include "data/engine/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kv {
class Dataset;
class HeldLines;
}

namespace kv::quotations {

// One box of the window: its caption and the line column it copies (empty: the pictures).
struct RefreshBox {
    QString caption;
    QString column;
    bool number = false; // copied as a number (the carton, weight and count columns)
};
// The 24 boxes in their order (CheckBox1 … CheckBox24).
const QList<RefreshBox> &refreshBoxes();
inline constexpr int kPictureBox = 20;   // "产品图片"
inline constexpr int kSelectAllBoxes = 21; // "全选"/"全不选" leave 规格型号, 材料 and 重量

// How a document kind opens the window: quotations and inquiries (2, 20) offer the pictures
// and tick every line, export contracts (4) tick every line, the other kinds keep the ticks
// stored with their lines.
struct RefreshKind {
    bool pictures = false;
    bool tickAll = false;
};
RefreshKind refreshKindFor(int moduleCode);

// Ticks every line (pending edits; the current line stays current).
void tickAllLines(Dataset &lines);

struct RefreshPlan {
    QStringList columns; // line columns of the ticked boxes
    bool pictures = false;
    QString documentNo;  // the quotation whose picture rows take the pictures
};
// The plan of the ticked boxes (`ticked[i]` for refreshBoxes()[i]); pictures only where the kind offers them.
RefreshPlan refreshPlan(const QList<bool> &ticked, bool kindHasPictures, const QString &documentNo);

enum class RefreshOutcome { Done, Cancelled, Failed };
// Reports the commodities read so far of all; false asks to stop.
using RefreshProgress = std::function<bool(int done, int total)>;

// Reads the commodities of the ticked lines a group at a time (the progress told after each
// group; a stop there changes nothing), then copies the plan's columns into the lines whose
// commodity was found and, with the pictures, the commodity's `photo`, `smallphoto` and
// `图片二` into the quotation's picture row of the item (the other three pictures kept).
// Lines written when posted are written with the pictures in one transaction; contract lines
// stay pending for the editor's save (`held`: the lines as the window holds them). The number
// of lines refreshed in `refreshed`.
RefreshOutcome refreshFromCatalogue(Dataset &lines, HeldLines &held, const RefreshPlan &plan, const RefreshProgress &progress,
                                    DbError *err, int *refreshed = nullptr);

} // namespace kv::quotations
