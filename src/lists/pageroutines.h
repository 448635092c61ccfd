#pragma once
// Routines that the editors, pickers and list pages call: the copy of a document line, the
// inversion of a grid's selection and the attachment viewer. The price history is in
// data/pricehistory.h; the payable goods, the overdue passes and the confirmations of
// purchase lines are in data/pageroutines_data.h.
#include "data/rules/catalogue.h"        // LineKind
#include "data/pageroutines_data.h" // MakeGH, DoDelayReturn, DoDelayZedidu, SetYpCfm
#include "data/pricehistory.h" // CalculateAvgPrice, LatestPrice (editors call them with these)

#include <QString>
#include <optional>

class QAbstractItemView;
class QWidget;

namespace kv {

class Dataset;
class Db;
class PageGrid;
struct DbError;

// Appends a copy of the current line of an editor's open line dataset (quotation and inquiry
// lines `pricelst`, contract lines `cdetails`) and leaves it in insert state for the editor
// to post. `kind` is the kind of the lines: quotation lines copy the quoted quantity `mod`
// and the remark; the other lines copy the quantity, the shipment and the order number, and
// the fields a document kind adds (`extraFields`: the export contract's estimated purchase
// price).
// The item number is written first, so that the catalogue fill of the lines' field rules
// runs and the copied values replace what it filled. The copy belongs to the same document;
// its own key, links to other lines and confirmations stay empty. It takes the number after
// the copied line when no line of the document has it, else the next free number. False
// (with `err`) when there is no current line or the dataset cannot take a new row.
bool CopyALine(Dataset &lines, rules::LineKind kind, DbError *err = nullptr, const QStringList &extraFields = {});

// The line number for a line added after the line numbered `after` of an editor's open line
// dataset: `after` + 1 when no line of the document has it, stored or held unsaved, else the
// next number above every such line. nullopt (with `err`) when the stored lines cannot be read.
std::optional<double> NextLineNumberAfter(const Dataset &lines, rules::LineKind kind, double after, DbError *err = nullptr);

// Inverts which rows of a multi-select grid are selected (rows under groups included); the
// focused row stays focused.
void InvertSelection(PageGrid &grid);
void InvertSelection(QAbstractItemView *view);

// ---- attachments ---------------------------------------------------------------------------

// The attachment types that open: jpg, tif, rar, zip, xls, doc, rtf, pdf, png, xlsx, docx
// (compared without regard to case).
bool isOpenableAttachmentType(const QString &filetype);
// The name an attachment is written under: the last part of its stored path (either kind of
// separator) with the type as extension, lower case ("D:\报价\A.XLS", "XLS" → "A.xls").
// A stored name whose own extension is a longer form of the type keeps it ("a.docx", "doc"
// → "a.docx"). A name without a usable last part is "附件".
QString attachmentFileName(const QString &filename, const QString &filetype);
// This process's folder for opened attachments (a temporary folder removed when the program
// ends), so that users and windows never overwrite each other's files.
QString attachmentFolder();

// ShowAttch: opens the attachment of the dataset's current row (fields filename, filetype,
// context). Without a file name (or content): "没有附加文件可以显示."; a type that does not
// open: a message naming it, and nothing is written. Otherwise the content goes to a new file
// under attachmentFolder() and opens through the desktop (QDesktopServices). Returns the
// file written, empty when nothing was.
QString ShowAttch(Dataset &attachments, QWidget *parent = nullptr);

} // namespace kv
