#pragma once
// dBase III tables for outside systems (the foreign-exchange declaration diskette, the
// certificate-of-origin system, the tax-refund system), over shapelib's DBF functions.
//
// Writing: a table is declared as a list of fields (name of at most 10 characters; C text, N
// number or D date; width and decimals). Text is written in GBK and the header carries the
// language byte 0x7A (GBK); numbers are right-aligned with their decimals; dates are
// YYYYMMDD; an empty value is blanks. The rows go to a temporary file in the target folder
// that `commit` renames into place, so a failure leaves the old file (or none), never half a
// file. A number that does not fit its field refuses the table, naming the row and the field;
// a text that does not fit is cut on a character boundary (never inside a GBK pair) and the
// field is listed in `cutFields()`.
//
// Reading: a file from outside is read where it lies. Before any record is read the header
// is checked against the file: a header that does not describe its fields, a record length
// that is not the sum of the widths, or a record count beyond the file's size refuse the file
// with a message naming it. Fields are asked for by name and type.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace kv::dbase {

enum class Type : char { Text = 'C', Number = 'N', Date = 'D' };

struct Field {
    QByteArray name; // at most 10 ASCII characters
    Type type = Type::Text;
    int width = 1;   // 1..254 for text, 1..20 for numbers; dates are always 8
    int decimals = 0;
};
using Layout = std::vector<Field>;

// A field of text `varchar(n)`, `double` (N 20,5), `int` (N 11,0) and `date` (D 8).
Field text(const char *name, int width);
Field real(const char *name);
Field integer(const char *name);
Field date(const char *name);

// The bytes of one record's field: GBK text cut to the width on a character boundary (`cut`
// set when it was cut), a number right-aligned (nullopt when it does not fit or is not
// finite), a date as YYYYMMDD; blanks for an empty value. Exposed for the tests.
std::optional<QByteArray> fieldBytes(const Field &f, const QVariant &value, bool *cut = nullptr);

class TableWriter {
public:
    // `path` is the final file (…/hx.dbf); `modified` goes into the header's date.
    TableWriter(QString path, Layout layout, QDate modified = QDate::currentDate());
    ~TableWriter(); // removes the temporary file unless committed
    TableWriter(const TableWriter &) = delete;
    TableWriter &operator=(const TableWriter &) = delete;

    // Creates the temporary file; false with `error` when the folder cannot take it.
    bool open(QString *error);
    // Appends one record, values in the layout's order (missing ones empty). `label` names the
    // record in a refusal ("核销单 QK040"). False with `error`: nothing more should be
    // appended and the table is not committed.
    bool append(const std::vector<QVariant> &values, const QString &label, QString *error);
    // Closes the temporary file, checking that every byte was written.
    bool finish(QString *error);
    // Renames the finished temporary file into place (replacing an older file whole).
    bool commit(QString *error);

    const QString &path() const { return path_; }
    int records() const { return records_; }
    // Captions of text fields that were cut on some record, each once, in layout order.
    QStringList cutFields() const;

private:
    struct Impl;
    QString path_;
    Layout layout_;
    QDate modified_;
    int records_ = 0;
    std::vector<bool> cut_;
    std::unique_ptr<Impl> d;
};

// Finishes every writer and, only when all are finished, renames each into place.
bool commitAll(const std::vector<TableWriter *> &writers, QString *error);

class TableReader {
public:
    TableReader();
    ~TableReader();
    TableReader(const TableReader &) = delete;
    TableReader &operator=(const TableReader &) = delete;

    // Opens `path` after checking its header against its size; false with `error`.
    bool open(const QString &path, QString *error);
    int recordCount() const { return records_; }
    // The index of the field `name` (any letter case) when it has `type`; -1 with `error`
    // naming the field when it is missing or of another type. A number field accepts N and F.
    int field(const QByteArray &name, Type type, QString *error) const;
    bool isDeleted(int record) const;
    // GBK text, trailing blanks removed.
    QString text(int record, int field) const;
    // The number of a field; nullopt when empty or no number.
    std::optional<double> number(int record, int field) const;
    QDate dateValue(int record, int field) const;

private:
    struct Column { QByteArray name; char type; int width; int decimals; };
    QByteArray raw(int record, int field) const;
    QString path_;
    int records_ = 0;
    std::vector<Column> columns_;
    struct Handle;
    std::unique_ptr<Handle> h_;
};

} // namespace kv::dbase
