/*
 * Backs three jobs of editors and list pages: copying a document line, inverting a selection and
 * opening an attachment. The copy collects its values and settles a free line number while the
 * source row is still current, then appends a row and fills it in a fixed order, leaving the post
 * to the caller. The viewer checks the row's name, type and content before it writes to disk, then
 * hands the file to the desktop.
 */
#include "lists/pageroutines.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rules/cataloguerules.h"
#include "data/engine/schema.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace kv {

namespace {


void setError(DbError *err, const QString &message, const QString &cause = {})
{
    if (err)
        *err = {message, cause};
}

} // namespace

// ---- copy of a line -------------------------------------------------------------------------

namespace {

// The copy's number: the one after the copied line when the document has no line with it,
// else the next free one.
std::optional<double> copyNumber(const Dataset &lines, rules::LineKind kind, const QString &documentNo,
                                 double copied, DbError *err)
{
    const double wanted = copied + 1;
    bool taken = false;
    const int idx = lines.fieldIndex(QStringLiteral("item"));
    // The loaded rows are searched first because they include lines not yet posted, which the
    // query below cannot see. Without an item field, idx is negative and the loop is skipped.
    for (int r = 0; idx >= 0 && r < lines.recordCount() && !taken; ++r)
        taken = lines.valueAt(r, idx).toDouble() == wanted;
    // The table is asked only when the loaded rows leave the number free; it may hold lines that
    // this dataset has not loaded.
    if (!taken) {
        auto q = lines.db().exec(QStringLiteral("select 1 from %1 where %2=:k and item=:n")
                                     .arg(rules::lineTable(kind), rules::documentKeyField(kind)),
                                 {{QStringLiteral("k"), documentNo}, {QStringLiteral("n"), wanted}}, err);
        if (!q)
            return std::nullopt;
        taken = q->next();
    }
    if (!taken)
        return wanted;
    // nextLineNumber returns a plain double, so a failure shows only in the error object. A local
    // one is used because the caller's err may be null.
    DbError e;
    const double next = rules::nextLineNumber(lines.db(), kind, documentNo, &lines, &e);
    if (e.isSet()) {
        if (err)
            *err = e;
        return std::nullopt;
    }
    return next;
}

} // namespace

// Takes the document number from the open master row when there is one, since the line dataset may
// still be empty. Otherwise the current line's own key field supplies it.
std::optional<double> NextLineNumberAfter(const Dataset &lines, rules::LineKind kind, double after, DbError *err)
{
    const QString key = rules::documentKeyField(kind);
    const Dataset *master = lines.master();
    const QString documentNo = master && master->isOpen() && !master->isEmpty() ? master->str(key) : lines.str(key);
    return copyNumber(lines, kind, documentNo, after, err);
}

bool CopyALine(Dataset &lines, rules::LineKind kind, DbError *err, const QStringList &extraFields)
{
    if (!lines.isOpen() || lines.isEmpty() || lines.recNo() < 0) {
        setError(err, QStringLiteral("没有可复制的明细行。"));
        return false;
    }
    const bool quotation = kind == rules::LineKind::Quotation;
    // The fields in the order they are written: the item number first, so that the catalogue
    // fill runs before the copied values replace what it filled.
    QStringList fields = {QStringLiteral("gsitem"), QStringLiteral("gcitem"), QStringLiteral("description"), QStringLiteral("hscode"), QStringLiteral("khitem"),
                          QStringLiteral("description_c"), QStringLiteral("commodity"), QStringLiteral("commodity_c"), QStringLiteral("package"),
                          QStringLiteral("packunit"), QStringLiteral("punit"), QStringLiteral("color"), QStringLiteral("codebar1"), QStringLiteral("codebar2")};
    if (!quotation)
        fields << QStringLiteral("shipment") << QStringLiteral("order_id");
    fields << QStringLiteral("unit") << QStringLiteral("commodity_c") << (quotation ? QStringLiteral("mod") : QStringLiteral("quantity")) << QStringLiteral("unitprice")
           << QStringLiteral("qtyctn") << QStringLiteral("inner") << QStringLiteral("outer") << QStringLiteral("packnum") << QStringLiteral("grsctn") << QStringLiteral("netctn")
           << QStringLiteral("length") << QStringLiteral("width") << QStringLiteral("height");
    // These are written last, so setting the item number or an earlier field cannot leave its own
    // result in them.
    QStringList after; // written after the number
    if (quotation)
        after << QStringLiteral("remark");
    after << extraFields << QStringLiteral("taxrate");

    // Read everything before the new row becomes current.
    QVariantMap values;
    // Fields the dataset lacks are left out of the map, and the write loops below skip them in
    // turn. A field that exists but is empty is kept, so the copy clears whatever the catalogue
    // fill put there.
    for (const QString &f : fields + after)
        if (lines.hasField(f))
            values.insert(f, lines.value(f));
    const QString documentKey = rules::documentKeyField(kind);
    const QVariant documentNo = lines.value(documentKey);
    // The number is settled before the append, so a failed lookup leaves no half-made row behind,
    // and the new row is not itself counted among the taken numbers.
    const std::optional<double> number =
        copyNumber(lines, kind, documentNo.toString(), lines.num(QStringLiteral("item")), err);
    if (!number)
        return false;

    lines.append();
    // Success of the append is read from the dataset's state: if it is not inserting, the writes
    // below would not go to a new row.
    if (lines.state() != DsState::Insert) {
        setError(err, QStringLiteral("不能添加明细行。"), lines.lastError().cause);
        return false;
    }
    // The key is filled in only if the append left it empty, so a value already set on the new row
    // stays.
    if (lines.hasField(documentKey) && lines.str(documentKey).isEmpty())
        lines.setValue(documentKey, documentNo);
    for (const QString &f : std::as_const(fields))
        if (values.contains(f))
            lines.setValue(f, values.value(f));
    if (lines.hasField(QStringLiteral("item")))
        lines.setValue(QStringLiteral("item"), *number);
    if (lines.hasField(QStringLiteral("update_new")))
        lines.setValue(QStringLiteral("update_new"), true);
    for (const QString &f : std::as_const(after))
        if (values.contains(f))
            lines.setValue(f, values.value(f));
    return true;
}

// ---- selection ------------------------------------------------------------------------------

void InvertSelection(PageGrid &grid) { grid.invertSelection(); }

void InvertSelection(QAbstractItemView *view) { invertRowSelection(view); }

// ---- attachments ---------------------------------------------------------------------------

namespace {

const QStringList &openableTypes()
{
    static const QStringList types{QStringLiteral("jpg"), QStringLiteral("tif"), QStringLiteral("rar"), QStringLiteral("zip"), QStringLiteral("xls"), QStringLiteral("doc"),
                                   QStringLiteral("rtf"), QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("xlsx"), QStringLiteral("docx")};
    return types;
}

} // namespace

bool isOpenableAttachmentType(const QString &filetype)
{
    // An empty type is not in the list, so it does not open.
    return openableTypes().contains(filetype.trimmed().toLower());
}

// Example: "C:\in/b.v2.DOCX" with type " Doc " is cut at the last separator of either kind to
// "b.v2.DOCX". The last dot splits it into "b.v2" and "docx", and since "docx" begins with "doc"
// and is openable, the result is "b.v2.docx". With "a.pdf" and "doc" the own extension does not
// match, so the result is "a.doc".
QString attachmentFileName(const QString &filename, const QString &filetype)
{
    const QString type = filetype.trimmed().toLower();
    QString last = filename.trimmed();
    const qsizetype cut = std::max(last.lastIndexOf(QLatin1Char('/')), last.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        last = last.mid(cut + 1);
    last = last.trimmed();
    QString base = last;
    QString ext = type;
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        base = last.left(dot);
        const QString own = last.mid(dot + 1).toLower();
        // An empty type is a prefix of everything, so an openable extension of the name is then
        // kept: "a.pdf" with no type stays "a.pdf".
        if (own.startsWith(type) && isOpenableAttachmentType(own))
            ext = own;
    }
    // Nothing usable left ("", ".", "..", a name that was only an extension).
    base.remove(QLatin1Char('\0'));
    // ".pdf" leaves an empty base and ".." leaves ".", neither of which can serve as a file name.
    if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral(".."))
        base = QStringLiteral("附件");
    return ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
}

// The folder is created on the first call and shared by later ones. An empty result means it could
// not be created, and ShowAttch then writes nothing.
QString attachmentFolder()
{
    // Removed with its files when the program ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvalis-attachments-XXXXXX"));
    return dir.isValid() ? dir.path() : QString();
}

QString ShowAttch(Dataset &attachments, QWidget *parent)
{
    const QString title = QStringLiteral("提示");
    const QString none = QStringLiteral("没有附加文件可以显示.");
    if (!attachments.isOpen() || attachments.isEmpty() || attachments.str(QStringLiteral("filename")).isEmpty()) {
        showMessage(parent, title, none);
        return {};
    }
    const QString type = attachments.str(QStringLiteral("filetype"));
    // The type is checked before the content is fetched, so a refused type never reaches the disk.
    if (!isOpenableAttachmentType(type)) {
        showMessage(parent, title,
                    type.isEmpty() ? QStringLiteral("附加文件没有文件类型，不能显示。")
                                   : QStringLiteral("不能显示“%1”类型的附加文件。").arg(type));
        return {};
    }
    const QByteArray content = attachments.value(QStringLiteral("context")).toByteArray();
    if (content.isEmpty()) {
        showMessage(parent, title, none);
        return {};
    }
    const QString folder = attachmentFolder();
    // Each attachment opened gets a folder of its own, so that a file still open in another
    // program is never overwritten by the next one of the same name.
    static int opened = 0;
    // The first attachment goes to subfolder 1, the next to 2. An empty sub marks the missing
    // folder for the check below.
    const QString sub = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QString::number(++opened);
    QFile file(sub + QLatin1Char('/') + attachmentFileName(attachments.str(QStringLiteral("filename")), type));
    // The order matters: the subfolder must exist before the file can be opened in it. Comparing
    // the written count with the content size catches a partial write as well as an error.
    if (sub.isEmpty() || !QDir().mkpath(sub) || !file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        showMessage(parent, title, QStringLiteral("不能写入临时文件“%1”。").arg(file.fileName()));
        return {};
    }
    // Closing flushes the buffered bytes, so the other program finds the complete file.
    file.close();
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.fileName()));
    return file.fileName();
}

} // namespace kv
