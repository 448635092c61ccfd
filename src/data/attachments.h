#pragma once
// Files attached to follow-up rows (`priceatch`: `filename`, `filetype`, `context`), for every
// kind of record that keeps them. No windows here: what a file is stored as, how an attached
// file is opened, and storing a file or an edited copy into its row.
//
//   const AttachedFile f = readAttachedFile("/home/a/Offer.DOCX");   // type "docx", its bytes
//   attachFile(notes, path, &message);        // the current row, written at once
//   storeBack(notes, editedBytes, &err);      // only when the bytes differ from the stored ones
#include "data/engine/db.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv {

class Dataset;

// How an attached file of a type is opened.
enum class AttachmentUse {
    Desktop,  // handed to the desktop's program (pictures, archives, mails, PDF)
    Editable, // opened in the attachment window, which stores an edited copy back
    Refused,  // a type that is not attached (a message names it)
};

// The type stored for a file name: its extension in lower case, whole ("docx" stays "docx"),
// "jpeg" and "jpe" as "jpg", "tiff" as "tif"; empty without an extension.
QString attachmentTypeOf(const QString &fileName);
// How a stored type opens, compared without regard to case (rows of older programs).
AttachmentUse attachmentUse(const QString &filetype);
// The types a file may be attached as, for the open dialog's filter.
QStringList attachableTypes();
// The open dialog's filter of the attachable types.
QString attachmentFilter();

struct AttachedFile {
    QString type;      // as stored: a TIFF is converted and typed "jpg"
    QByteArray bytes;
    QString error;     // the message for the user when the file is not attached
    bool ok() const { return error.isEmpty(); }
};
// Reads a file to attach: its type (attachmentTypeOf) and bytes; a TIFF becomes a JPEG
// (quality 90). Another type, a file without extension or one that cannot be read gives the
// message and no bytes.
AttachedFile readAttachedFile(const QString &path);

// The type a stored attachment is opened as: its own type in lower case, except that a "tif"
// row of an older program holding JPEG bytes opens as "jpg".
QString openedType(const QString &filetype, const QByteArray &bytes);

// The type that claims and inspection reports store: the first three characters of the
// extension in lower case ("x.docx" → "doc", "x.xlsx" → "xls"); empty without an extension.
QString shortAttachmentTypeOf(const QString &fileName);

// Attaches the file to the current row of `attachments` (filename = the path chosen, filetype,
// context) and writes that row at once, in its own transaction. False with the message in
// `message` (nothing changed) when the file is refused or the write fails.
bool attachFile(Dataset &attachments, const QString &path, QString *message);
// The same with the type stored given (the file is read and refused as above).
bool attachFile(Dataset &attachments, const QString &path, const QString &storedType, QString *message);

// The bytes of an edited copy back into the current row's `context`, in one transaction.
// Bytes equal to the stored ones (compared by hash) write nothing. `written` tells whether a
// write happened. On a failure the row keeps its stored file.
bool storeBack(Dataset &attachments, const QByteArray &bytes, DbError *err, bool *written = nullptr);

} // namespace kv
