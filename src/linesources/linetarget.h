#pragma once
// Line targets: the open document that a line source (the commodity library, and the other
// pickers as they land) writes lines into.
//
// An editor that offers a line source builds one target for its document and hands it over;
// the picker writes only through it and never asks which module is current or reopens the
// document's lines. A target carries what the picker needs of the document:
//
//   - the record's own kind (2 quotation, 20 inquiry, 4–7, 10, 11, 13 contracts and orders,
//     18 and 19 shipping documents, 40 samples; see data/rules/catalogue.h), which decides
//     the line rules;
//   - the lines dataset as the editor holds it (with its unsaved lines);
//   - the document as it is now: its key, partner, currency and approval or review state,
//     read each time they are needed, since the editor may change its header meanwhile;
//   - the editor's change guard (PickTarget::setGuard), run before anything is written.
//
//   auto target = linesources::headerLineTarget(DocKind::Quotation, price, pricelst);
//   target->setGuard([this] { return refusal(); });   // the editor's full guard
//   target->setOwner(this);                          // dead once the editor is gone
//   forms::openPicker("TfrmMyCommodity", this, target);
//
// A target is a pick target, so it opens any picker registered by name; its pick() writes one
// commodity into the current line (the single export of commoditylines.h).
#include "data/engine/writegroup.h"
#include "data/rules/catalogue.h"
#include "forms/picktarget.h"
#include "data/rights.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::linesources {

// The kinds of document lines a picker writes (declared by each document kind).
using LineKind = rules::LineKind;
// The line kind of a document kind; nullopt for a kind that has no lines here.
std::optional<LineKind> lineKindOf(int documentKind);
using rules::documentKeyField;

inline const QString kReviewed = QStringLiteral("已审核");

class LineTarget : public forms::PickTarget {
public:
    // The document as it is now.
    struct Document {
        QString key;       // its number
        QString partner;   // customer or supplier (cust_id)
        QString currency;  // curency
        QString state;     // zt: "已审批" (approved), "已审核" (reviewed), …
    };
    using DocumentFn = std::function<Document()>;

    LineTarget(int documentKind, Dataset *lines, DocumentFn document);

    int documentKind() const { return documentKind_; }
    LineKind kind() const { return kind_; }
    Dataset *lines() const;
    Document document() const;
    bool approved() const;
    bool reviewed() const;

    // The window whose document this is; once it is gone the target writes nothing.
    void setOwner(QObject *owner);
    bool alive() const override;
    // Why the document may not take lines now: an approved contract ("已审批过的资料不能修改。"),
    // then the editor's guard.
    std::optional<QString> refusal() const override;
    // The single export: the commodity of `row` (its values by column name) replaces the
    // commodity of the document's current line.
    bool pick(const forms::PickRow &row, QString *message) override;

    // The document's header dataset (its current row is the document), for sources that set
    // header values through its field rules (a quotation's terms); null when none was given.
    Dataset *header() const;
    void setHeader(Dataset *header);
    // Deletes every line of the document as its editor deletes lines: held until the editor's
    // save, which also removes the side rows of the deleted lines by their id; its discard
    // brings them back. Without a remover of the editor's, the lines leave the lines' batch.
    void setLineRemover(std::function<void()> remover);
    void removeAllLines();
    // The shipping document's cost row, for a source that sets its freight; null elsewhere.
    Dataset *costRow() const;
    void setCostRow(Dataset *cost);
    // The editor's save, for a source that saves the document when it is done (a shipping
    // document drawn from a contract). Without a saver save() writes nothing and answers
    // false: the editor's own save writes the lines later.
    void setSaver(std::function<bool()> saver);
    bool hasSaver() const { return bool(saver_); }
    bool save();
    // The editor's queue of writes that go into its next save's transaction (a contract's
    // shipped mark); its discard drops them. Without a queue queueWrite answers false.
    void setWriteQueue(std::function<void(GroupWrite)> queue);
    bool queueWrite(GroupWrite write);

private:
    int documentKind_;
    LineKind kind_;
    QPointer<Dataset> lines_;
    QPointer<Dataset> header_;
    std::function<void()> remover_;
    QPointer<Dataset> cost_;
    std::function<bool()> saver_;
    std::function<void(GroupWrite)> queue_;
    DocumentFn document_;
    QPointer<QObject> owner_;
    bool owned_ = false;
};
using LineTargetPtr = std::shared_ptr<LineTarget>;

// A target over an editor's header dataset (its current row is the document: the key of its
// kind, cust_id, curency, zt; header() is that dataset) and its lines. Without a guard; the
// editor sets its own.
LineTargetPtr headerLineTarget(int documentKind, Dataset *header, Dataset *lines);

// The change guard of a document editor made from its rights snapshot, for editors that have
// no guard of their own yet: the approval lock of the kind's switch in `yuqi` (read now), the
// modify right and scope of `rights`, and for shipping documents their review (switch
// `dzsp`: "该单证已审核，不能修改"). The facts are read from the header's current row each time.
std::function<std::optional<QString>()> rightsGuard(int documentKind, Dataset *header, const ItemRights &rights);

} // namespace kv::linesources
