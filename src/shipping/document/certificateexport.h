#pragma once
// The export of a shipping document for the outside certificate-of-origin and invoice system
// ("导出到'九城单证'"), without windows: three dBase tables in the program's dBase folder,
//   certtmp.dbf  the certificate header, one row (45 fields);
//   commtmp.dbf  the commodities as the customs summary of this document groups them;
//   invtmp.dbf   the invoice lines in line order;
// and the same three in the outside system's import folder when that folder holds a
// commtmp.dbf already (the system has been installed there). Every table goes through a
// temporary file: the tables of both folders are written first and only then renamed into
// place, so a failure leaves the old files whole. Header and lines are read by bound queries.
#include <QString>
#include <QStringList>

namespace kv {
class Db;
}

namespace kv::shipping::certificate {

struct Exported {
    QString folder;        // where the files were written: the import folder when copied there
    bool imported = false; // also written into the import folder
    int commodities = 0;   // rows of commtmp
    int lines = 0;         // rows of invtmp
    QStringList cutFields; // text fields cut to their width ("certtmp.consignee")
};

// Writes the tables of document `invoiceId` into `dbaseFolder` (created when missing) and,
// when `importFolder` is not empty and holds a commtmp.dbf, into it as well. False with
// *error: an unknown document, a database error, a number that does not fit, a file that
// cannot be written.
bool exportDocument(const Db &db, const QString &invoiceId, const QString &dbaseFolder, const QString &importFolder, Exported *out,
                    QString *error);

// The completion message naming the folder the outside system imports from, and the cut
// fields when there are any.
QString completionText(const Exported &e);

// The outside system's import folder: the setting "CertificateExport/ImportFolder" of
// main.ini; empty when not set.
QString importFolderSetting();

} // namespace kv::shipping::certificate
