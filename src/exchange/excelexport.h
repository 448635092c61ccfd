#pragma once
// Exporting the commodity catalogue and a partner list into their Excel templates
// (templates/xls/商品资料.xlsx, 客户资料.xlsx, in the installation folder's xls/): row 1 the
// captions, one row per record from row 2, texts as text, numbers and dates as numbers and
// dates in the template's cell styles. The partner sheet has the 26 columns of the partner
// import's map in its order, so an exported sheet imports again with the letters A to Z.
//
//   ExportResult r = exportCommodities(db, templatePath(ExportKind::Commodities), target, progress);
//   ExportResult r = exportPartners(db, query, templatePath(ExportKind::Partners), target, progress);
#include "data/engine/boundquery.h"
#include "data/engine/db.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kv::exchange {

enum class ExportKind { Commodities, Partners };

struct ExportColumn {
    QString caption;
    QString field;
};
// The 32 commodity columns (the last is the 20-foot container quantity) and the 26 partner
// columns, in sheet order.
const QList<ExportColumn> &exportColumns(ExportKind kind);

// "您没有导出数据的权限。" unless the position is "系统管理员" or "总经理"; "" when allowed.
QString exportRefusal(const QString &position);

// The template of a kind in the installation folder ("xls/商品资料.xlsx").
QString templatePath(ExportKind kind);

// A partner list as a page loaded it: its SQL (with cust_id among its columns) and values.
// The query of the partner page last loaded (the list page's partner dataset); nullopt with
// *why when no partner page has been loaded in this session.
std::optional<BoundQuery> lastPartnerPageQuery(QString *why = nullptr);

struct ExportResult {
    int rows = 0;
    bool cancelled = false;
    QString error;
};
// Called after every record with (done, total); false cancels (nothing is written then).
using ExportProgress = std::function<bool(int done, int total)>;

ExportResult exportCommodities(const Db &db, const QString &templateFile, const QString &target,
                               const ExportProgress &progress = {});
ExportResult exportPartners(const Db &db, const BoundQuery &query, const QString &templateFile,
                            const QString &target, const ExportProgress &progress = {});

} // namespace kv::exchange
