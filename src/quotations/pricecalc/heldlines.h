#pragma once
// The lines of an open editor while a modal window of the editor works on them. Contract lines
// are held for the editor's save anyway; quotation and inquiry lines, written when posted
// elsewhere, are held here too (HeldPosts) and written together by write(): in one
// transaction with the window's other writes (`also`), so that a failure writes nothing.
//
//   HeldLines held(*lines, HeldLines::CatalogueWaits);
//   … edit and post lines …
//   if (!held.write(&err)) … say err.message    // contract lines: nothing to do
#include "data/engine/db.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace kv {

class Dataset;
class HeldPosts;
class ImportingRows;

class HeldLines {
public:
    enum Catalogue { CatalogueLooksUp, CatalogueWaits };
    HeldLines(Dataset &lines, Catalogue catalogue);
    ~HeldLines();
    HeldLines(const HeldLines &) = delete;
    HeldLines &operator=(const HeldLines &) = delete;

    // True for lines that are written when posted (the window writes them itself).
    bool writesAtOnce() const { return writesAtOnce_; }
    // Writes the pending lines and runs `also` in one transaction (lines written when posted
    // only; contract lines stay pending). False with `err` when anything failed.
    bool write(DbError *err, const std::function<bool(DbError *)> &also = {});

private:
    QPointer<Dataset> lines_;
    bool writesAtOnce_ = false;
    std::unique_ptr<HeldPosts> held_;
    std::unique_ptr<ImportingRows> importing_;
};

// Runs `edit` on every line in turn (the controls told once at the end) and posts it; the
// current line stays current. Posts of held lines stay pending.
void editEveryLine(Dataset &lines, const std::function<void(Dataset &)> &edit);

} // namespace kv
