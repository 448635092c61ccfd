#pragma once
// Routines that the editors and pickers call when they open: the copy of a document line and
// the inversion of a grid's selection (the price history is in data/pricehistory.h).
#include "data/pricehistory.h" // CalculateAvgPrice, LatestPrice (editors call them with these)

#include <QString>
#include <optional>

class QAbstractItemView;

namespace kv {

class Dataset;
class Db;
class PageGrid;
struct DbError;

// Appends a copy of the current line of an editor's open line dataset (quotation and inquiry
// lines `pricelst`, contract lines `cdetails`) and leaves it in insert state for the editor
// to post. `moduleCode` is the kind of the editor's record: quotations and inquiries (2, 20)
// copy the quoted quantity `mod` and the remark; the other kinds copy the quantity, the
// shipment and the order number, export contracts (4) also the estimated purchase price.
// The item number is written first, so that the catalogue fill of the lines' field rules
// runs and the copied values replace what it filled. The copy belongs to the same document;
// its own key, links to other lines and confirmations stay empty. It takes the number after
// the copied line when no line of the document has it, else the next free number. False
// (with `err`) when there is no current line or the dataset cannot take a new row.
bool CopyALine(Dataset &lines, int moduleCode, DbError *err = nullptr);

// The line number for a line added after the line numbered `after` of an editor's open line
// dataset: `after` + 1 when no line of the document has it, stored or held unsaved, else the
// next number above every such line. nullopt (with `err`) when the stored lines cannot be read.
std::optional<double> NextLineNumberAfter(const Dataset &lines, int moduleCode, double after, DbError *err = nullptr);

// Inverts which rows of a multi-select grid are selected (rows under groups included); the
// focused row stays focused.
void InvertSelection(PageGrid &grid);
void InvertSelection(QAbstractItemView *view);

} // namespace kv
