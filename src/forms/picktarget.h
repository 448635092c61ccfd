#pragma once
// Pick targets: where a picker or dictionary writes what the user picked.
//
// A picker (partner list, clause phrases, ports, HS codes, categories, phrase dictionaries,
// the commodity library) is given a target when it opens and never looks at module codes or
// shared dialog globals to find out where its choice goes. The opener builds the target; it
// carries everything the choice depends on (which field, which list kind, how a phrase is
// joined) and the opener's change guard, which runs before anything is written.
//
//   auto target = std::make_shared<forms::FieldPickTarget>(priceHeader, "terms", "terms");
//   target->setGuard([this] { return guardRefusal(); });
//   TfrmTerms::pick(parent, "价格条款", target);
//
// A picker without a target (nullptr), or whose target is no longer alive (its window or
// dataset is gone), writes nothing.
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QWidget;
class QTextEdit;
class QPlainTextEdit;

namespace kv {
class Dataset;
}

namespace kv::forms {

// The picked row: its values by column name ({"cust_id": …, "customer": …}).
using PickRow = QVariantMap;

class PickTarget {
public:
    virtual ~PickTarget() = default;
    // Whether the place written to still exists.
    virtual bool alive() const { return true; }
    // The opener's change guard: a refusal message, or nullopt when the pick may write.
    virtual std::optional<QString> refusal() const { return guard_ ? guard_() : std::nullopt; }
    // Writes the picked row; false with *message when it could not.
    virtual bool pick(const PickRow &row, QString *message) = 0;

    void setGuard(std::function<std::optional<QString>()> guard) { guard_ = std::move(guard); }

private:
    std::function<std::optional<QString>()> guard_;
};
using PickTargetPtr = std::shared_ptr<PickTarget>;

// Runs a pick through a target: nothing without a live target, the guard first, then the
// write. Returns false with *message (possibly empty) when nothing was written.
bool deliverPick(const PickTargetPtr &target, const PickRow &row, QString *message = nullptr);

// How a picked text meets what the target already holds.
enum class JoinMode {
    Replace,     // the picked text replaces it
    AppendComma, // joined with "," (search fields, business scope)
    AppendLine,  // on a new line (clauses into a memo)
};
// The text after a pick: `picked` joined to `existing` by `mode` (an empty side adds no separator).
QString joinPicked(const QString &existing, const QString &picked, JoinMode mode);

// A field of a dataset's current row. Each mapping copies one column of the picked row into
// one field, through the field rules (so a new `gsitem` fills the line); a text field joins
// by its mode. Without a current row nothing is written.
class FieldPickTarget : public PickTarget {
public:
    struct Mapping {
        QString field;          // field of the dataset
        QString column;         // column of the picked row
        JoinMode mode = JoinMode::Replace;
    };
    FieldPickTarget(Dataset *ds, QList<Mapping> mappings);
    FieldPickTarget(Dataset *ds, const QString &field, const QString &column, JoinMode mode = JoinMode::Replace)
        : FieldPickTarget(ds, QList<Mapping>{{field, column, mode}}) {}
    bool alive() const override;
    bool pick(const PickRow &row, QString *message) override;
    Dataset *dataset() const;

private:
    QPointer<Dataset> ds_;
    QList<Mapping> mappings_;
};

// A text control (a search field, a memo of a dialog) that receives one column of the row.
class TextPickTarget : public PickTarget {
public:
    TextPickTarget(QLineEdit *edit, const QString &column, JoinMode mode = JoinMode::Replace);
    TextPickTarget(QPlainTextEdit *edit, const QString &column, JoinMode mode = JoinMode::AppendLine);
    bool alive() const override;
    bool pick(const PickRow &row, QString *message) override;

private:
    QPointer<QLineEdit> line_;
    QPointer<QPlainTextEdit> plain_;
    QString column_;
    JoinMode mode_;
};

// A target made of a function (for targets with a rule of their own, and for tests).
class FunctionPickTarget : public PickTarget {
public:
    using Fn = std::function<bool(const PickRow &, QString *)>;
    explicit FunctionPickTarget(Fn fn, std::function<bool()> alive = {})
        : fn_(std::move(fn)), alive_(std::move(alive)) {}
    bool alive() const override { return !alive_ || alive_(); }
    bool pick(const PickRow &row, QString *message) override { return fn_ && fn_(row, message); }

private:
    Fn fn_;
    std::function<bool()> alive_;
};

// Pickers by name. A picker window registers itself under its class name; an editor opens it
// by that name with its target and the options the picker needs (a phrase category, a port
// list, a partner kind), so that an editor does not depend on when the picker lands:
//   forms::registerPicker("TfrmScope", [](QWidget *p, PickTargetPtr t, const QVariantMap &o) { … });
//   forms::openPicker("TfrmScope", this, target, {{"category", "范围"}});
// A picker that is not installed says so in a message and writes nothing.
using PickerOpener = std::function<void(QWidget *parent, PickTargetPtr target, const QVariantMap &options)>;
void registerPicker(const QString &name, PickerOpener opener);
bool hasPicker(const QString &name);
bool openPicker(const QString &name, QWidget *parent, PickTargetPtr target, const QVariantMap &options = {});

} // namespace kv::forms
