#pragma once
// What a printed shipping document says beyond its stored columns, without windows or SQL:
// the header's texts and totals (dates in words, commission lines, net, FOB, CIF, usdamt,
// units, the carton and amount lines in words) and the one grouping routine that gives the
// invoice summary (`fphz`), the packing list (`zxdhz`) and the plain line lists their rows
// in the order the document's `paixv` asks for.
//
// The grouping runs in C++ over the document's lines read by one bound query, so both
// databases give the same rows in the same order (SQL text order and NULL placement differ
// between them). Figures are rounded half to even.
//
//   LineTable lines = …;                               // "select * from details where …"
//   const LineOrder order = lineOrder(doc.paixv);
//   LineTable invoice = groupLines(lines, invoiceGrouping(doc.fphz), order);
#include "data/engine/rowcells.h"
#include "data/rules/numeric.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace kv::rules {

using num::Opt;
using num::Real;

// ---- header texts and totals ----------------------------------------------------------------

// "JANUARY 5, 2007"; empty for no date.
QString englishDate(const QDate &date);

// `cmethod` "直接输入": the commission is an amount, not a percentage.
bool isDirectCommission(const QString &cmethod);

// cAmount and 报关佣金: a percentage of the total and of the customs total, to the cent; an
// amount entered directly is both.
struct CommissionFigures {
    Real amount = 0;   // cAmount
    Real customs = 0;  // 报关佣金
};
CommissionFigures commissionFigures(const QString &cmethod, Real commission, Real totalamt, Real customsTotal);

// 佣金或折扣: "LESS COMMISSION 5%", "LESS COMMISSION:", "LESS DISCOUNT 12.5%", "LESS DISCOUNT:";
// empty for any other choice.
QString commissionLine(const QString &cchoice, const QString &cmethod, Real commission);

// totalNetAmt: the total less the commission plus the deduction, to the cent.
Real totalNetAmount(Real totalamt, Real commissionAmount, Real deduction);

// usdamt: the total less the commission, divided by the currency's `usdrate`; unrounded. A percentage is taken off
// as a share, an amount entered directly as that amount. nullopt when the rate is 0.
Opt usdAmount(Real totalamt, const QString &cmethod, Real commission, Real rate);

// The weight, length and volume units of `metric`: "KGS", "CM", "CBM" for "公制"; "LBS",
// "IN", "CUFT" for "英制"; empty otherwise.
struct ShippingUnits {
    QString weight, length, volume;
};
ShippingUnits shippingUnits(const QString &metric);

// packword: "SAY TOTAL PACKED IN " + the cartons in words + " " + package + " ONLY.";
// empty for no cartons. A negative count is written "MINUS …" and the print goes on.
QString packWord(Real totalpackage, const QString &package);

// MoneyWord: "SAY " + the currency's full name + " " + the net in words + " ONLY.", the net
// rounded to the cent; empty for 0 or beyond what the words reach (99,999,999.99). A
// negative net is written "MINUS …" and the print goes on.
QString moneyWord(const QString &currencyName, Real net);

// cif: the net plus freight and insurance in words; empty when the words fail.
QString cifWords(Real net, Real freight, Real premium);

// ---- the lines ----------------------------------------------------------------------------------

// Rows of named columns (names in lower case, as both databases return them).
struct LineTable {
    QStringList fields;
    QList<QVariantList> rows;
    // Where the fields sit in the rows (rows read compactly: kv::readRows with a layout);
    // empty: field i is value i of a row. Read a value through cell().
    RowLayout layout;
    // Further names of columns (name, column): each reads its column's values, which are
    // not copied. Asked for by name as the fields are; a field's own name comes first.
    QList<QPair<QString, int>> aliases;
    int field(const QString &name) const; // -1 when absent; ignores case
    QVariant value(int row, const QString &name) const;
    // The value of field `f` in row `row` by reference (an invalid value past the fields).
    const QVariant &cell(int row, int f) const;
};

// Room that grouped rows keep for the columns a print adds to them, so that adding one does
// not copy every row (the customs summary adds 25).
constexpr int kRoomForAddedColumns = 32;

// One step of an order: a column, and for grouped rows how the group's lines give it.
struct OrderKey {
    enum Pick { Value, Min, Max };
    QString column;
    Pick pick = Value;
};

// The three order fragments of a `paixv`: plain line lists, grouped lists (invoice and
// packing list) and the customs summary.
struct LineOrder {
    QList<OrderKey> plain;
    QList<OrderKey> grouped;
    QList<OrderKey> summary;
};
// "序号", "公司货号", "客户订单", "分单号", "分单号和客户订单", "出口合同", "分单号和出口合同",
// "供货厂商", "分单号和供货厂商"; anything else orders by line number.
LineOrder lineOrder(const QString &paixv);

// How lines are grouped: by key columns (codes compare without regard to case, texts as
// trimmed where said), or by the integral line number (3 with 3.1 and 3.2), where the text of
// the integral line wins over its sub-lines' (a null text counts as empty) and without an
// integral line the highest sub-line text is taken.
struct Grouping {
    // The group's line number `item1`: the smallest line, the largest, or the integral part.
    enum class Item { Smallest, Largest, WholePart };
    bool grouped = false;        // false: one row per line
    QStringList keys;            // columns; "trim:description" groups by the trimmed text
    bool byWholeLine = false;    // int(item) is a key, the integral line's texts win, item1 is int(item)
    bool wholeLineTexts = false; // the integral line's texts win without int(item) as a key
    Item item = Item::Smallest;  // item1 when not by whole line
    bool fixedOrder = false;     // `order` below replaces the document's order
    bool summaryOrder = false;   // the document's order for the customs summary
    QList<OrderKey> order;
};
// `fphz` and `zxdhz`: "公司货号与英文品名描述与出口合同", "英文品名描述", "英文商品名称",
// "序号整数", "分单号与序号整数"; "不汇总" and any other value give one row per line.
Grouping lineGrouping(const QString &mode);

// `hzfs`, the customs summary: "序号整数", "分单号", "分单号与序号整数" (texts by the integral
// line), "HS编码", "英文商品名称", "英文商品名称与HS编码", "英文报关品名", "中文报关品名" (texts
// the group's largest); numbers summed; ordered by the summary's order of `paixv`. An empty or
// unknown mode gives one row per line.
Grouping customsGrouping(const QString &hzfs);

// The rows of a grouping: every column of `lines` (summed, averaged over the lines with a
// value, or the group's text) plus `item1` (the group's line number as the grouping says). Ordered by the grouping's fixed order, else by
// `order` (grouped or plain), then by line number. Each row keeps room for `room` columns
// more. With no room asked for, a list of one row per line shares the rows of `lines` (no
// row is copied) and names `item1` as a further name of `item` (an alias).
LineTable groupLines(const LineTable &lines, const Grouping &grouping, const LineOrder &order,
                     int room = kRoomForAddedColumns);

// Columns that a group sums and those it averages.
bool isSummedColumn(const QString &column);
bool isAveragedColumn(const QString &column);

// ---- template choice ---------------------------------------------------------------------------

// One row of the template table `report`.
struct ReportRow {
    int item = 0;
    QString reportname;
    QString quanda;   // full print
    QString taoda;    // overlay; empty: none
    QString fujian;   // the attachment's name
};
// "明细装箱单(横排)" or "明细装箱单(竖排)" (trimmed).
bool isDetailedPackingList(const QString &reportname);
// The custom packing list: its file "pkdetails" or the names "自定义装箱单", "自定义箱单".
bool isCustomPackingList(const ReportRow &row);
// The template file of a row: the overlay file when `overlay` and the row has one; the
// detailed packing lists by orientation and `paged` ("packing2", "packing21", "packing2_zh",
// "packing2_zh1"); else the full-print file. A stored ".rmf" name gives the same name with
// ".xml".
QString templateFileOf(const ReportRow &row, bool overlay, bool paged);
// The archive file of a print ("结汇发票/INV-01.rmp") by the row's full-print file and name,
// or empty when the template is not archived.
QString archiveFileOf(const ReportRow &row, bool overlay, const QString &invoiceId);
// The seven archive folders.
QStringList archiveFolders();

} // namespace kv::rules
