#pragma once
// The rows that a new business database starts with: the administrator and his department,
// his rights and reference scopes, the settings row, the navigation items, the numbering
// rules, the own company, coded-price settings, currencies, units, packings, countries,
// price units, column letters, the shipping-document template list and the Excel column maps.
//
// The default rights and the template list are also what the user-management and template
// windows restore, so they are offered here as plain data.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace kv {
class Db;
struct DbError;

namespace seed {

// The administrator that a new database holds.
inline constexpr const char *kAdminId = "001";
inline constexpr const char *kAdminName = "admin";
inline constexpr const char *kAdminPosition = "系统管理员";

// One default row of `permit`: every right granted; an empty scope stays empty (NULL).
struct PermitRow {
    int kId;
    int pId;
    const char *item;
    const char *category;
    const char *scope;   // nullptr: left unset
    const char *scope1;  // nullptr: left unset
};
// One default row of `reference`.
struct ReferenceRow {
    int kId;
    int pId;
    const char *item;
    const char *category; // nullptr: left unset
    const char *scope;    // nullptr: left unset
};
// One navigation item of `treeview`.
struct TreeRow {
    int nodeId;
    int pId;
    int level;
    int xh;
    const char *item;
};
// One shipping-document template of `report` (all enabled).
struct ReportRow {
    int item;
    const char *reportname;
    const char *quanda;
    const char *taoda;    // empty: no overlay variant
    const char *fujian;
};

// The complete default permission tree of a person, in the order the rows are added.
const std::vector<PermitRow> &defaultPermits();
// The default reference scopes of a person, in the order the rows are added.
const std::vector<ReferenceRow> &defaultReferences();
// The navigation items.
const std::vector<TreeRow> &navigationItems();
// The shipped shipping-document template list.
const std::vector<ReportRow> &defaultReports();
// The template files the restore brings back from backup/report (stored names, "invoice.rmf"):
// every file a default row names and the files the print reads beside them. The build fails
// when one of them is not shipped in templates/report (cmake/CheckReportTemplates.cmake).
const QStringList &defaultTemplateFiles();

// Writes the default permit and reference rows for `personId` (inside the caller's
// transaction). Does nothing when the person already has permit rows.
bool grantDefaultRights(const Db &db, const QString &personId, DbError *err);

// Inserts every default row into a database whose tables were just created. `adminPassword`
// empty: the administrator gets no password yet (see adminNeedsPassword).
bool insertDefaults(const Db &db, const QString &adminPassword, DbError *err);

// The 32 rows of the commodity import's column map `comexcel`, all without a letter.
bool insertCommodityColumnMap(const Db &db, DbError *err);

// True when the administrator still has no password (the start-up asks for one).
bool adminNeedsPassword(const Db &db);
// Stores a new password for a person as a salted hash; the plain `password` column stays
// empty. A password must not be empty. `mustChange`: the password was given by an
// administrator and the person must change it at the next sign-in.
bool setPassword(const Db &db, const QString &personId, const QString &password, DbError *err,
                 bool mustChange = false);

} // namespace seed
} // namespace kv
