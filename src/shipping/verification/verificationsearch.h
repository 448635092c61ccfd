#pragma once
// The page "查询统计" (29) and its query dialog TfrmSearch ("查询条件"): the forms of one state
// in a period go to the page's grid ("查询") or to the printed list zedidudan ("打印"); the two
// rates per salesman open TfrmJdtj ("交单率统计") or TfrmHxtj ("收汇核销率统计"), or print
// jiaodanlv / zedidulv. The rates are worked out by verificationrates.h.
#include "data/engine/boundquery.h"
#include "platform/report/reportpages.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kv { class Db; }

namespace kv::shipping {

// What a rate window and its report show: the fields (the report's), the column captions and
// the rows in field order.
struct RateTable {
    QStringList fields, captions;
    QList<QVariantList> rows;
};

// A rate window: the rows in a read-only grid, "打印" (the rate's report) and "关闭" (Esc).
// The caption is the title, the period's first day, "---" and its last day.
class RateWindow : public QDialog {
    Q_OBJECT
public:
    RateWindow(const QString &title, const QString &templateName, RateTable table, const QDate &from, const QDate &to,
               QWidget *parent);

    QTableWidget *grid = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *closeButton = nullptr;

    bool print();
    const report::PreparedReport &lastReport() const { return lastReport_; }

private:
    QString title_, templateName_;
    RateTable table_;
    QDate from_, to_;
    report::PreparedReport lastReport_;
};

class TfrmJdtj : public RateWindow {
    Q_OBJECT
public:
    TfrmJdtj(RateTable table, const QDate &from, const QDate &to, QWidget *parent = nullptr);
};

class TfrmHxtj : public RateWindow {
    Q_OBJECT
public:
    TfrmHxtj(RateTable table, const QDate &from, const QDate &to, QWidget *parent = nullptr);
};

class TfrmSearch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSearch(const Db &db, QWidget *parent = nullptr);

    // Where the forms of a state go: the page's grid (the page sets it). False with *error
    // when the rows cannot be shown.
    std::function<bool(const BoundQuery &forms, QString *error)> showForms;

    QComboBox *itemBox = nullptr;     // 查询内容: none chosen at first
    QComboBox *departBox = nullptr;   // 部   门
    QComboBox *salesmanBox = nullptr; // 业务员
    QDateEdit *fromEdit = nullptr, *toEdit = nullptr;         // 查询日期范围
    QLabel *declLabel = nullptr;                              // 并且报关日期为
    QDateEdit *declFromEdit = nullptr, *declToEdit = nullptr; // enabled for 核销 only
    QPushButton *queryButton = nullptr;
    QPushButton *printButton = nullptr;

    // "查询" and "打印". False when nothing was shown (a message said why, the dialog stays).
    bool run(bool print);
    const report::PreparedReport &lastReport() const { return lastReport_; }

private:
    bool listForms(const QString &state, bool print);
    bool showRates(bool handIn, bool print);
    QVariantMap periodVariables() const;

    const Db &db_;
    report::PreparedReport lastReport_;
};

// Registers the page "查询统计".
void installSearchPage();

} // namespace kv::shipping
