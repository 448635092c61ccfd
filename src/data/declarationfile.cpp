/*
 * Exports the forms that declarationQuery() selects into two dBase files with identical rows. The
 * company code from the settings names the second file, so it is read before either writer is
 * opened. Rows pass from the query through a vector into both TableWriters, and commitAll() runs
 * last, once every row has been accepted. The query's column list and hxLayout() are matched by
 * position, so the two must change together.
 */
#include "data/declarationfile.h"

#include "data/engine/db.h"

#include <QDir>

namespace kv::declaration {

const dbase::Layout &hxLayout()
{
    static const dbase::Layout l{dbase::text("hxdbh", 11), dbase::text("dwdm", 5), dbase::text("sbdbh", 20), dbase::integer("shcs"),
                                 dbase::text("hbxh", 3),   dbase::real("jhe"),      dbase::real("xhe"),        dbase::real("yhfy"),
                                 dbase::real("yfbf"),      dbase::real("yjhk"),     dbase::real("dwhdk"),      dbase::real("dnhdk"),
                                 dbase::real("qt"),        dbase::real("yjezp"),    dbase::date("jhszrq")};
    return l;
}

QString companyFileName(const QString &gsdm)
{
    // For example " A/01 " gives "A_01h.dbf". Letters are Unicode letters, so a Chinese code keeps
    // its characters.
    QString code = gsdm.trimmed();
    if (code.isEmpty())
        return {};
    for (QChar &c : code)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    return code + QStringLiteral("h.dbf");
}

// For 1 to 31 March the upper bound is "before 1 April", so a form dated 31 March 15:30 is
// included.
BoundQuery declarationQuery(const Db &db, const QDate &from, const QDate &to)
{
    // The period compares dates as dates: from the first day's start to the last day's end.
    return {QStringLiteral("SELECT hxdbh, dwdm, sbdbh, shcs, hbxh, jhe, xhe, yhfy, yfbf, yjhk, dwhdk, dnhdk, qt, yjezp, jhszrq"
                           " FROM hxdb WHERE YSRQ >= :d1 AND YSRQ < :d2 AND ZT = '预审' ORDER BY hxdbh"),
            {{QStringLiteral("d1"), db.toDb(from)}, {QStringLiteral("d2"), db.toDb(to.addDays(1))}}};
}

bool writeDeclarationFile(const Db &db, const QDate &from, const QDate &to, const QString &dbaseFolder, const QString &targetFolder,
                          Written *result, QString *error)
{
    *result = {};
    DbError err;
    const QString gsdm = db.scalar(QStringLiteral("SELECT gsdm FROM yuqi"), {}, &err).toString();
    const QString fileName = companyFileName(gsdm);
    // A failed read and a missing code both leave fileName empty; err tells them apart.
    if (err.isSet() || fileName.isEmpty()) {
        *error = err.isSet() ? err.message : QStringLiteral("系统设置中没有公司代码，不能生成报盘文件。");
        return false;
    }
    const BoundQuery source = declarationQuery(db, from, to);
    auto q = db.exec(source.sql, source.params, &err);
    if (!q) {
        *error = err.message;
        return false;
    }
    dbase::TableWriter hx(QDir(dbaseFolder).filePath(QStringLiteral("hx.dbf")), hxLayout());
    dbase::TableWriter company(QDir(targetFolder).filePath(fileName), hxLayout());
    if (!hx.open(error) || !company.open(error))
        return false;
    while (q->next()) {
        std::vector<QVariant> row;
        for (int i = 0; i < int(hxLayout().size()); ++i)
            row.push_back(q->value(i));
        // A form number is rejected, not cut: 11 characters pass, 12 stop the export before any
        // commit.
        const QString number = row[0].toString().trimmed();
        row[0] = number;
        if (number.size() > 11) {
            *error = QStringLiteral("核销单号“%1”超过 11 位，报盘文件没有生成。").arg(number);
            return false;
        }
        const QString label = QStringLiteral("核销单 %1 ").arg(number);
        if (!hx.append(row, label, error) || !company.append(row, label, error))
            return false;
    }
    if (hx.records() == 0) {
        *error = QStringLiteral("在此时间段内，没有可以计算的数据");
        return false;
    }
    if (!dbase::commitAll({&hx, &company}, error))
        return false;
    // Both writers got the same rows and layout, so hx alone can supply the count and the cut
    // fields.
    result->forms = hx.records();
    result->companyFile = company.path();
    result->cutFields = hx.cutFields();
    return true;
}

} // namespace kv::declaration
