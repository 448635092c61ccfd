/*
 * Gathers commodity data for printing, in two ways. PreparePrintCommodity() reads the selected
 * commodities one by one into memory sources for the data sheet, with their purchase history if it
 * may be seen. fillCatalogue() fills an Excel template whose rows are pulled through callbacks,
 * with a reader fetching commodities and pictures in groups behind them. Both skip keys that have
 * no commodity and blank the prices that the flags do not allow. The field lists carry the order
 * in which values are read or handed over, so a list and the code that walks it must change
 * together.
 */
#include "masterdata/catalogue/catalogueprint.h"

#include "data/engine/dataset.h"
#include "data/engine/keyedread.h"
#include "data/engine/progresssink.h"
#include "data/pricehistory.h"
#include "platform/excel/excelini.h"
#include "printing/excelfolder.h"
#include "platform/excel/templatefiller.h"
#include "platform/report/reportdata.h"
#include "printing/printhub.h"

#include <QDir>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::catalogue {

namespace {

// Splits at spaces, so a name in these lists cannot contain one.
QStringList words(const char *text) { return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The picture with the lowest id. A failed query and a commodity without a picture both give an
// empty array.
QByteArray firstPicture(const Db &db, const QString &code)
{
    auto q = db.exec(QStringLiteral("select photo from photo where bianhao=:code order by id"), {{QStringLiteral("code"), code}});
    return q && q->next() ? q->value(0).toByteArray() : QByteArray();
}

} // namespace

// Used for the select list, for reading the result by position and for the fields of the memory
// source, so a column added here reaches all three.
const QStringList &dataSheetColumns()
{
    static const QStringList c = words(
        "bianhao hscode description description_c category unit rmbprice usdprice curency salesman depart qtyctn grsctn netctn "
        "cust_id khitem gcitem designer rate metric length width height diameter package color mod commodity inner outer "
        "cnterqty measctn addtaxrate taxrate specification prcsize photofile company_id codebar1 codebar2 commodity_c buyer_id "
        "wdate remark packunit punit");
    return c;
}

// Returns nullopt with an error text for an empty selection or a failed query. Keys that are not
// found are passed over, so the result can also hold no commodities without any error. The order
// of the selection is kept.
std::optional<DataSheetRows> PreparePrintCommodity(const Db &db, const QStringList &keys, const PrintFlags &flags, QString *error)
{
    if (keys.isEmpty()) {
        if (error)
            *error = QStringLiteral("请先选定商品");
        return std::nullopt;
    }
    const HistoryPrices prices{flags.priceRight, flags.caigou, flags.xiaoshou};
    QStringList select;
    for (const QString &c : dataSheetColumns())
        select << QStringLiteral("a.") + sql::ident(c);
    // The names go through sql::ident because some, such as inner and outer, are SQL keywords.
    const QString sqlText = QStringLiteral("select %1 from commodity a where a.bianhao=:code").arg(select.join(QLatin1Char(',')));
    DataSheetRows rows;
    rows.commodities = std::make_shared<report::MemoryDataSource>(dataSheetColumns() + QStringList{QStringLiteral("photo")});
    const bool withHistory = historyVisible(History::Purchase, prices);
    // Worked out once here and reused in the history query of each commodity.
    const BoundQuery scope = withHistory ? historyScope(db, History::Purchase) : BoundQuery{};
    QStringList historyFields{QStringLiteral("bianhao")};
    for (const HistoryColumn &c : historyKind(History::Purchase).columns)
        historyFields << c.field;
    // Created with its fields even when the history is hidden, so users of the result get an empty
    // source and not a null pointer.
    rows.history = std::make_shared<report::MemoryDataSource>(historyFields);
    QSet<QString> seen; // a commodity selected twice prints once, its history once
    for (const QString &key : keys) {
        if (seen.contains(key))
            continue;
        seen.insert(key);
        DbError err;
        auto q = db.exec(sqlText, {{QStringLiteral("code"), key}}, &err);
        if (!q) {
            if (error)
                *error = err.message;
            return std::nullopt;
        }
        if (!q->next())
            continue;
        QVariantMap row;
        for (int i = 0; i < dataSheetColumns().size(); ++i)
            row.insert(dataSheetColumns().at(i), q->value(i));
        // The price is overwritten after the copy above; the column stays and its value is null.
        if (!prices.shows(PriceSide::Purchase))
            row.insert(QStringLiteral("rmbprice"), QVariant());
        if (!prices.shows(PriceSide::Sales))
            row.insert(QStringLiteral("usdprice"), QVariant());
        row.insert(QStringLiteral("photo"), firstPicture(db, key));
        rows.commodities->addRow(row);
        if (!withHistory)
            continue;
        const BoundQuery hq = historyQuery(History::Purchase, key, scope, prices);
        auto h = db.exec(hq.sql, hq.params, &err);
        if (!h) {
            if (error)
                *error = err.message;
            return std::nullopt;
        }
        // The columns come from the query itself. Its own bianhao is left out, whatever its letter
        // case, so that the line keeps the selected key.
        const QSqlRecord rec = h->record();
        while (h->next()) {
            QVariantMap line{{QStringLiteral("bianhao"), key}};
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(QStringLiteral("bianhao"), Qt::CaseInsensitive) != 0)
                    line.insert(rec.fieldName(i), h->value(i));
            rows.history->addRow(line);
        }
    }
    return rows;
}

// ---- catalogues ----------------------------------------------------------------------------

QString catalogueTemplate(Catalogue c)
{
    return QDir(excel::excelTemplateFolder()).filePath(c == Catalogue::One ? QStringLiteral("ComCategoryList1.xlsx")
                                                                           : QStringLiteral("ComCategoryList2.xlsx"));
}
QString catalogueGuide(Catalogue c)
{
    return QDir(excel::excelTemplateFolder()).filePath(c == Catalogue::One ? QStringLiteral("产品1.xlsx") : QStringLiteral("产品2.xlsx"));
}
QString catalogueSection(Catalogue c) { return c == Catalogue::One ? QStringLiteral("产品目录1") : QStringLiteral("产品目录2"); }

// Names of the cells in one row of catalogue 1. fillCatalogue() walks this same list to fill the
// row; a name the reader does not supply gives an empty cell.
const QStringList &catalogueOneFields()
{
    static const QStringList f = words("公司货号 英文品名描述 英文商品名称 中文商品名称 产品图片 中文品名描述 客户货号 最小订量 单位 每箱数量 "
                                       "每箱净重 规格型号 材料 重量 每箱毛重 外箱长 外箱宽 外箱高 单价 包装描述 箱规 装箱量 箱数 颜色 HSCode");
    return f;
}

namespace {
// The first 22 names match, by position, the columns that CatalogueReader selects, from bianhao to
// weight. The last five have no column of their own there, and their values can come only from
// catalogueCellTexts(). Reordering the names without the select would put values under the wrong
// heading.
const QStringList &pairBase()
{
    static const QStringList f = words("公司货号 英文品名描述 英文商品名称 中文商品名称 中文品名描述 最小订量 单价 包装描述 规格型号 每箱数量 "
                                       "内盒数量 每箱内盒 每箱毛重 每箱净重 外箱长 外箱宽 外箱高 metric 备注 颜色 材料 重量 "
                                       "毛重 净重 外箱体积 外箱尺码 产品图片");
    return f;
}
} // namespace

// Two commodities share a row: the 27 base names with suffix 1, then the same 27 with suffix 2, 54
// cells in all. fillCatalogue() appends the left commodity and then the right one in this order.
const QStringList &catalogueTwoFields()
{
    static const QStringList f = [] {
        QStringList out;
        for (const char *side : {"1", "2"})
            for (const QString &b : pairBase())
                out << b + QLatin1String(side);
        return out;
    }();
    return f;
}

// Looks at the first selected commodity and ignores the others; empty when nothing is selected or
// no company is found.
QString proposedCompany(const Db &db, const QStringList &keys)
{
    if (keys.isEmpty())
        return {};
    return db.scalar(QStringLiteral("select company_id from commodity where bianhao=:code"), {{QStringLiteral("code"), keys.first()}})
        .toString()
        .trimmed();
}

namespace {

// The catalogue's commodities, read a group at a time with each one's first picture: one
// statement for a group of commodities instead of two for each.
class CatalogueReader
{
public:
    // Both the connection and the key list are kept as references and must outlive the reader. The
    // picture comes from a subselect in the same statement, limited to the lowest id, as in
    // firstPicture().
    CatalogueReader(const Db &db, const QStringList &keys, const PrintFlags &flags)
        : db_(db), keys_(keys), flags_(flags),
          read_(db.isServer(),
                QStringLiteral("t.bianhao, t.description, t.commodity, t.description_c, t.commodity_c, t.\"mod\", t.usdprice,"
                               " t.package, t.型号, t.qtyctn, t.\"inner\", t.\"outer\", t.grsctn, t.netctn, t.length, t.width,"
                               " t.height, t.metric, t.remark, t.color, t.material, t.weight,"
                               " (SELECT p.photo FROM photo p WHERE p.bianhao = t.bianhao ORDER BY p.id LIMIT 1)"),
                QStringLiteral("commodity"), QStringLiteral("bianhao"), db.isServer() ? 256 : 32)
    {
    }

    // The values of the commodity keys[i] by the catalogue's names (the fields of pairBase());
    // nullopt when there is none, or when the read failed (err set).
    std::optional<QVariantMap> values(int i, DbError *err)
    {
        // The group held covers from_ up to from_ + size. With groups of 32 and 70 keys, reads
        // happen at 0, 32 and 64, the last for 6 keys: values(31) is served from memory and
        // values(32) reads. At first the group is empty, so any index reads. The index must lie
        // within the key list.
        if (i < from_ || i >= from_ + int(group_.size())) {
            if (!readGroup(i, err))
                return std::nullopt;
        }
        return group_[size_t(i - from_)];
    }

    // The first picture of a commodity read lately (the item number as the catalogue shows it).
    QByteArray picture(const QString &code) const
    {
        const QString c = code.trimmed();
        // The newest group is tried first, then the one before it; a code in neither costs a query
        // of its own.
        for (const auto *pictures : {&pictures_, &previousPictures_})
            if (auto it = pictures->constFind(c); it != pictures->constEnd())
                return *it;
        return firstPicture(db_, c);
    }

private:
    // Reads into local containers and replaces the members only on success, so a failed read
    // leaves the previous group and its pictures as they were.
    bool readGroup(int at, DbError *err)
    {
        const QStringList keys = keys_.mid(at, read_.groupRows());
        std::vector<std::optional<QVariantMap>> group(size_t(keys.size()));
        QHash<QString, QByteArray> pictures;
        static const QStringList names = pairBase().mid(0, 22);
        const bool read = read_.read(db_, keys, [&](int place, const QSqlQuery &q) {
            // The first row for a place counts; further rows with the same key are ignored.
            if (group[size_t(place)])
                return;
            QVariantMap v;
            for (int c = 0; c < names.size(); ++c)
                v.insert(names.at(c), q.value(c + 1));
            // Must come before the cell texts are made from these values, or a text could still
            // carry the hidden price.
            if (!(flags_.priceRight && flags_.xiaoshou))
                v.insert(QStringLiteral("单价"), QVariant());
            const CatalogueCells cells = catalogueCellTexts([&v](const QString &name) { return v.value(name); });
            // A text replaces the raw value of the same name.
            for (const auto &[name, text] : cells.named())
                v.insert(name, text);
            // The picture of the code as stored; a code with spaces about it is looked up
            // by its trimmed form when its picture is asked for.
            const QString code = q.value(1).toString();
            if (code == code.trimmed())
                pictures.insert(code, q.value(int(names.size()) + 1).toByteArray());
            group[size_t(place)] = std::move(v);
        }, err);
        if (!read)
            return false;
        from_ = at;
        group_ = std::move(group);
        // The old pictures must be moved aside before pictures_ is overwritten; the group before
        // them is dropped here, so at most two groups of pictures are in memory.
        previousPictures_ = std::move(pictures_);
        pictures_ = std::move(pictures);
        return true;
    }

    const Db &db_;
    const QStringList &keys_;
    const PrintFlags flags_;
    KeyedRead read_;
    int from_ = 0;
    std::vector<std::optional<QVariantMap>> group_;
    // The pictures of the group read last and of the one before it (a row of catalogue 2 may
    // take its two commodities from two groups).
    QHash<QString, QByteArray> pictures_, previousPictures_;
};

} // namespace

// The result tells three outcomes apart: an error text for a failure, cancelled with no error text
// for a stop by the user, and neither for a written file. The callbacks set below refer to local
// variables, so the filler must finish its work before this function returns.
CatalogueResult fillCatalogue(const Db &db, Catalogue c, const QStringList &keys, const PrintFlags &flags, const QString &companyId,
                              const QString &templatePath, const QString &target, QSize box, ProgressSink *progress)
{
    CatalogueResult r;
    excel::TemplateFiller filler;
    if (!filler.open(templatePath, &r.error))
        return r;
    // The letterhead of the chosen company.
    excel::TemplateFiller::Pictures pictures;
    // Without a print hub or its company dataset the catalogue is still filled, with no Company
    // source, logo or seal.
    if (printHub && printHub->ExcelCompany) {
        DbError err;
        if (!printHub->GetExcelCompany(companyId, &err)) {
            r.error = err.message;
            return r;
        }
        Dataset *company = printHub->ExcelCompany;
        const QStringList fields = company->fieldNames();
        QVariantList values;
        // With no company row the fields are still declared, with null values.
        for (int i = 0; i < fields.size(); ++i)
            values << (company->isEmpty() ? QVariant() : company->valueAt(0, i));
        filler.setSource(QStringLiteral("Company"), fields, values);
        if (!company->isEmpty()) {
            pictures.logo = company->value(QStringLiteral("biaozhi")).toByteArray();
            pictures.seal = company->value(QStringLiteral("signature")).toByteArray();
        }
    }
    CatalogueReader reader(db, keys, flags);
    pictures.product = [&reader](const QString &code) { return reader.picture(code); };
    pictures.box = box;
    filler.setPictures(pictures);

    int next = 0;
    DbError readError;
    // The next commodity still in the catalogue; nullopt at the end or on cancel.
    auto nextValues = [&]() -> std::optional<QVariantMap> {
        while (next < keys.size()) {
            // The step is reported before the read, so a cancel takes effect before the next group
            // is fetched.
            if (progress && !progress->step(next)) {
                r.cancelled = true;
                return std::nullopt;
            }
            // The index moves on even when the commodity is missing, so the loop cannot stall. In
            // catalogue 2 the next one found takes the free place, leaving no gap.
            if (auto v = reader.values(next++, &readError)) {
                ++r.commodities;
                return v;
            }
            // values() returns nullopt for a missing commodity as well as for a failed read; the
            // error tells them apart, and just the failure ends the feed.
            if (readError.isSet())
                return std::nullopt;
        }
        return std::nullopt;
    };
    using Feed = excel::TemplateFiller::Feed;
    if (c == Catalogue::One) {
        filler.setRangeSource(QStringLiteral("Product"), QStringLiteral("Details"), catalogueOneFields(), [&](QVariantList *cells) {
            const auto v = nextValues();
            // Stopping early must be reported as Cancel: End would let a shortened catalogue pass
            // as complete.
            if (!v)
                return r.cancelled || readError.isSet() ? Feed::Cancel : Feed::End;
            for (const QString &f : catalogueOneFields())
                *cells << v->value(f); // 客户货号, 单位, 箱规, 装箱量, 箱数 and HSCode stay empty
            return Feed::Row;
        });
    } else {
        filler.setRangeSource(QStringLiteral("Product"), QStringLiteral("Details"), catalogueTwoFields(), [&](QVariantList *cells) {
            const auto left = nextValues();
            if (!left)
                return r.cancelled || readError.isSet() ? Feed::Cancel : Feed::End;
            const auto right = nextValues();
            // Checked before the row is built, since an interrupted right side also comes back
            // empty and would look like the end of the list.
            if (r.cancelled || readError.isSet())
                return Feed::Cancel;
            for (const QString &f : pairBase())
                *cells << left->value(f);
            // With an odd number the last right half is blank: five commodities give three rows,
            // the third with 27 empty cells.
            for (const QString &f : pairBase())
                *cells << (right ? right->value(f) : QVariant());
            return Feed::Row;
        });
    }
    if (!filler.save(target, &r.error)) {
        // The feed answers Cancel for a failed read too, so the filler's flag alone cannot tell
        // the cause. A read error takes precedence and supplies the message; a real cancel clears
        // the text.
        r.cancelled = filler.cancelled() && !readError.isSet();
        if (readError.isSet())
            r.error = readError.message;
        else if (r.cancelled)
            r.error.clear();
        return r;
    }
    r.pictures = filler.picturesPlaced();
    // The last step reported in the loop was at most size - 1; this one brings the progress to its
    // end. Its answer is ignored because the file is already saved.
    if (progress)
        progress->step(int(keys.size()));
    return r;
}

} // namespace kv::catalogue
