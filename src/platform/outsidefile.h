#pragma once
// Files from outside the program (workbooks, pictures, rich text, report templates, prepared
// reports) are read within declared limits. What every reader shares: a file is read only
// when it is a regular file of at most a given size (never a device, a pipe, a socket or a
// folder, which could block or never end), and an XML document may carry no document type
// definition, so no entity beyond the five that XML predefines can be expanded.
//
//   QByteArray data;
//   if (const QString fault = outside::readFile(path, limit, &data); !fault.isEmpty())
//       → refuse with fault ("文件大小超过 16 MB 的上限" …)
//   if (const QString fault = outside::xmlFault(data); !fault.isEmpty()) → refuse
#include <QByteArray>
#include <QString>

namespace kv::outside {

// Why `path` may not be read as a file of at most `limit` bytes ("" when it may): missing,
// not a regular file (a device, pipe, socket or folder, also behind a link), or too large.
QString fileFault(const QString &path, qint64 limit);
// Reads the file whole after fileFault; at most `limit` bytes are ever read, so a file that
// grows meanwhile is refused as well. "" on success, else the fault.
QString readFile(const QString &path, qint64 limit, QByteArray *out);

// Why an XML document is refused ("" when it is not): it declares a document type, which
// could define entities that expand without bound.
QString xmlFault(const QByteArray &xml);
QString xmlFault(const QString &xml);

// A size for messages: "16 MB", "512 KB", "300 字节".
QString sizeText(qint64 bytes);

} // namespace kv::outside
