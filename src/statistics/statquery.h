#pragma once
// The statistics panel ("综合统计") without a window: its seven kinds as declared figures. A
// kind and its conditions give the bound queries (both databases, sums in SQL), the result
// columns with their captions and footers, the report template and the link its data goes
// by; the rows read give the table that the grid and the report show, with the 0.01 rounding
// of profits and journals and the 4-decimal average costs worked out in C++ (half to even).
//
// Every kind runs within the view scope of "综合统计" (1 all, 2 the department, 3 the person;
// any other value lists nothing); the department and salesman boxes offer only what that
// scope allows, and a text that is not in them matches nothing.
#include "data/engine/boundquery.h"
#include "statistics/figures.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <optional>

namespace kv::dash {

enum StatKind {
    StatNone = 0,
    StatDeals = 1,        // 成交
    StatShipments,        // 出运
    StatProfit,           // 利润
    StatJournal,          // 流水帐
    StatCustomer,         // 客户
    StatInvoiceProfit,    // 单票利润
    StatInvoiceJournal,   // 单票流水帐
};
// "成交", "出运", …, "单票流水帐" (kind 1 first).
QStringList statKindCaptions();
// The contract kinds of "成交" and the choices of "客户", the payment kinds, the two number modes.
QStringList statContractKinds();   // "出口合同", "购货合同", "进口合同", "销售合同", "未出货出口合同"
QStringList statCustomerChoices(); // "出口合同", "进口合同", "购货合同", "销售合同", "收汇情况", "付货款情况"
QStringList statPaymentKinds();    // "结汇款", "货款", …, "其它费用"
QStringList statNumberModes();     // "按外销发票查询", "按核销单号查询"
inline constexpr const char *kStatAllDeparts = "全公司";
inline constexpr const char *kStatAllPersons = "全部";

// What the department and salesman boxes of a view scope hold.
struct StatLists {
    QStringList departs, persons;
    bool departEnabled = false, personEnabled = false;
    bool runs = false; // an unknown scope: empty boxes and no run
};
// 1: "全公司" and every department, "全部" and every person; 2: the own department, "全部" and
// the persons of the department; 3: the own department and the person alone; other: nothing.
StatLists statLists(int viewScope, const QStringList &departs, const QStringList &persons, const QStringList &departPersons,
                    const QString &self, const QString &currentDepart);

struct StatRequest {
    int kind = StatNone;
    QDate from, to;               // both days included
    QString depart, salesman;     // the kind's two boxes (kinds 1 to 4)
    StatLists lists;              // what the boxes offered
    QString contractKind;         // kind 1: statContractKinds(); kind 5: statCustomerChoices() or ""
    QString paymentKind;          // kinds 4 and 7; "" any
    QString partner;              // kind 5: the customer's cust_id, "" any
    bool byForm = false;          // kinds 6 and 7: by verification form number
    QString number;               // kinds 6 and 7: "" the date range instead
    int scope = 0;                // view scope of "综合统计"
    QString datechoice;           // yuqi.datechoice: the date of the shipments
};

struct StatColumn {
    enum Format { Text, Date, Money, Cost };
    QString field, caption;
    Format format = Text;
    bool sum = false;             // the footer sums the column
};

// A kind's declared figure.
struct StatQuery {
    int kind = StatNone;
    enum Shape { Contracts, Documents, Profit, Journal, Plain } shape = Plain;
    BoundQuery rows;              // the result rows
    bool needsRates = false;      // a second query reads the currencies' dollar rates
    QList<StatColumn> columns;    // in grid order
    QStringList hidden;           // columns hidden for this run (contract kinds)
    QString grid;                 // objectName of the grid: "DBGridEh1", …
    QString templateName;         // "contractlist", … (templates/report/<name>.xml)
    QString link;                 // the report's data link: "adodtstContract1", …
};
// The declared figure of a request; a request with no kind gives kind StatNone.
StatQuery statQuery(const StatRequest &r);
// The queries to run for it: the rows, then the dollar rates where needed.
QList<BoundQuery> statQueries(const StatQuery &q);

struct StatTable {
    QList<StatColumn> columns;
    QList<QVariantList> rows;        // a value per column: QDate, double, text or invalid
    QHash<QString, QString> footers; // field → footer text
    std::optional<double> avgCost, avgCost1; // AvgCost and AvgCost1 of these rows
    int column(const QString &field) const;
};
// Shapes the rows of statQueries() into the table the grid and the report show.
StatTable statTable(const StatQuery &q, const QList<Rows> &rows);
// A value as the grid shows it: dates yyyy-MM-dd, money with 2 decimals, costs with 4.
QString statText(const StatColumn &c, const QVariant &v);

} // namespace kv::dash
