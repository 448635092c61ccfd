#pragma once
// The declaration file of the foreign-exchange authority: the pre-audited verification forms
// (state "预审") whose pre-audit date lies in a period, as the dBase table `hx`, written to
// `hx.dbf` in the program's dBase folder and to `<company code>h.dbf` in the folder the user
// chose (the former diskette).
#include "data/engine/boundquery.h"
#include "platform/dbase/dbasefile.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kv { class Db; }

namespace kv::declaration {

// hxdbh C(11), dwdm C(5), sbdbh C(20), shcs N(11,0), hbxh C(3), jhe … yjezp N(20,5), jhszrq D.
const dbase::Layout &hxLayout();

// The file name of a company code: `<code>h.dbf`, the code trimmed and every character that
// is no letter, digit, "-" or "_" replaced by "_"; empty when the code is empty.
QString companyFileName(const QString &gsdm);

// The pre-audited forms of [from, to] (by YSRQ, both days included) with the columns of `hx`
// in its order, by form number: the rows of the file and of its printed list.
BoundQuery declarationQuery(const Db &db, const QDate &from, const QDate &to);

struct Written {
    int forms = 0;
    QString companyFile;   // the path of <code>h.dbf
    QStringList cutFields; // text fields cut to their width
};
// Writes the forms of [from, to] to `<dbaseFolder>/hx.dbf` and `<targetFolder>/<code>h.dbf`,
// both or neither. False with `error`: no form in the period ("在此时间段内，没有可以计算的
// 数据"), a form number longer than 11, a number that does not fit, an empty company code, a
// file that cannot be written.
bool writeDeclarationFile(const Db &db, const QDate &from, const QDate &to, const QString &dbaseFolder, const QString &targetFolder,
                          Written *result, QString *error);

} // namespace kv::declaration
