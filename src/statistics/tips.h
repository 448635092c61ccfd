#pragma once
// Today's reminders without a window: the five reminder lists (export-contract lines due for
// delivery, shipping lines due for shipment, goods payable to factories, proceeds due from
// customers, follow-up notes whose date has come), each as one bound query over the scope of
// its own reminder item, their captions and calculated fields, the reminder settings and
// "不再提醒".
//
// Dates stored with a time compare as the day they fall on: every window "up to day D" is
// "before D + 1", so a document shipping at any hour of its last day is in it.
#include "data/engine/boundquery.h"
#include "data/rules/rulecontext.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace kv {

class Dataset;
class Db;
struct DbError;

namespace tips {

enum TipPage {
    DueDelivery = 0, // 出口合同待交货商品日期提示
    DueShipment = 1, // 待出运商品提示
    GoodsPayable = 2, // 待付货款日期提示
    ProceedsDue = 3, // 待收汇日期提示
    FollowUp = 4,    // 跟单提示
    TipSettingsPage = 5, // 提示设置
    TipPageCount = 6,
};

// One grid column: caption and field.
struct TipColumn {
    QString caption;
    QString field;
};

// What each page is: its caption as designed, the rights item it shows under, the INI section
// of its grid layout (none for the settings) and its grid columns.
struct TipPageSpec {
    QString caption;
    QString item;
    QString layoutSection;
    QList<TipColumn> columns;
};
const std::array<TipPageSpec, TipPageCount> &tipPages();

// The reminder settings of the settings row `yuqi`.
struct TipSettings {
    int httip = 0, chtip = 0, shtip = 0; // days ahead: delivery, shipment, proceeds
    bool finish = false;                 // leave fully shipped lines off the delivery list
    bool sptip = false;                  // list documents without a shipment date too
    bool showgh = false;                 // delivery list per purchase-contract line
};
TipSettings tipSettings(const Dataset &yuqi);
TipSettings readTipSettings(const Db &db, DbError *err = nullptr);

// The caption of a page once its list is read: "今起" + days + "天内…" on the pages with a
// window of days, "应付货款的购货合同" on the goods payable, the designed caption otherwise.
QString tipCaption(int page, const TipSettings &settings);

// The list of a page for a view scope level (ScopeAll, ScopeDepart, ScopeOwn; any other
// level lists nothing), with every value bound.
BoundQuery tipQuery(int page, const TipSettings &settings, int scopeLevel, const QDate &today);

// Columns the page's grid hides for these settings (the supplier and purchase contract of the
// delivery list unless it is read per purchase-contract line).
QStringList hiddenTipColumns(int page, const TipSettings &settings);

// A dataset for a page's list, with the page's calculated fields (shipping state and quantity
// not shipped; payable amount, due date and days overdue; net amount, balance and days late)
// worked out by the clock of `ctx`. Read-only.
Dataset *newTipDataset(const Db &db, int page, const rules::RuleContext &ctx, QObject *parent);

// "不再提醒": the follow-up note `id` is no longer reminded (priceatch.tx off), in one
// transaction. False with `err` when it failed or the note is gone.
bool stopReminder(const Db &db, const QVariant &id, DbError *err = nullptr);

// The settings row for the settings page: batch mode, written by saveTipSettings.
Dataset *newTipSettingsRow(const Db &db, QObject *parent);
// Writes the settings row's changes in one transaction; false with `err` when it failed
// (the changes stay pending).
bool saveTipSettings(Dataset &row, DbError *err = nullptr);

// The start-up reminder: the value "Tip" of the user's settings; empty or "0" opens the
// reminders after login.
bool tipAtStartup();
void setTipAtStartup(bool on);

} // namespace tips
} // namespace kv
