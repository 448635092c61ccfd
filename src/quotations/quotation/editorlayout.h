#pragma once
// The quotation editor's header fields and line columns as data: one declaration of every
// field and column a `price` record shows, from which each kind takes its own — the fields it
// does not omit with its captions (ownFields), the columns in its order with its captions
// (lineColumns). The lists and the handlers of buttons are the editor's.
#include "forms/form.h"
#include "forms/linegrid.h"
#include "quotations/quotation/kind.h"

#include <QStringList>
#include <functional>

namespace kv {
class Dataset;
}

namespace kv::quotations {

// The kind's fields of a declared list: those it does not omit, with its captions.
QList<forms::FieldSpec> ownFields(const KindSpec &kind, QList<forms::FieldSpec> fields);

// The header's fields below the partner (company, terms, ports, figures …).
struct HeaderSources {
    Dataset *persons = nullptr;
    Dataset *companies = nullptr;
    Dataset *currencies = nullptr;
    Dataset *sources = nullptr;    // inquiry sources
    Dataset *categories = nullptr; // top-level product categories
    std::function<void(const QString &category)> pickClause;
    std::function<void(bool loading)> pickPort;
    std::function<void()> sortLines, showCost, pickSource, pickFollowUp, pickCategory;
};
QList<forms::FieldSpec> headerFields(const KindSpec &kind, const HeaderSources &s);

struct LineButtons {
    QStringList units;    // the unit column's pick list
    QStringList packings; // the packing column's
    std::function<void(int row)> catalogue;    // 公司货号: the commodity library
    std::function<void(int row)> priceHistory; // 客户货号
    std::function<void(int row)> hsCode;       // HS编码
    std::function<void(int row)> lineEditor;   // 英文品名描述
};
QList<forms::LineColumn> lineColumns(const KindSpec &kind, const LineButtons &b);

} // namespace kv::quotations
