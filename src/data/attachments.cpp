/*
 * Reads a file, decides by its extension whether it may be attached, and stores it in the current
 * row of a dataset. attachFile and storeBack follow one sequence: post what the row holds, edit it
 * again, set the file's fields and write the row at once through postNow. Because of that first
 * post, the cancel after a failed write undoes only the file's fields.
 */
#include "data/attachments.h"

#include "data/engine/dataset.h"
#include "platform/picture/picture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace kv {

namespace {

// Lists normalized types only: "jpeg", "jpe" and "tiff" are missing because attachmentTypeOf turns
// them into "jpg" and "tif".
const QStringList &desktopTypes()
{
    static const QStringList types{QStringLiteral("jpg"), QStringLiteral("tif"), QStringLiteral("png"), QStringLiteral("rar"),
                                   QStringLiteral("zip"), QStringLiteral("eml"), QStringLiteral("msg"), QStringLiteral("pdf")};
    return types;
}

const QStringList &editableTypes()
{
    static const QStringList types{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("rtf"), QStringLiteral("xls"),
                                   QStringLiteral("xlsx")};
    return types;
}

QByteArray digest(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Posts the current row and writes it at once, also in a batch dataset; the other pending
// rows stay pending until the record's save.
bool postNow(Dataset &ds, DbError *err)
{
    if (!ds.isBatch())
        return ds.post(err);
    // A row already posted into the batch is put in edit state so that it is written now.
    if (ds.state() == DsState::Browse && ds.rowStatus() != RowStatus::Unchanged)
        ds.edit();
    // Batch mode is off for this one post, so that it writes the current row, and comes back on
    // whether or not the write succeeded.
    ds.setBatch(false);
    const bool ok = ds.post(err);
    ds.setBatch(true);
    return ok;
}

} // namespace

QString attachmentTypeOf(const QString &fileName)
{
    // The folder is cut off first, so a dot in a folder name is not taken for an extension.
    // "Photo.JPEG" gives "jpg", "a.tar.gz" gives "gz", and both "README" and "name." give an empty
    // type.
    const QString name = QFileInfo(fileName.trimmed()).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString ext = name.mid(dot + 1).trimmed().toLower();
    if (ext == QStringLiteral("jpeg") || ext == QStringLiteral("jpe"))
        return QStringLiteral("jpg");
    if (ext == QStringLiteral("tiff"))
        return QStringLiteral("tif");
    return ext;
}

// Types shortened to three letters still fit: "doc" and "xls" are in the editable list beside
// "docx" and "xlsx".
AttachmentUse attachmentUse(const QString &filetype)
{
    const QString type = filetype.trimmed().toLower();
    if (desktopTypes().contains(type))
        return AttachmentUse::Desktop;
    if (editableTypes().contains(type))
        return AttachmentUse::Editable;
    return AttachmentUse::Refused;
}

QStringList attachableTypes() { return editableTypes() + desktopTypes(); }

QString attachmentFilter()
{
    QStringList patterns;
    for (const QString &t : attachableTypes())
        patterns << QStringLiteral("*.") + t;
    // These spellings are not in the type lists, yet attachmentTypeOf accepts them, so the filter
    // has to add them.
    patterns << QStringLiteral("*.jpeg") << QStringLiteral("*.jpe") << QStringLiteral("*.tiff");
    return QStringLiteral("附加文件 (%1);;所有文件 (*)").arg(patterns.join(QLatin1Char(' ')));
}

AttachedFile readAttachedFile(const QString &path)
{
    AttachedFile out;
    const QString shown = QFileInfo(path).fileName();
    out.type = attachmentTypeOf(path);
    // The type is settled before the file is opened, so a refused file is never read.
    if (out.type.isEmpty()) {
        out.error = QStringLiteral("文件“%1”没有扩展名，不能附加。").arg(shown);
        return out;
    }
    if (attachmentUse(out.type) == AttachmentUse::Refused) {
        out.error = QStringLiteral("不能附加“%1”类型的文件。").arg(out.type);
        return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("不能读取文件“%1”。").arg(shown);
        return out;
    }
    out.bytes = file.readAll();
    if (out.type == QStringLiteral("tif")) {
        // A TIFF is kept as a JPEG, which every desktop shows.
        const picture::Decoded d = picture::decodePicture(out.bytes, shown);
        // An empty result covers two failures: the TIFF could not be decoded, which leaves its
        // text in d.error, or the decoded image could not be encoded. The bytes are cleared in
        // both cases.
        const QByteArray jpeg = d.ok() ? picture::encodeJpeg(d.image) : QByteArray();
        if (jpeg.isEmpty()) {
            out.error = d.ok() ? picture::damagedPictureText(QStringLiteral("TIFF")) : d.error;
            out.bytes.clear();
            return out;
        }
        out.bytes = jpeg;
        // The type follows the converted bytes, but attachFile still stores the path as chosen, so
        // a name ending in .tif can stand beside the type "jpg".
        out.type = QStringLiteral("jpg");
    }
    return out;
}

QString openedType(const QString &filetype, const QByteArray &bytes)
{
    const QString type = filetype.trimmed().toLower();
    // Here the content outweighs the stored type: JPEG bytes filed under "tif" are opened as
    // "jpg".
    if (type == QStringLiteral("tif") && picture::isJpeg(bytes))
        return QStringLiteral("jpg");
    return type;
}

// Aliases are resolved before the cut: "jpeg" becomes "jpg", where cutting first would give "jpe".
QString shortAttachmentTypeOf(const QString &fileName) { return attachmentTypeOf(fileName).left(3); }

bool attachFile(Dataset &attachments, const QString &path, QString *message)
{
    return attachFile(attachments, path, QString(), message);
}

bool attachFile(Dataset &attachments, const QString &path, const QString &storedType, QString *message)
{
    AttachedFile f = readAttachedFile(path);
    // Replaces only the type to be stored; the file has already been accepted by its own
    // extension.
    if (f.ok() && !storedType.isEmpty())
        f.type = storedType;
    if (!f.ok()) {
        *message = f.error;
        return false;
    }
    if (!attachments.isOpen() || attachments.isEmpty()) {
        *message = QStringLiteral("请先增加一行。");
        return false;
    }
    DbError err;
    // What the row holds already stays pending; a failed write puts back only the file.
    if (!attachments.post(&err)) {
        *message = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
        return false;
    }
    // The post above ended the edit state, so the row is opened for editing again.
    attachments.edit();
    attachments.setValue(QStringLiteral("filename"), path);
    attachments.setValue(QStringLiteral("filetype"), f.type);
    attachments.setValue(QStringLiteral("context"), f.bytes);
    if (!postNow(attachments, &err)) {
        attachments.cancel();
        *message = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
        return false;
    }
    return true;
}

bool storeBack(Dataset &attachments, const QByteArray &bytes, DbError *err, bool *written)
{
    if (written)
        *written = false;
    // Unchanged content counts as success without a write; callers that need to know the
    // difference look at `written`.
    if (digest(bytes) == digest(attachments.value(QStringLiteral("context")).toByteArray()))
        return true;
    // Earlier edits are posted first, so that the cancel below takes back only the new content.
    if (!attachments.post(err))
        return false;
    attachments.edit();
    attachments.setValue(QStringLiteral("context"), bytes);
    if (!postNow(attachments, err)) {
        attachments.cancel();
        return false;
    }
    if (written)
        *written = true;
    return true;
}

} // namespace kv
