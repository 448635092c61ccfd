#pragma once
// The phrase dictionaries: short phrases that users keep in a list and pick into partner
// records, documents and search fields, and the source lists that the editors' look-up fields
// offer. This file holds what they are without windows; phrasedialogs.h shows them.
//
// A dictionary writes only through the pick target its opener hands over (picktarget.h):
//   search field:        searchFieldTarget(edit)                  joined with ","
//   execution notes:     joinedFieldTarget(price or contract, "zxsm")
//   business scope:      joinedFieldTarget(customer, "scope")
//   partner notes:       joinedFieldTarget(customer, "notes")
//   partner type:        replacedFieldTarget(customer, "leixing")
//   attachment subject:  replacedFieldTarget(attachments, "subject")
// Without a target, or when its window or record is gone, a pick writes nothing.
#include "forms/picktarget.h"

#include <QString>
#include <QVariantMap>

class QLineEdit;

namespace kv {
class Dataset;
struct DbError;
}

namespace kv::phrases {

// The two lists of TfrmScope (table `scope`, column `category`).
enum class ScopeCategory {
    Business,  // "范围": partners' business scope
    Execution, // "执行": execution notes of quotations and contracts
};
// The source lists of TfrmSampleFrom (table `samplefrom`): each its `category` and caption.
enum class SourceList {
    Commodity,  // "商品", 产品来源
    Inquiry,    // "报价", 询价来源: quotations and inquiries
    Sample,     // "样品", 样品来源
    Inspection, // "验货", 验货情况
    Customer,   // "客户", 客户来源
    Supplier,   // "客户", 供应商来源: the other partners
};

// What a dictionary window shows and how it adds rows.
struct DictionarySpec {
    QString dataset;          // "TdtmdlBusiness.adodtstScope"
    QString title;            // window caption
    QString field;            // the phrase column ("mc"; "item" for the source lists)
    QString columnTitle;
    QString sql;              // rows shown, with named parameters
    QVariantMap params;
    QVariantMap newRow;       // values of an added row ({"category": "执行"})
    bool picks = true;        // has "选取" (the source lists have not)
    bool starterRow = false;  // an empty list starts with one new row to type into
    QString addCaption = QStringLiteral("增加一行");
    QString removeCaption = QStringLiteral("删除一行");
};

DictionarySpec scopeDictionary(ScopeCategory category);          // TfrmScope
DictionarySpec custNotesDictionary();                            // TfrmCust_notes
DictionarySpec leixingDictionary();                              // TfrmLeixing
DictionarySpec sourceDictionary(SourceList list);                // TfrmSampleFrom
// The source list of a category named by an opener ("商品", "报价", "样品", "验货"; anything
// else: the customers').
SourceList sourceListFor(const QString &category);

// Reads the dictionary's rows into `ds` (pending changes of an earlier use are dropped).
bool loadDictionary(Dataset &ds, const DictionarySpec &spec, DbError *err = nullptr);
// Writes the list in one transaction. Rows whose phrase was left empty are dropped first.
// False with *err when the database refused it (the changes stay pending).
bool saveDictionary(Dataset &ds, const DictionarySpec &spec, DbError *err = nullptr);
// Delivers a picked phrase (column "mc" of the picked row) through `target`; false when
// nothing was written (no live target, or its guard refused: *message).
bool pickPhrase(const forms::PickTargetPtr &target, const QString &phrase, QString *message = nullptr);

// The targets that openers hand over (see above).
forms::PickTargetPtr searchFieldTarget(QLineEdit *edit);
forms::PickTargetPtr joinedFieldTarget(Dataset *record, const QString &field);
forms::PickTargetPtr replacedFieldTarget(Dataset *record, const QString &field);

} // namespace kv::phrases
