/*
 * Reads one shipping document and its lines from the database and writes them as three dBase
 * tables into one or two folders. exportDocument gathers the header row, the customs summary and
 * the detail lines first, then opens a Tables for each folder, appends the rows and hands the
 * writers to commitAll in a single call. Values meet their columns purely by position, so a layout
 * and the code that fills it must change together. completionText turns the resulting Exported
 * into the user's message, and importFolderSetting supplies the optional second folder.
 */
#include "shipping/document/certificateexport.h"

#include "data/engine/db.h"
#include "forms/pagegrid.h"
#include "platform/dbase/dbasefile.h"
#include "platform/report/reportdata.h"
#include "printing/shipprint.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kv::shipping::certificate {

namespace {

using dbase::date;
using dbase::integer;
using dbase::real;
using dbase::text;

// certtmp: the certificate header; the values of the select below, column by column.
const dbase::Layout &certLayout()
{
    // These 45 columns pair with the 45 entries of certSources by index: the 17th column here,
    // fob, takes the 17th entry there, "fob". A column added or moved on one side only shifts the
    // values after it into the wrong fields.
    static const dbase::Layout l{
        text("certnoco", 20),    text("certnogsp", 50),  text("consignee", 254),  text("exporter", 254),   text("transmeans", 254),
        text("destinat", 254),   date("applydate"),      text("applyplace", 50),  text("apply_kind", 50),  date("signdate"),
        text("signplace", 50),   text("inv_no", 35),     date("inv_date"),        text("commname", 225),   text("orcriteria", 10),
        text("hs_code", 10),     real("fob"),            text("descoucode", 50),  text("tracoucode", 50),  integer("pack_num"),
        text("pack_unit", 30),   real("quantity"),       text("quanunit", 30),    real("amount"),          text("amountunit", 30),
        text("trade_mode", 10),  date("exportdate"),     text("manucode", 50),    text("manuname", 254),   text("load_port", 50),
        text("trans_port", 50),  text("dest_port", 50),  text("lc_no", 50),       text("so_no", 50),       text("delimeans", 50),
        text("certspecia", 254), text("invospecia", 254), text("origcertno", 20), text("chan_reaso", 254), text("chan_condi", 254),
        text("orig_condi", 254), date("input_date"),     text("appremark", 20),   text("japanrefno", 10),  text("userlogid", 32)};
    return l;
}

// The header's columns for certtmp in its order; "" an empty field, "=…" a fixed text, "fob"
// the amount less freight and premium.
const QStringList &certSources()
{
    // One header field may feed several columns: originno fills both certnoco and certnogsp, and
    // invoicedate fills inv_date and input_date. A plain name must also stand in the select of
    // exportDocument, since certRow gets an empty value for a name the row does not hold.
    static const QStringList s{
        "originno", "originno",    "consigneer", "shipper",     "transroute", "destcountry", "issuedate",  "issueplace", "",
        "issuedate", "issueplace", "invoice_id", "invoicedate", "commodity",  "pw",          "hscode",     "fob",        "destcountry",
        "",         "totalpackage", "package",   "totalqty",    "unit",       "totalamt",    "curency",    "=正常贸易",  "shipment",
        "",         "productplace", "loadport",  "transport",   "destport",   "credit_id",   "cntr_id",    "term",       "specialterm",
        "specialterm", "",          "",          "",            "",           "invoicedate", "",           "",           ""};
    return s;
}

const dbase::Layout &commLayout()
{
    // commRow fills these nine columns in this order and leaves mark, quantity1 and unit1 empty.
    static const dbase::Layout l{text("inv_no", 36),   text("goods", 60),     text("hscode", 60),
                                 text("mark", 60),     text("origincrit", 60), real("quantity"),
                                 text("quantity1", 60), text("unit", 60),     text("unit1", 60)};
    return l;
}

const dbase::Layout &invLayout()
{
    // The order follows the select on details in exportDocument, except for mark, which that
    // select does not deliver and which is set empty between goods and packnum.
    static const dbase::Layout l{text("inv_no", 35),   text("goods", 100), text("mark", 100),
                                 integer("packnum"),   text("packunit", 100), real("price"),
                                 text("priceunit", 100), real("quantity"), text("quantityun", 100)};
    return l;
}

// FOB = amount − freight − premium; empty when any of them is.
QVariant fobOf(const QVariantMap &h)
{
    const QVariant amount = h.value(QStringLiteral("totalamt")), freight = h.value(QStringLiteral("freight")),
                   premium = h.value(QStringLiteral("premium"));
    // A null part makes the result empty instead of counting as 0. With 1000, 80 and 5 the value
    // is 915; with 1000, null and 5 it is empty, not 995. A stored 0 is a value and is subtracted.
    if (amount.isNull() || freight.isNull() || premium.isNull())
        return {};
    return amount.toDouble() - freight.toDouble() - premium.toDouble();
}

std::vector<QVariant> certRow(const QVariantMap &header)
{
    std::vector<QVariant> row;
    // The tests run from the special entries to the plain ones: an empty entry adds an empty value
    // so that the following columns keep their place, "=正常贸易" loses its first character, and "fob"
    // is computed because the select has no such field.
    for (const QString &src : certSources()) {
        if (src.isEmpty())
            row.emplace_back();
        else if (src.startsWith(QLatin1Char('=')))
            row.emplace_back(src.mid(1));
        else if (src == QStringLiteral("fob"))
            row.push_back(fobOf(header));
        else
            row.push_back(header.value(src));
    }
    return row;
}

// One summary row: inv_no, goods (packword1), hscode1, –, the header's PW as stored, quantity1, –, unit1.
std::vector<QVariant> commRow(const report::MemoryDataSource &total, int r, const QString &invoiceId, const QVariant &pw)
{
    // Summary values are fetched by field name, so the column order inside the report data does
    // not matter here.
    const auto v = [&](const char *field) { return total.value(r, total.fieldIndex(QString::fromLatin1(field))); };
    return {invoiceId, v("packword1"), v("hscode1"), QVariant(), pw, v("quantity1"), QVariant(), v("unit1"), QVariant()};
}

// The writers of the three tables in one folder.
struct Tables {
    dbase::TableWriter cert, comm, inv;
    explicit Tables(const QDir &dir)
        : cert(dir.filePath(QStringLiteral("certtmp.dbf")), certLayout()), comm(dir.filePath(QStringLiteral("commtmp.dbf")), commLayout()),
          inv(dir.filePath(QStringLiteral("invtmp.dbf")), invLayout())
    {
    }
    bool open(QString *error) { return cert.open(error) && comm.open(error) && inv.open(error); }
    // The pointers lead into this object, so they hold only while the Tables stays alive at the
    // same address. exportDocument therefore keeps each one behind a unique_ptr, which a growing
    // vector does not move.
    std::vector<dbase::TableWriter *> all() { return {&cert, &comm, &inv}; }
};

QStringList cutOf(Tables &t)
{
    QStringList out;
    for (auto [w, name] : {std::pair{&t.cert, "certtmp"}, std::pair{&t.comm, "commtmp"}, std::pair{&t.inv, "invtmp"}})
        for (const QString &f : w->cutFields())
            out << QString::fromLatin1(name) + QLatin1Char('.') + f;
    return out;
}

} // namespace

bool exportDocument(const Db &db, const QString &invoiceId, const QString &dbaseFolder, const QString &importFolder, Exported *out,
                    QString *error)
{
    *out = {};
    // The trimmed number is the key for both queries and the customs summary, and it is also the
    // inv_no written to commtmp.
    const QString key = invoiceId.trimmed();
    DbError err;
    const auto header = db.firstRow(
        QStringLiteral("SELECT originno, consigneer, shipper, transroute, destcountry, issuedate, issueplace, invoice_id, invoicedate,"
                       " commodity, pw, hscode, totalamt, freight, premium, totalpackage, package, totalqty, unit, curency, shipment,"
                       " productplace, loadport, transport, destport, credit_id, cntr_id, term, specialterm"
                       " FROM document WHERE invoice_id = :k"),
        {{QStringLiteral("k"), key}}, &err);
    // No row has two causes: a set err is a database failure and its message is passed on,
    // otherwise the document does not exist.
    if (!header) {
        *error = err.isSet() ? err.message : QStringLiteral("没有找到单证%1。").arg(key);
        return false;
    }
    // The customs summary of this document, as its printed customs forms show it.
    lists::PrintRequest request;
    request.key = key;
    request.xs = request.cg = QStringLiteral("1");
    printing::ShipPrintData print;
    if (!printing::PrintCalculate(db, request, &print, error))
        return false;
    auto lines = db.exec(QStringLiteral("SELECT invoice_id, description, packnum, package, unitprice, curency, quantity, unit"
                                        " FROM details WHERE invoice_id = :k ORDER BY item, id"),
                         {{QStringLiteral("k"), key}}, &err);
    if (!lines) {
        *error = err.message;
        return false;
    }
    // The lines are read into memory once because the same rows are appended for each folder,
    // while the query result is walked through a single time.
    std::vector<std::vector<QVariant>> invRows;
    while (lines->next()) {
        // inv_no, goods, mark (not set), packnum, packunit, price, priceunit, quantity, quantityun
        const auto v = [&](int i) { return lines->value(i); };
        invRows.push_back({v(0), v(1), QVariant(), v(2), v(3), v(4), v(5), v(6), v(7)});
    }

    QDir().mkpath(dbaseFolder);
    // This is decided before any table is opened, by the presence of commtmp.dbf alone. A
    // configured folder without that file is passed over without an error, and the export goes to
    // the dBase folder only.
    const bool imported = !importFolder.trimmed().isEmpty() && QFileInfo::exists(QDir(importFolder).filePath(QStringLiteral("commtmp.dbf")));
    std::vector<std::unique_ptr<Tables>> folders;
    folders.push_back(std::make_unique<Tables>(QDir(dbaseFolder)));
    if (imported)
        folders.push_back(std::make_unique<Tables>(QDir(importFolder)));
    std::vector<dbase::TableWriter *> writers;
    const QVariant pw = header->value(QStringLiteral("pw"));
    const report::MemoryDataSource &total = *print.total;
    for (auto &t : folders) {
        if (!t->open(error) || !t->cert.append(certRow(*header), QStringLiteral("单证 %1 ").arg(key), error))
            return false;
        // The row number in the error prefix counts from 1, so a failure at r = 2 is reported as
        // row 3.
        for (int r = 0; r < total.rowCount(); ++r)
            if (!t->comm.append(commRow(total, r, key, pw), QStringLiteral("报关汇总第 %1 行 ").arg(r + 1), error))
                return false;
        for (size_t r = 0; r < invRows.size(); ++r)
            if (!t->inv.append(invRows[r], QStringLiteral("明细第 %1 行 ").arg(r + 1), error))
                return false;
        for (dbase::TableWriter *w : t->all())
            writers.push_back(w);
    }
    // With both folders in use, six writers arrive here together. A return from the loop above
    // comes before any commit.
    if (!dbase::commitAll(writers, error))
        return false;
    out->folder = imported ? importFolder : dbaseFolder;
    out->imported = imported;
    out->commodities = total.rowCount();
    out->lines = int(invRows.size());
    // Both folders receive the same rows under the same layouts, so the cuts of the first one
    // describe both.
    out->cutFields = cutOf(*folders.front());
    return true;
}

QString completionText(const Exported &e)
{
    const QString folder = QDir::toNativeSeparators(e.folder);
    QString text = e.imported
                       ? QStringLiteral("数据导出完毕,生成三个文件为certtmp.dbf,commtmp.dbf,invtmp.dbf保存在%1目录下,可在九城单证中导入这三个文件的数据.").arg(folder)
                       : QStringLiteral("数据导出完毕,生成三个文件为certtmp.dbf,commtmp.dbf,invtmp.dbf保存在%1目录下,可在'九城单证'中导入这三个文件的数据.").arg(folder);
    // The names are joined on one extra line, for example "certtmp.consignee、invtmp.goods".
    if (!e.cutFields.isEmpty())
        text += QStringLiteral("\n以下字段超出宽度，已截短：") + e.cutFields.join(QStringLiteral("、"));
    return text;
}

QString importFolderSetting()
{
    // An absent key reads as an empty string, which exportDocument takes as no second folder. In
    // INI files QSettings treats a backslash as an escape character, so a path there needs forward
    // slashes or doubled backslashes.
    const QSettings ini(MainIniPath(), QSettings::IniFormat);
    return ini.value(QStringLiteral("CertificateExport/ImportFolder")).toString().trimmed();
}

} // namespace kv::shipping::certificate
