#pragma once
// The side windows of the shipping-document editor over the rows it holds: `TfrmMark` ("唛头",
// the header's shipping marks), `TfrmSizeSet1` ("尺码设置", the twelve size names that head the
// assortment columns), `TfrmQuota` ("纺织品配额相关资料", the document's textile-quota row) and
// `TfrmPkDetail` ("自定义包装清单", the current line's marks and packing-list text).
//
// Each edits the editor's own datasets, so what is typed goes through their field rules and is
// held with the document: the editor's save writes header, lines and quota row in its one
// transaction, its discard drops them. Closing a window writes nothing: the typed values reach
// their rows (a row of the lines or the quota is posted into the pending batch) and a value
// that cannot be taken is named while the window stays open. A read-only document shows its
// values without taking typing.
//
//   TfrmMark window(sides);   // DocumentSides from TfrmDocument1::sides()
//   window.exec();
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;

namespace kv {
class Dataset;
namespace forms {
class Form;
struct FieldSpec;
}
}

namespace kv::shipping {

// What the side windows hold of the editor that opened them.
struct DocumentSides {
    QWidget *editor = nullptr;   // the parent: the windows close with it
    Dataset *header = nullptr;   // the document row; its edits wait for the editor's save
    Dataset *lines = nullptr;    // the lines, on the current line
    Dataset *quota = nullptr;    // the quota rows (`midname`) of the document
    QString number;              // the invoice number
    // Why the document may not change now (read-only, review lock, right, scope), or nullopt.
    std::function<std::optional<QString>()> refusal;
    bool readOnly() const { return !refusal || refusal().has_value(); }
};

class DocumentSideDialog : public QDialog {
    Q_OBJECT
public:
    // The window's forms in the order they were made.
    const QList<forms::Form *> &forms() const { return forms_; }
    QPushButton *closeButton() const { return close_; }

protected:
    DocumentSideDialog(const DocumentSides &sides, const QString &objectName, const QString &title);
    // A form of the window over `ds`: read-only with a read-only document, Enter moves on.
    QWidget *buildForm(Dataset *ds, const QList<forms::FieldSpec> &fields, int columns, QWidget *parent);
    // The button that closes the window, at the right of a row of its own.
    void addCloseButton(QBoxLayout *layout, const QString &caption);
    // The typed values reach their rows and the rows of batch sets are posted into their
    // batch; a failure says so and the window stays open.
    void done(int result) override;

    DocumentSides sides_;

private:
    QList<forms::Form *> forms_;
    QPushButton *close_ = nullptr;
};

// "唛头": the single mark `shipmark` and the several marks `shipmark1` to `shipmark3`.
class TfrmMark : public DocumentSideDialog {
    Q_OBJECT
public:
    explicit TfrmMark(const DocumentSides &sides);
    QTabWidget *pages() const { return pages_; }

private:
    QTabWidget *pages_ = nullptr;
};

// "尺码设置": the size names `s1` to `s12` ("尺码1" … "尺码12"), Enter moving on.
class TfrmSizeSet1 : public DocumentSideDialog {
    Q_OBJECT
public:
    explicit TfrmSizeSet1(const DocumentSides &sides);
};

// "纺织品配额相关资料": the document's quota row; a document without one gets it when the
// user first types into the window (no row is made by merely opening it). Modeless, on top,
// one per editor.
class TfrmQuota : public DocumentSideDialog {
    Q_OBJECT
public:
    explicit TfrmQuota(const DocumentSides &sides);
    // The editor's quota window: the open one raised, or a new one.
    static TfrmQuota *showFor(const DocumentSides &sides);
    static TfrmQuota *of(const QWidget *editor);

private:
    void startRow(const QString &field, const QString &text);
};

// "自定义包装清单": the packing list of the current line headed by the document's company —
// number (read-only) and date of the invoice, the line's contract (read-only), marks and
// packing-list text.
class TfrmPkDetail : public DocumentSideDialog {
    Q_OBJECT
public:
    explicit TfrmPkDetail(const DocumentSides &sides, const QString &companyId);
    // The company's Chinese name, English name and English address as shown.
    QStringList companyTexts() const;

private:
    QList<QLabel *> company_;
};

} // namespace kv::shipping
