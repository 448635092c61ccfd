#pragma once
// The report data of warehouse slips and payment applications (the hub's PrintWareHouse and
// PrintPaymentApply): every value bound, prices and amounts left out without the price right.
#include "data/engine/db.h"
#include "lists/printentry.h"
#include "shipping/warehouse/kind.h"

namespace kv::shipping {

// The layout of a slip's print: "进仓通知" 1 (warehouse.xml); "进出仓单" by the slip's category,
// 2 for "出仓单" (warehouse1.xml), 3 for any other (warehouse2.xml).
int warehousePrintLayout(WarehouseLayout format, const QString &category);

// frDBCompany (the request's company: the slip's own), frDBWarehouse (the slip with its
// supplier's name `customer` and its company's `公司名称`) and frDBWHDetails (its lines by id with
// 成本单价, 进货成本, 增值税, 退税额 and 税差 of rules::warehouseLine).
bool PrintWareHouse(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error);

// frDBCompany and RMDBPaymentApply: the one application by its number with its payee's name
// `customer` and the payee's `bank` and `account`.
bool PrintPaymentApply(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error);

} // namespace kv::shipping
