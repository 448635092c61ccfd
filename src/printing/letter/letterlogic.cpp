#include "printing/letter/letterlogic.h"

#include "platform/outsidefile.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtfcodepage.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTextDocument>

namespace kv::printing {

namespace {

QVariantMap bodyKey(const QString &number, const QString &category)
{
    return {{QStringLiteral("k"), number.trimmed()}, {QStringLiteral("c"), category}};
}

// The number column ignores letter case by its kind, so the plain comparison does too, and it
// finds the body through the (bianhao, category) index.
const QString kBodyWhere = QStringLiteral(" where bianhao=:k and category=:c");

} // namespace

bool readLetterBody(const Db &db, const QString &number, const QString &category, QByteArray *rtf, DbError *err)
{
    rtf->clear();
    if (number.trimmed().isEmpty())
        return true;
    auto q = db.exec(QStringLiteral("select rtf from faximage") + kBodyWhere, bodyKey(number, category), err);
    if (!q)
        return false;
    // Old data may hold several rows of one letter: the first that has a text.
    while (q->next()) {
        const QByteArray bytes = q->value(0).toByteArray();
        if (!bytes.isEmpty()) {
            *rtf = bytes;
            break;
        }
    }
    return true;
}

bool writeLetterBody(const Db &db, const QString &oldNumber, const QString &number, const QString &category,
                     const QByteArray &rtf, DbError *err)
{
    const QString del = QStringLiteral("delete from faximage") + kBodyWhere;
    if (!db.exec(del, bodyKey(number, category), err))
        return false;
    if (!oldNumber.trimmed().isEmpty() && oldNumber.trimmed().compare(number.trimmed(), Qt::CaseInsensitive) != 0
        && !db.exec(del, bodyKey(oldNumber, category), err))
        return false;
    // The writer gives 7-bit text: the memo column holds it as it is.
    QVariantMap values = bodyKey(number, category);
    values.insert(QStringLiteral("r"), QString::fromLatin1(rtf));
    return bool(db.exec(QStringLiteral("insert into faximage(bianhao, category, rtf) values(:k, :c, :r)"), values, err));
}

bool deleteLetterRows(const Db &db, const QString &table, const QString &keyColumn, const QString &number,
                      const QString &category, DbError *err)
{
    if (!db.exec(QStringLiteral("delete from faximage") + kBodyWhere, bodyKey(number, category), err))
        return false;
    // Table and column come from the kind's declaration, never from input.
    return bool(db.exec(QStringLiteral("delete from %1 where upper(%2)=upper(:k)").arg(table, keyColumn),
                        {{QStringLiteral("k"), number.trimmed()}}, err));
}

QString readLetterFile(const QString &path, LetterFile *out)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString name = QDir::toNativeSeparators(path);
    if (suffix != QLatin1String("rtf") && suffix != QLatin1String("txt"))
        return QStringLiteral("文件“%1”不是RTF或文本文件（*.rtf、*.txt），不能读入。").arg(name);
    QByteArray data;
    if (const QString fault = outside::readFile(path, rtf::ReadLimits{}.maxBytes, &data); !fault.isEmpty())
        return fault;
    if (suffix == QLatin1String("rtf")) {
        QTextDocument probe;
        const rtf::ReadResult r = rtf::isRtf(data) ? rtf::read(data, &probe) : rtf::ReadResult{false, {QStringLiteral("不是RTF格式")}};
        if (!r.ok)
            return QStringLiteral("文件“%1”已损坏，不能读入：%2").arg(name, r.message());
        out->isRtf = true;
        out->rtf = data;
        return {};
    }
    // Text: UTF-8 when it is valid UTF-8, else GBK; a binary file is neither.
    if (data.contains('\0'))
        return QStringLiteral("文件“%1”不是文本文件，不能读入。").arg(name);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = rtf::fromGbk(data);
    out->isRtf = false;
    out->text = text;
    return {};
}

RulerMarkers rulerMarkers(const RulerIndents &i, int width)
{
    return {i.first * 4 / 3 + 2, (i.left + i.first) * 4 / 3 + 2, width - (i.right + 6) * 4 / 3 - 6};
}

RulerIndents rulerIndents(const RulerMarkers &m, int width)
{
    constexpr int half = kRulerMarkerWidth / 2;
    RulerIndents i;
    i.first = (m.first + half - 6) * 3 / 4;
    i.left = (m.left + half - 6) * 3 / 4 - i.first;
    i.right = (width + half - m.right - 2) * 3 / 4 - 12;
    return i;
}

} // namespace kv::printing
