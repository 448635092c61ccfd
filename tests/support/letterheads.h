#pragma once
// The two letterheads that the output tests tell apart: company 01 (seeded) gets a red PNG
// logo; company 02 "第二公司" (tel 0571-1) a blue BMP logo and a green PNG seal. A document
// of company 02 whose output shows red took the wrong company.
#include "data/engine/db.h"
#include "support/picturefiles.h"
#include "support/testdb.h"

#include <QColor>

namespace kvtest {

inline bool addLetterheads(const kv::Db &db)
{
    const auto encoded = [](int w, int h, QColor colour, const char *format) { return qtEncoded(plainPicture(w, h, colour), format); };
    kv::DbError err;
    if (!db.exec(QStringLiteral("update company set biaozhi=:logo where company_id='01'"),
                 {{QStringLiteral("logo"), encoded(40, 20, Qt::red, "png")}}, &err)) {
        qWarning("letterhead 01: %s %s", qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    return insert(db, QStringLiteral("company"),
                  {{QStringLiteral("company_id"), QStringLiteral("02")}, {QStringLiteral("name_c"), QStringLiteral("第二公司")},
                   {QStringLiteral("tel"), QStringLiteral("0571-1")}, {QStringLiteral("biaozhi"), encoded(40, 20, Qt::blue, "bmp")},
                   {QStringLiteral("signature"), encoded(30, 30, Qt::green, "png")}});
}

} // namespace kvtest
