#pragma once
// The letter window: a header record of its kind with a formatted body, the one `faximage` row
// of the record's number and the kind's category ("传真", "协议"). `TfrmFax` ("传真编辑") and
// `TfrmAgreement` ("协议书") are its two configurations (LetterSetup): the header's fields,
// the body's category, the print options and wording.
//
// The body is read when the window is opened on a record or shown on another one, never on a
// mere activation: typing survives leaving the window. "保存", closing and printing write the
// header and exactly one body row in one transaction (rows of that key left by old data are
// replaced; a renamed letter takes its body along); a failure names the part, rolls back and
// keeps the window with its text. "删除" removes header and body in one transaction and closes
// the window. Rights are the window's own snapshot of its item: without the modify right or
// outside the scope the letter reads only and saves nothing.
#include "data/engine/dataset.h"
#include "forms/form.h"
#include "lists/documenteditor.h"

#include <QPointer>

class QLabel;
class QMenu;
class QRadioButton;
class QToolBar;

namespace kv {
namespace rtf {
class RichTextEditor;
}
namespace lists {
struct PrintRequest;
struct RecordRequest;
}
}

namespace kv::printing {

class LetterRuler;

// The commands of the letter window, by id (the kinds' rules are declared on them).
enum class LetterCommand { Delete, Design, Save, SaveAs, Print, Close, Undo, Cut, Copy, Paste, Font, PickPartner };

struct LetterSetup {
    const lists::DocumentKind *kind = nullptr;
    QString title;           // "传真编辑"
    QString objectName;      // "frmFax"
    QString category;        // of the body row: "传真"
    QString datasetName;     // the header's dataset in TdtmdlDocument
    QString keyField;        // "ref"
    QString companyField = QStringLiteral("company_id"); // the letterhead ("FROM:", "签约公司")
    bool fullOrOverlay = false;   // "全打"/"套打" beside the format bar
    bool closesToPrint = false;   // the agreement closes for the hub; the fax window stays
    QString noPrintRightText;     // the print refusal
    // The header's fields, made when the window is built.
    std::function<QList<forms::FieldSpec>(class LetterEditor *)> fields;
    int fieldColumns = 2;
};

class LetterEditor : public lists::DocumentEditor {
    Q_OBJECT
public:
    LetterEditor(const LetterSetup &setup, QWidget *parent, Dataset *list);
    void build();
    // Reads the header of letter `key` into the kind's dataset; false after saying why.
    static bool loadHeader(const LetterSetup &setup, QWidget *parent, const QString &key);

    const lists::DocumentKind &documentKind() const override { return *setup_.kind; }
    const LetterSetup &setup() const { return setup_; }
    QString number() const;
    bool showRecord(const QString &key) override;

    // ---- commands (menus, tool bar; public for the tests) ------------------------------------
    void deleteLetter();
    bool print();
    bool designTemplate();
    bool saveAs(const QString &path = {});
    void pickPartner();
    // A file into the editor (dropped, or the program's first argument): with a modified text
    // the save question first ("Save changes to %s?": save, go on without, stay); a file of
    // another type or a damaged one is refused with a message and changes nothing. The loaded
    // text waits for the letter's save; the caption becomes "编辑传真".
    bool loadFile(const QString &path);
    // The program's first argument, when it names a file, into this new letter: once per run.
    void takeCommandLineFile();
    // "全打" (true) or "套打"; always full for a window without the options.
    bool fullPrint() const;
    void setFullPrint(bool full);
    lists::PrintRequest printRequest() const;

    Dataset *header() const { return header_; }
    forms::Form *form() const { return form_; }
    rtf::RichTextEditor *body() const { return body_; }
    LetterRuler *ruler() const { return ruler_; }
    QLabel *positionLabel() const { return position_; }
    QLabel *modifiedLabel() const { return modified_; }

    bool isDirty() const override;

protected:
    // Reads the body of the record now shown (open, another record, after a reload).
    void loadBody();
    void applyReadOnly(bool readOnly) override;
    QList<GroupWrite> recordWrites() override;
    void discardRecord() override;
    bool reloadRecord() override;
    void afterSave() override;
    void beforeClose() override;
    bool loadRecord(const QString &key);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    QWidget *buildFormatBar(QWidget *parent);
    void followCursor();
    bool runOutput(int output);

    LetterSetup setup_;
    Dataset *header_ = nullptr;
    forms::Form *form_ = nullptr;
    rtf::RichTextEditor *body_ = nullptr;
    LetterRuler *ruler_ = nullptr;
    QLabel *position_ = nullptr;
    QLabel *modified_ = nullptr;
    QRadioButton *fullButton_ = nullptr;
    QRadioButton *overlayButton_ = nullptr;
    QString loadedNumber_;      // the number the body was read under (a rename moves it)
    bool bodyStored_ = false;   // a body row exists under loadedNumber_
};

} // namespace kv::printing
