// Data links over datasets of the data layer: a master dataset and a detail dataset that
// follows it, printed through the report engine.
#include "support/testdb.h"

#include "data/engine/dataset.h"
#include "printing/reportdatasetsource.h"
#include "platform/report/reportengine.h"

#include <QtTest>

using namespace kv::report;

// Takes rows from SQL tables to page text: a master and a detail dataset are wrapped as report
// sources, bound to an inline template, and the prepared page is compared whole. The detail query
// takes :id from the master's current row, so the expected text holds only if the detail follows
// each master row.
class TestReportDataset : public QObject {
    Q_OBJECT
private slots:
    void masterAndFollowingDetail();
};

void TestReportDataset::masterAndFollowingDetail()
{
    kv::Db db = kvtest::sqliteDb();
    QVERIFY(db.exec("create table m (id varchar(10) primary key, name varchar(40))"));
    QVERIFY(db.exec("create table d (id integer primary key, mid varchar(10), qty double precision, pic blob)"));
    QVERIFY(db.exec("insert into m values ('A', '甲 Alpha'), ('B', '乙 Beta')"));
    // The ids are left out, so SQLite numbers the rows as inserted and A's qty 1 sorts before 2.
    QVERIFY(db.exec("insert into d (mid, qty) values ('A', 1), ('A', 2), ('B', 5)"));

    kv::Dataset master(db, "adoReportContract");
    master.setSql("select * from m order by id");
    QVERIFY(master.open());
    kv::Dataset detail(db, "adoReportCdetails");
    detail.setSql("select * from d where mid = :id order by id");
    detail.setMaster(&master, {"id"}, {"id"});
    QVERIFY(detail.open());

    ReportEngine e;
    QString err;
    QVERIFY2(e.loadTemplateText(
                 "<report><masterData link='frDBContract' height='6'>"
                 "<text x='0' y='0' width='80' height='6'>[frDBContract.name]</text>"
                 "<detailData link='frDBCdetails' height='6'>"
                 "<text x='5' y='0' width='80' height='6'>qty [frDBCdetails.qty]</text></detailData>"
                 "<dataFooter height='6'><text x='0' y='0' width='80' height='6'>sum [SUM(frDBCdetails.qty)]</text></dataFooter>"
                 "</masterData></report>", "inline.xml", {}, &err), qPrintable(err));
    DatasetSource ms(&master), ds(&detail);
    // Bound names must match the template's links and field prefixes, not the dataset names.
    e.bind("frDBContract", &ms);
    e.bind("frDBCdetails", &ds);
    PreparedReport r;
    QVERIFY2(e.prepare(&r, &err), qPrintable(err));
    // The footer stands outside detailData and prints once, after B, totalling both masters: 1 + 2
    // + 5 = 8.
    QCOMPARE(r.pageText(0), QString("甲 Alpha\nqty 1\nqty 2\n乙 Beta\nqty 5\nsum 8"));
}

QTEST_MAIN(TestReportDataset)
#include "test_report_dataset.moc"
