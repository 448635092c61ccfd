#pragma once
// The catalogue update from the rows chosen in a goods list ("更新产品资料"), without windows:
// quoted goods (102), export-contract goods (104) and purchase-contract goods (105).
//
//   ListUpdateRequest r{.pageCode = 104, .rows = chosen, .boxes = ticked, .depart = …, .salesman = …};
//   ComUpdateResult out = runListCatalogueUpdate(db, r, &progress);   // one transaction
//
// Each row names its commodity by its item number (page 102 "公司货号", else `gsitem`); an
// existing commodity gets `updatedate` today, a new one the defaults of a commodity that an
// update creates (the person's department and name, "CTN", the row's names and units). Then
// the ticked boxes copy the row's values as rules::commodityUpdatePlan copies a quotation
// line's: on page 102 "单价" is the export price and "采购单价" the purchase price; page 104's
// price is the export price, page 105's the purchase price. With "产品图片" a quoted row's main
// picture and "图片二" (`pricephoto` of its quotation) go into the commodity's picture row with
// a new thumbnail. Cancel or a failure rolls everything back.
#include "data/engine/db.h"
#include "linesources/comupdate.h"

#include <QList>
#include <QSet>
#include <QVariantMap>

namespace kv::linesources {

// Whether the goods list of `pageCode` can update the catalogue (102, 104, 105).
bool listUpdatesCatalogue(int pageCode);
// The field boxes the dialog offers for the page: 1 to 12, 15 and 23, "单价" (7) not on 105,
// "采购单价" (23) not on 104, "产品图片" (19) on 102 only.
bool listUpdateBoxShown(int pageCode, int box);
// "工厂货号" (1) and "客户货号" (2) start unticked; the others ticked.
bool listUpdateBoxTickedAtStart(int box);

// A list row (values by the list's column names, any case) as the catalogue plan reads a
// line: gsitem, gcitem, khitem, commodity, description, description_c, commodity_c, unit,
// punit, curency, unitprice, gcprice and the carton figures.
QVariantMap catalogueLineOfListRow(int pageCode, const QVariantMap &row);

struct ListUpdateRequest {
    int pageCode = 0;
    QList<QVariantMap> rows; // the chosen rows, in the order they were chosen
    QSet<int> boxes;         // the ticked boxes
    QString depart, salesman; // the person, for new commodities
};
ComUpdateResult runListCatalogueUpdate(const Db &db, const ListUpdateRequest &request, ProgressSink *progress = nullptr);

} // namespace kv::linesources
