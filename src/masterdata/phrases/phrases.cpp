/*
 * Builds the DictionarySpec of each phrase list and moves its rows between the database and a
 * Dataset. loadDictionary puts the spec's query on the dataset, the rows are edited there, and
 * saveDictionary writes the batch with the same spec, whose field tells which new rows are empty.
 * Picking runs apart from that: pickPhrase offers the phrase under the key "mc", and the target
 * makers at the end build targets that read this key.
 */
#include "masterdata/phrases/phrases.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rules/utils.h"

#include <iterator>

namespace kv::phrases {

namespace {


DictionarySpec phraseList(const char *dataset, const QString &title, const QString &columnTitle, const char *sql)
{
    DictionarySpec d;
    d.dataset = QString::fromUtf8(dataset);
    d.title = title;
    d.field = QStringLiteral("mc");
    d.columnTitle = columnTitle;
    d.sql = QString::fromUtf8(sql);
    return d;
}

} // namespace

DictionarySpec scopeDictionary(ScopeCategory category)
{
    const bool execution = category == ScopeCategory::Execution;
    DictionarySpec d = phraseList("TdtmdlBusiness.adodtstScope", execution ? QStringLiteral("执行说明数据字典") : QStringLiteral("经营范围数据字典"),
                                  execution ? QStringLiteral("执行说明") : QStringLiteral("经营范围"),
                                  "select * from scope where category=:category order by id");
    d.params = {{QStringLiteral("category"), execution ? QStringLiteral("执行") : QStringLiteral("范围")}};
    // An added row gets the category the query filters by. Without it a phrase typed into the
    // execution list would lack "执行" and be missing at the next load.
    d.newRow = d.params;
    return d;
}

DictionarySpec custNotesDictionary()
{
    return phraseList("TdtmdlBusiness.adodtstCust_notes", QStringLiteral("客户说明数据字典"), QStringLiteral("客户说明"),
                      "select * from cust_notes order by id");
}

DictionarySpec leixingDictionary()
{
    return phraseList("TdtmdlBusiness.adodtstLeixing", QStringLiteral("客户类型数据字典"), QStringLiteral("客户类型"),
                      "select * from leixing order by id");
}

namespace {

struct SourceListText {
    SourceList list;
    const char *category;
    const char *caption;
};
// The order matters: sourceListFor takes the first match, so "客户" gives Customer and never
// Supplier, and the last entry is the fallback of sourceListText.
constexpr SourceListText kSourceLists[] = {
    {SourceList::Commodity, "商品", "产品来源"}, {SourceList::Inquiry, "报价", "询价来源"},
    {SourceList::Sample, "样品", "样品来源"},    {SourceList::Inspection, "验货", "验货情况"},
    {SourceList::Customer, "客户", "客户来源"},  {SourceList::Supplier, "客户", "供应商来源"},
};

const SourceListText &sourceListText(SourceList list)
{
    for (const SourceListText &t : kSourceLists)
        if (t.list == list)
            return t;
    return kSourceLists[std::size(kSourceLists) - 1];
}

} // namespace

// Customer and Supplier differ in caption only: both query category "客户", so a source written
// under one shows up in the other when that is read.
DictionarySpec sourceDictionary(SourceList list)
{
    const QString category = QString::fromUtf8(sourceListText(list).category);
    const QString caption = QString::fromUtf8(sourceListText(list).caption);
    DictionarySpec d;
    d.dataset = QStringLiteral("TdtmdlBusiness.adodtstSampleFrom");
    d.title = caption;
    d.field = QStringLiteral("item");
    d.columnTitle = caption;
    d.sql = QStringLiteral("select * from samplefrom where category=:category order by item");
    d.params = {{QStringLiteral("category"), category}};
    d.newRow = d.params;
    d.picks = false;
    d.starterRow = true; // a category without a source offers a row for the first
    d.addCaption = QStringLiteral("增加");
    d.removeCaption = QStringLiteral("删除");
    return d;
}

SourceList sourceListFor(const QString &category)
{
    for (const SourceListText &t : kSourceLists)
        if (category == QString::fromUtf8(t.category))
            return t.list;
    return SourceList::Customer;
}

bool loadDictionary(Dataset &ds, const DictionarySpec &spec, DbError *err)
{
    // Pending changes go before the query is replaced, so a later updateBatch cannot mix them with
    // the new list.
    ds.cancelBatch();
    ds.setQuery({spec.sql, spec.params});
    return ds.open(err);
}

bool saveDictionary(Dataset &ds, const DictionarySpec &spec, DbError *err)
{
    if (!ds.isOpen())
        return true;
    // The row still being edited is posted first, so that its text is part of the batch.
    if (!ds.post(err))
        return false;
    // A row added and left empty is no phrase: it is not written.
    ds.clearFilter();
    // The filter is gone by now, so empty rows it was hiding are reached too. It stays cleared
    // even when the write fails.
    rules::dropEmptyNewRows(ds, {spec.field});
    // updateBatch writes every change in one transaction, or nothing.
    return ds.updateBatch(err);
}

bool pickPhrase(const forms::PickTargetPtr &target, const QString &phrase, QString *message)
{
    // The key is "mc" whatever the spec's field is, because the targets below look the phrase up
    // under that name.
    return forms::deliverPick(target, {{QStringLiteral("mc"), phrase}}, message);
}

forms::PickTargetPtr searchFieldTarget(QLineEdit *edit)
{
    return std::make_shared<forms::TextPickTarget>(edit, QStringLiteral("mc"), forms::JoinMode::AppendComma);
}

forms::PickTargetPtr joinedFieldTarget(Dataset *record, const QString &field)
{
    return std::make_shared<forms::FieldPickTarget>(record, field, QStringLiteral("mc"), forms::JoinMode::AppendComma);
}

forms::PickTargetPtr replacedFieldTarget(Dataset *record, const QString &field)
{
    return std::make_shared<forms::FieldPickTarget>(record, field, QStringLiteral("mc"), forms::JoinMode::Replace);
}

} // namespace kv::phrases
