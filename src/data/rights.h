#pragma once
// Item rights: what the signed-in person may do with one navigation item, editor kind or
// reminder item (table `permit`), and with which scope one module may pick another module's
// records (table `reference`).
//
// The rights are a value. A page or editor asks once, keeps its ItemRights and acts on that
// copy; a check made for another item (a reminder probe, a dashboard, a search opened from
// an editor) therefore never changes what the current page may do.
#include "data/engine/boundquery.h"
#include "data/levels.h" // ScopeLevel, scopeLevel(): the scope level of a permit row

#include <QString>
#include <QVariant>
#include <QVariantMap>


namespace kv {

class Db;
struct DbError;

// A WHERE fragment with its bound values: sql is "" (no condition), " where …" or " and …".
// The list filter of a view level: none for ScopeAll, the department or own-records
// fragment of the login context with its value, and a filter that matches no row for
// anything else. `column` prefixes the column names (for example "a." for a joined query).
BoundQuery viewScopeFilter(int level, const QString &column = {});

struct ItemRights {
    QString item;
    bool found = false;       // the person has a permit row for the item
    bool enter = false;
    bool granted = false;     // may use the item: a row, enter on and a known scope
    bool modify = false;
    bool exportRight = false; // print, preview, export, mail, templates
    bool price = false;
    bool newRight = false;
    QString reportAPrice = QStringLiteral("0"); // "1": prices and the person may see settled amounts
    QString modifyScope;      // `scope1` as stored (trimmed)
    int viewScope = ScopeMissing;
    BoundQuery scopeFilter = viewScopeFilter(ScopeMissing);
};

// The rights of the signed-in person (CurrentPersonId) for `item`, read with bound values.
// Touches no global and shows nothing; a failed read refuses (err says why).
ItemRights permitFor(const Db &db, const QString &item, DbError *err = nullptr);

// The refusal message.
QString permitRefusedText();

// The scope ("全部", "本部门", "本人" or another text) with which module `category` may pick
// records of kind `item`; `fallback` when the person has no such row or the read fails.
QString CheckRefrence(const QString &item, const QString &category, const QString &fallback = {});
QString CheckRefrence(const Db &db, const QString &item, const QString &category, const QString &fallback = {});
// The partner-list condition of a reference scope: none for "全部", the department for
// "本部门", the person's own records for anything else (also an empty scope). `column`
// prefixes the column names (for example "a." for a joined header table).
BoundQuery referenceFilter(const QString &scope, const QString &column = {});

} // namespace kv
