#pragma once
// Which line-grid columns an installation shows, per document kind: `config.ini` in the
// installation folder (GBK, one section per kind, one key per column, "1" shown and "0"
// hidden), the key lists of the kinds, and the column dialog `TfrmCol` ("自定义列显示").
//
// A key list names, in the order the dialog lists them, the Chinese key of each column, the
// column it governs — by the grid's field ("制作要求" stands on an empty field of its own, "唛头"
// on the marks `shipmark`), or by the column's objectName where the grid names its field
// otherwise (`unit_e`) — and its default. Keys govern columns by identity, never by position, so a moved column keeps
// its setting; a grid's columns that no key names stay as the editor has them.
//
// Each editor owns a ColumnSettings: it reads its section at every activation (read() then
// apply()), the dialog lists what the editor applied last and applies to that editor only,
// after which the editor runs its price rules again.
//
//   columns_ = ColumnSettings(quotationColumnKeys());
//   onActivate:  columns_.read(QStringLiteral("报价")); columns_.apply(*grid_); …price rules…
//   command:     if (runColumnDialog(this, columns_, *grid_)) …price rules…
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QPushButton;
class QTableWidget;

namespace kv::forms {

class LineGrid;

struct ColumnKey {
    QString key;        // the key in config.ini and the dialog's "列名"
    QString column;     // the grid column: its field, or its objectName
    bool shown = true;  // the default
};
using ColumnKeys = QList<ColumnKey>;

// The key lists: "报价" (31), "询价" (29), the contracts' "出口合同"/"进口合同"/"形式发票" (40),
// the purchase contracts' "购货合同"/"销售合同"/"委托加工合同" (38), the shipping document's "单证"
// (43), and the 32 keys that the shipping-document view from the cost page reads of "单证".
const ColumnKeys &quotationColumnKeys();
const ColumnKeys &inquiryColumnKeys();
const ColumnKeys &contractColumnKeys();
const ColumnKeys &purchaseColumnKeys();
const ColumnKeys &documentColumnKeys();
const ColumnKeys &documentViewColumnKeys();

// <installation folder>/config.ini
QString columnSettingsFile();

// What a section holds for the keys: a key read as an integer, non-zero shown; a missing file,
// section or key, or a value that is no integer, takes the key's default.
QList<bool> readColumnSettings(const QString &file, const QString &section, const ColumnKeys &keys);
// Writes every key of the section as "1" or "0", keeping all other sections and keys, through
// a temporary file that replaces the file. False with `error` naming the file and the cause.
bool writeColumnSettings(const QString &file, const QString &section, const ColumnKeys &keys, const QList<bool> &shown,
                         QString *error);

// One editor's column settings: the section it read last and what it applied.
class ColumnSettings {
public:
    ColumnSettings() = default;
    explicit ColumnSettings(const ColumnKeys &keys) : keys_(keys) {}

    // Reads the section from the file (columnSettingsFile() when empty).
    void read(const QString &section, const QString &file = {});
    // Shows and hides the grid's columns that the keys name.
    void apply(LineGrid &grid) const;

    const ColumnKeys &keys() const { return keys_; }
    const QString &section() const { return section_; }
    const QList<bool> &shown() const { return shown_; }
    QString file() const;
    void setShown(const QList<bool> &shown) { shown_ = shown; }

private:
    ColumnKeys keys_;
    QString section_;
    QString file_;
    QList<bool> shown_;
};

// The column dialog: the keys with a "显示" tick each, as the opener applied them; "确定"
// writes the section and closes; a failed write keeps the dialog open with a message.
class TfrmCol : public QDialog {
    Q_OBJECT
public:
    TfrmCol(const ColumnSettings &settings, QWidget *parent = nullptr);

    QTableWidget *table = nullptr;   // DBGridEh1: "列名", "显示"
    QPushButton *okButton = nullptr; // "确定"

    // The ticks as they stand.
    QList<bool> chosen() const;
    void setChosen(int row, bool shown);
    // "确定": writes the section; accepts when written.
    void confirm();

private:
    ColumnSettings settings_;
};

// The editors' column command: the dialog over the opener's settings; after "确定" the
// settings hold the choice and the opener's grid shows it. True when applied, so that the
// opener runs its price rules again.
bool runColumnDialog(QWidget *opener, ColumnSettings &settings, LineGrid &grid);

} // namespace kv::forms
