// Lines from a text file and from barcodes: reading a collector's text line, the file's
// encoding, the import into quotation, inquiry and export-contract lines through their line
// targets (numbering after stored and pending lines, the catalogue fill, all or nothing,
// cancel), and the scanner dialog driven through its controls from the editor.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/rules/cataloguerules.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/linegrid.h"
#include "linesources/barcode.h"
#include "linesources/fromtext.h"
#include "linesources/textlines.h"
#include "platform/rtf/rtfcodepage.h"
#include "quotations/quotation/quotationedit.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace kv;
using namespace kv::linesources;

namespace {

using kvtest::closeQuietly;
using kvtest::countOf;
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// Commodities G1 (company barcode 6901234567892, customer barcode Cb-G1, a picture) and A100
// (company barcode AB'12); quotation Q1, inquiry XJ1 (factory F1) and export contract EX1,
// each with lines 1 to 3.
bool fill(const Db &db)
{
    using kvtest::insert;
    if (!shelltest::seedPersons(db)
        || !shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}, {"询价单", 10, 8, true, "全部"}}))
        return false;
    const auto commodity = [&](const char *id, const char *name, const char *bar1, const char *bar2, double usd, double rmb) {
        return insert(db, QStringLiteral("commodity"),
                      {{QStringLiteral("bianhao"), QString::fromUtf8(id)}, {QStringLiteral("commodity"), QString::fromUtf8(name)},
                       {QStringLiteral("codebar1"), QString::fromUtf8(bar1)}, {QStringLiteral("codebar2"), QString::fromUtf8(bar2)},
                       {QStringLiteral("usdprice"), usd}, {QStringLiteral("rmbprice"), rmb}, {QStringLiteral("unit"), QStringLiteral("PCS")}});
    };
    if (!commodity("G1", "BEAR", "6901234567892", "Cb-G1", 3.0, 20.0) || !commodity("A100", "DOLL", "AB'12", "", 1.5, 10.0)
        || !insert(db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("G1")}, {QStringLiteral("smallphoto"), QByteArray("small")},
                                                {QStringLiteral("photo"), QByteArray("photo")}}))
        return false;
    // The factory's own price of G1 (named in other letters), and another factory's.
    const auto own = [&](const char *supplier, const char *item, double price) {
        return insert(db, QStringLiteral("othersupplier"), {{QStringLiteral("supplier_id"), QString::fromUtf8(supplier)},
                                                            {QStringLiteral("gsitem"), QString::fromUtf8(item)}, {QStringLiteral("unitprice"), price}});
    };
    if (!own("F1", "g1", 17.5) || !own("F2", "G1", 99))
        return false;
    const auto price = [&](const char *no, const char *category, const char *partner) {
        if (!insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QString::fromUtf8(no)}, {QStringLiteral("category"), QString::fromUtf8(category)},
                                                 {QStringLiteral("cust_id"), QString::fromUtf8(partner)}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                 {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), QStringLiteral("未审批")},
                                                 {QStringLiteral("prcsize"), 2}, {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("paixv"), QStringLiteral("序号")}}))
            return false;
        for (int i = 1; i <= 3; ++i)
            if (!insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QString::fromUtf8(no)}, {QStringLiteral("item"), i},
                                                        {QStringLiteral("gsitem"), QStringLiteral("OLD%1").arg(i)}}))
                return false;
        return true;
    };
    if (!price("Q1", "报价", "C1") || !price("XJ1", "询价", "F1"))
        return false;
    if (!insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("EX1")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                                                {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("zt"), QStringLiteral("未审批")}}))
        return false;
    for (int i = 1; i <= 3; ++i)
        if (!insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QStringLiteral("EX1")}, {QStringLiteral("item"), i},
                                                    {QStringLiteral("gsitem"), QStringLiteral("OLD%1").arg(i)}, {QStringLiteral("quantity"), 1}}))
            return false;
    return true;
}

// One document as its editor holds it: header and lines of the data module, a target over them.
struct Doc {
    int kind;
    const char *header, *lines, *sql, *key, *keyField, *lineTable;
};
const Doc kQuotation{2, "adodtstPrice", "adodtstPricelst", "select * from price where pricelist_id=:k", "Q1", "pricelist_id", "pricelst"};
const Doc kInquiry{20, "adodtstPrice", "adodtstPricelst", "select * from price where pricelist_id=:k", "XJ1", "pricelist_id", "pricelst"};
const Doc kContract{4, "adodtstContract", "adodtstCdetails", "select * from contract where cntr_id=:k", "EX1", "cntr_id", "cdetails"};
const Doc &docOf(int kind) { return kind == 2 ? kQuotation : kind == 20 ? kInquiry : kContract; }

LineTargetPtr openDoc(const Doc &d, Dataset **lines)
{
    DbError err;
    if (!dtmdlBusiness->loadByKey(QString::fromLatin1(d.header), QString::fromLatin1(d.sql), {{QStringLiteral("k"), QString::fromLatin1(d.key)}}, &err))
        return {};
    Dataset *header = dtmdlBusiness->dataset(QString::fromLatin1(d.header));
    *lines = dtmdlBusiness->dataset(QString::fromLatin1(d.lines));
    if (!(*lines)->isOpen() && !(*lines)->open(&err))
        return {};
    return headerLineTarget(d.kind, header, *lines);
}

// The stored lines of a document: "item:gsitem:quantity:price" in item order.
QString storedLines(const Db &db, const Doc &d)
{
    const QString quantity = d.kind == 4 ? QStringLiteral("quantity") : QStringLiteral("mod");
    auto q = db.exec(QStringLiteral("select item, gsitem, %1, unitprice from %2 where %3=:k order by item").arg(quantity, QString::fromLatin1(d.lineTable), QString::fromLatin1(d.keyField)),
                     {{QStringLiteral("k"), QString::fromLatin1(d.key)}});
    QStringList out;
    while (q && q->next())
        out << QStringLiteral("%1:%2:%3:%4").arg(q->value(0).toDouble()).arg(q->value(1).toString()).arg(q->value(2).toDouble()).arg(q->value(3).toDouble());
    return out.join(QLatin1Char(' '));
}

// The same of the lines a dataset holds, saved or not, in their order.
QString heldLines(const Dataset &lines, int kind)
{
    const int item = lines.fieldIndex(QStringLiteral("item")), g = lines.fieldIndex(QStringLiteral("gsitem"));
    const int q = lines.fieldIndex(kind == 4 ? QStringLiteral("quantity") : QStringLiteral("MOD")), p = lines.fieldIndex(QStringLiteral("unitprice"));
    QStringList out;
    for (int r = 0; r < lines.recordCount(); ++r)
        out << QStringLiteral("%1:%2:%3:%4").arg(lines.valueAt(r, item).toDouble()).arg(lines.valueAt(r, g).toString())
                   .arg(lines.valueAt(r, q).toDouble()).arg(lines.valueAt(r, p).toDouble());
    return out.join(QLatin1Char(' '));
}

// Writes of `table` whose gsitem is `item` fail (the statement only; the transaction stays).
bool failInsertsOf(const Db &db, const QString &table, const QString &item)
{
    if (db.isSqlite())
        return exec(db, QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 WHEN NEW.gsitem = '%2' BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                            .arg(table, item));
    return exec(db, QStringLiteral("CREATE FUNCTION fail_%1() RETURNS trigger AS $$ BEGIN IF NEW.gsitem = '%2' THEN RAISE EXCEPTION 'refused by test'; END IF;"
                                   " RETURN NEW; END $$ LANGUAGE plpgsql").arg(table, item))
        && exec(db, QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION fail_%1()").arg(table));
}

// Runs `fn` on the next modal window of type T once it is shown (polled by the event loop).
template <class T>
void whenModal(std::function<void(T *)> fn)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            fn(w);
        }
    });
    timer->start(10);
}

} // namespace

#define LINES_ENV(var) KV_WINDOW_ENV(var, fill)

class TestInquiryLines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init() { kvtest::startSession(); }
    void cleanup() { closeQuietly(quotations::TfrmPriceEdit::instance()); }

    // ---- one text line ----------------------------------------------------------------------------

    void parseLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "item quantity price problems", "-" for unset; "skip"
        QTest::newRow("collector's layout") << "A100,,12,3.5" << "A100 12 3.5 0";
        QTest::newRow("leading comma") << ",A100,12" << "A100 12 - 0";
        QTest::newRow("item alone") << "A100" << "A100 - - 0";
        // Positional: the empty field leaves the quantity unset (the collapsed reading took 3.5
        // as the quantity).
        QTest::newRow("empty quantity") << "A100,,3.5" << "A100 - 3.5 0";
        QTest::newRow("all three") << "A100,12,3.5" << "A100 12 3.5 0";
        QTest::newRow("blanks round fields") << "  A100 , 12 ,3.5 " << "A100 12 3.5 0";
        QTest::newRow("trailing comma") << "A100,12,3.5," << "A100 12 3.5 0";
        QTest::newRow("empty line") << "" << "skip";
        QTest::newRow("commas only") << ",,," << "skip";
        QTest::newRow("no number") << "A100,x,3" << "A100 - 3 1";
        QTest::newRow("five fields") << "A100,1,2,3,4" << "A100 1 2 1";
        QTest::newRow("collector's layout, no price") << "A100,,12," << "A100 12 - 0";
    }
    void parseLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto line = parseTextLine(text, 7);
        if (expected == QLatin1String("skip")) {
            QVERIFY(!line);
            return;
        }
        QVERIFY(line);
        auto n = [](const std::optional<double> &v) { return v ? QString::number(*v) : QStringLiteral("-"); };
        QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(line->item, n(line->quantity), n(line->price)).arg(line->problems.size()), expected);
        QCOMPARE(line->lineNo, 7);
        for (const QString &p : line->problems)
            QVERIFY2(p.startsWith(QStringLiteral("第7行：")), qPrintable(p));
    }

    // Lines of a text are numbered as the file's lines, skipped ones counted.
    void parseText()
    {
        const QList<TextLine> lines = parseTextLines(QStringLiteral("G1,2\r\n\r\n,,,\nA100,,3,4\rZ9"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).lineNo, 1);
        QCOMPARE(lines.at(1).lineNo, 4);
        QCOMPARE(lines.at(1).quantity.value_or(-1), 3.0);
        QCOMPARE(lines.at(2).lineNo, 5);
        QCOMPARE(lines.at(2).item, QStringLiteral("Z9"));
    }

    // A file is UTF-8 when its bytes are, else GBK (a byte-order mark is no text).
    void fileEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("玩具熊,12,3.5");
        QTest::newRow("utf-8") << text.toUtf8();
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("gbk") << *rtf::toGbk(text);
    }
    void fileEncoding()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("采集.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const TextFile file = readTextFile(path);
        QVERIFY(file.error.isEmpty());
        QCOMPARE(file.text, QStringLiteral("玩具熊,12,3.5"));
        QVERIFY(!readTextFile(dir.filePath(QStringLiteral("missing.txt"))).error.isEmpty());
    }

    // ---- the import ------------------------------------------------------------------------------

    // Stored lines 1 to 3 and a pending 4: the file's lines become 5, 6 and 7, filled from the
    // catalogue (item in the catalogue's spelling, its price unless the file gives one: the
    // quotation and the contract the dollar price, the inquiry the factory price). Quotation
    // and inquiry lines are written with their pictures; contract lines wait for the save,
    // and the contract's other unsaved edit stays.
    void importLines_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("added"); // lines 5 to 7 as held
        for (const QString &db : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(db + QStringLiteral("/quotation"))) << db << 2 << QStringLiteral("5:G1:5:3 6:A100:7:1.25 7:ZZ9:0:0");
            QTest::newRow(qPrintable(db + QStringLiteral("/inquiry"))) << db << 20 << QStringLiteral("5:G1:5:17.5 6:A100:7:1.25 7:ZZ9:0:0");
            QTest::newRow(qPrintable(db + QStringLiteral("/contract"))) << db << 4 << QStringLiteral("5:G1:5:3 6:A100:7:1.25 7:ZZ9:0:0");
        }
    }
    void importLines()
    {
        QFETCH(int, module);
        const int kind = module;
        QFETCH(QString, added);
        LINES_ENV(env);
        const Db &db = env->db;
        const Doc &d = docOf(kind);
        Dataset *lines = nullptr;
        LineTargetPtr target = openDoc(d, &lines);
        QVERIFY(target);
        const QString stored = storedLines(db, d);
        // A pending line 4 (contract lines stay pending; quotation lines are written at once).
        lines->append();
        lines->setValue(QString::fromLatin1(d.keyField), QString::fromLatin1(d.key));
        lines->setValue(QStringLiteral("item"), 4);
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("NEW4"));
        QVERIFY(lines->post());
        const bool contract = kind == 4;
        if (contract) {
            // An unsaved edit of a stored line, kept through the import.
            QVERIFY(lines->locate(QStringLiteral("item"), 2));
            lines->setValue(QStringLiteral("quantity"), 99);
            QVERIFY(lines->post());
        }
        const QString before = heldLines(*lines, kind);
        const TextImport out = importTextLines(*target, parseTextLines(QStringLiteral("g1,5\nA100,,7,1.25\n\nZZ9,x")));
        QVERIFY2(out.message.isEmpty(), qPrintable(out.message));
        QCOMPARE(out.lines, 3);
        QCOMPARE(out.problems, (QStringList{QStringLiteral("第4行：数量“x”不是数字，未导入"), QStringLiteral("第4行：商品库里没有货号“ZZ9”")}));
        QCOMPARE(importSummary(out).section(QLatin1Char('\n'), 0, 0), QStringLiteral("资料已导入."));
        QCOMPARE(heldLines(*lines, kind), before + QLatin1Char(' ') + added);
        QVERIFY(lines->locate(QStringLiteral("item"), 5));
        QCOMPARE(lines->str(QStringLiteral("commodity")), QStringLiteral("BEAR"));
        const QVariantMap k{{QStringLiteral("k"), QString::fromLatin1(d.key)}};
        if (contract) {
            QCOMPARE(storedLines(db, d), stored);
            QVERIFY(lines->updateBatch());
            QCOMPARE(storedLines(db, d), QStringLiteral("1:OLD1:1:0 2:OLD2:99:0 3:OLD3:1:0 4:NEW4:0:0 ") + added);
        } else {
            QCOMPARE(storedLines(db, d), stored + QStringLiteral(" 4:NEW4:0:0 ") + added);
            QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:k and gsitem='G1' and smallphoto is not null"), k), 1);
            // A commodity without pictures gets its line's picture row all the same, empty.
            QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:k and gsitem='A100'"
                                                " and photo is null and smallphoto is null"), k), 1);
        }
        lines->cancelBatch();
    }

    // A line that cannot be written leaves none of the file's lines, stored or held; a
    // cancel after the first line likewise.
    void importAllOrNothing_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<bool>("cancel");
        for (const QString &db : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(db + QStringLiteral("/failing line"))) << db << false;
            QTest::newRow(qPrintable(db + QStringLiteral("/cancel"))) << db << true;
        }
    }
    void importAllOrNothing()
    {
        QFETCH(bool, cancel);
        LINES_ENV(env);
        const Db &db = env->db;
        Dataset *lines = nullptr;
        LineTargetPtr target = openDoc(kQuotation, &lines);
        QVERIFY(target);
        if (!cancel)
            QVERIFY(failInsertsOf(db, QStringLiteral("pricelst"), QStringLiteral("A100")));
        const QString stored = storedLines(db, kQuotation);
        const QString held = heldLines(*lines, 2);
        const int pictures = countOf(db, QStringLiteral("select count(*) from pricephoto"));
        int told = 0;
        const TextImport out = importTextLines(*target, parseTextLines(QStringLiteral("G1,1\nA100,2\nG1,3")), [&](int, int) { return !cancel || ++told < 1; });
        if (!cancel) {
            QVERIFY(exec(db, db.isSqlite() ? QStringLiteral("DROP TRIGGER fail_pricelst") : QStringLiteral("DROP TRIGGER fail_pricelst ON pricelst")));
            QVERIFY(out.message.contains(QStringLiteral("A100")));
        }
        QCOMPARE(out.cancelled, cancel);
        QCOMPARE(out.lines, 0);
        QCOMPARE(storedLines(db, kQuotation), stored);
        QCOMPARE(heldLines(*lines, 2), held);
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricephoto")), pictures);
        QVERIFY(!importSummary(out).startsWith(QStringLiteral("资料已导入")));
    }

    // ---- from the editor: the scanner dialog and the text file --------------------------------

    // The editor's "条形码" on a quotation whose only line is blank: the blank line goes, the
    // first scan is line 1; company and customer codes in other letter cases, a code with a
    // quote, a code the catalogue lacks; a second opening goes on numbering; the text-file
    // choice imports a collector's file; an approved record is refused whatever the switch.
    void scanner_data() { kvtest::addDbKinds(); }
    void scanner()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        QVERIFY(kvtest::insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("XJ'B")}, {QStringLiteral("category"), QStringLiteral("询价")},
                                                             {QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                             {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), QStringLiteral("未审批")},
                                                             {QStringLiteral("prcsize"), 2}, {QStringLiteral("curency"), QStringLiteral("CNY")}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("XJ'B")}, {QStringLiteral("item"), 1},
                                                               {QStringLiteral("punit"), QStringLiteral("一")}}));
        const Doc d{20, "adodtstPrice", "adodtstPricelst", "", "XJ'B", "pricelist_id", "pricelst"};
        kvtest::MessageBoxes boxes;
        lists::RecordRequest r;
        r.moduleCode = 20;
        r.key = QStringLiteral("XJ'B");
        QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
        quotations::TfrmPriceEdit *ed = quotations::TfrmPriceEdit::instance();
        QVERIFY(ed);

        auto scan = [](TfrmBarcode *dlg, const QString &code) {
            dlg->codeEdit()->setFocus();
            QTest::keyClicks(dlg->codeEdit(), code);
            QTest::keyClick(dlg->codeEdit(), Qt::Key_Return);
        };
        whenModal<TfrmBarcode>([&](TfrmBarcode *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("用条形码扫描器读入商品资料"));
            QVERIFY(dlg->companyButton()->isChecked());
            QCOMPARE(dlg->closeButton()->text(), QStringLiteral("关闭"));
            scan(dlg, QStringLiteral(" 6901234567892 "));
            QCOMPARE(dlg->codeEdit()->selectedText(), dlg->codeEdit()->text()); // the next scan replaces it
            scan(dlg, QStringLiteral("ab'12"));
            scan(dlg, QStringLiteral("NOPE"));
            QTest::mouseClick(dlg->customerButton(), Qt::LeftButton);
            scan(dlg, QStringLiteral("cb-g1"));
            scan(dlg, QStringLiteral("6901234567892")); // a company code is no customer code
            kvtest::shoot(dlg, QStringLiteral("barcode-") + QString::fromLatin1(QTest::currentDataTag()));
            QTest::mouseClick(dlg->closeButton(), Qt::LeftButton);
        });
        ed->runCommand(int(quotations::Command::Barcode));
        // G1 at the factory's own price, A100 (none there) at the catalogue's.
        QVERIFY2(storedLines(db, d) == QStringLiteral("1:G1:0:17.5 2:A100:0:10 3:G1:0:17.5"), qPrintable(storedLines(db, d) + boxes.shown.join('|')));
        QCOMPARE(boxes.shown, (QStringList{QStringLiteral("商品库里没有公司条形玛为：NOPE的商品"),
                                           QStringLiteral("商品库里没有客户条形玛为：6901234567892的商品")}));

        // Again: numbering goes on; then the text file of a collector, in GBK.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("F2.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(*rtf::toGbk(QStringLiteral("A100,,2,9.5\n货号不存在,1")));
        f.close();
        TfrmBarcode::setFileChooser([&path](QWidget *) { return path; });
        whenModal<TfrmBarcode>([&](TfrmBarcode *dlg) {
            scan(dlg, QStringLiteral("6901234567892"));
            whenModal<TfrmFromText>([](TfrmFromText *text) {
                QCOMPARE(text->windowTitle(), QStringLiteral("从文本文件导入资料"));
                QVERIFY(text->textEdit()->toPlainText().startsWith(QStringLiteral("A100,,2,9.5")));
                kvtest::shoot(text, QStringLiteral("fromtext-") + QString::fromLatin1(QTest::currentDataTag()));
                QTest::mouseClick(text->importButton(), Qt::LeftButton);
            });
            QTest::mouseClick(dlg->textFileButton(), Qt::LeftButton);
            QCOMPARE(dlg->closeButton()->text(), QStringLiteral("确定"));
            QTest::mouseClick(dlg->closeButton(), Qt::LeftButton);
        });
        boxes.shown.clear();
        ed->runCommand(int(quotations::Command::Barcode));
        TfrmBarcode::setFileChooser({});
        QCOMPARE(storedLines(db, d), QStringLiteral("1:G1:0:17.5 2:A100:0:10 3:G1:0:17.5 4:G1:0:17.5 5:A100:2:9.5 6:货号不存在:1:0"));
        // The editor's grid, told once at the end of the run, shows every line and stands on
        // the dataset's current one.
        forms::LineGrid *grid = ed->lineGrid();
        QCOMPARE(grid->view()->model()->rowCount(), grid->dataset()->recordCount());
        QCOMPARE(grid->view()->currentIndex().row(), grid->dataset()->recNo());
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.first().startsWith(QStringLiteral("资料已导入.")));
        QVERIFY(boxes.shown.first().contains(QStringLiteral("第2行：商品库里没有货号“货号不存在”")));
        // The partner is not taken from the file's name.
        QCOMPARE(dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"))->str(QStringLiteral("cust_id")), QStringLiteral("F1"));

        // Approved, the switch off: refused before the dialog opens.
        QVERIFY(exec(db, QStringLiteral("update price set zt='已审批' where pricelist_id=:k"), {{QStringLiteral("k"), QStringLiteral("XJ'B")}}));
        QVERIFY(exec(db, QStringLiteral("update yuqi set xjsp=:off"), {{QStringLiteral("off"), false}}));
        dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"))->requery();
        ed->activate();
        boxes.shown.clear();
        ed->openBarcode();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("该资料已审批，不能修改")});
        QVERIFY(!QApplication::activeModalWidget());
        closeQuietly(ed);
    }

    // The look-up itself: bound, trimmed, without regard to case; nothing for an empty code.
    void barcodeLookup_data() { kvtest::addDbKinds(); }
    void barcodeLookup()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        QCOMPARE(commodityByBarcode(db, Barcode::Company, QStringLiteral(" ab'12 ")).value_or(Commodity()).value(QStringLiteral("bianhao")).toString(),
                 QStringLiteral("A100"));
        QCOMPARE(commodityByBarcode(db, Barcode::Customer, QStringLiteral("CB-G1")).value_or(Commodity()).value(QStringLiteral("bianhao")).toString(),
                 QStringLiteral("G1"));
        QVERIFY(!commodityByBarcode(db, Barcode::Customer, QStringLiteral("x' or '1'='1")));
        QVERIFY(!commodityByBarcode(db, Barcode::Company, QStringLiteral("  ")));
    }

    // The catalogue rows that a run of lines reads beforehand, a group at a time: each item's
    // own row on both sides of a group's end, an item the catalogue lacks, the factory's own
    // price (letter case ignored) or none, and an item that two price rows answer left to the
    // fill itself.
    void catalogueRowsInGroups_data() { kvtest::addDbKinds(); }
    void catalogueRowsInGroups()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        QStringList items;
        for (int i = 0; i < 300; ++i) {
            items << QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(kvtest::insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), items.last()}, {QStringLiteral("rmbprice"), i + 0.5}}));
        }
        for (const auto &[item, price] : {std::pair{"k256", 4.0}, {"K299", 5.0}, {"K299", 6.0}})
            QVERIFY(kvtest::insert(db, QStringLiteral("othersupplier"), {{QStringLiteral("supplier_id"), QStringLiteral("F1")},
                                                                         {QStringLiteral("gsitem"), QString::fromLatin1(item)}, {QStringLiteral("unitprice"), price}}));
        items << QStringLiteral("NOSUCH");
        rules::CatalogueRows rows;
        DbError err;
        QVERIFY2(rules::readCatalogueRows(db, 20, QStringLiteral(" F1 "), items, &rows, &err), qPrintable(err.cause));
        QCOMPARE(rows.commodity.size(), 301);
        for (int i : {0, 255, 256, 299}) {
            const auto row = rows.commodity.value(items.at(i));
            QVERIFY(row);
            QCOMPARE(row->value(QStringLiteral("bianhao")).toString(), items.at(i));
            QCOMPARE(row->value(QStringLiteral("rmbprice")).toDouble(), i + 0.5);
        }
        QVERIFY(rows.commodity.contains(QStringLiteral("NOSUCH")) && !rows.commodity.value(QStringLiteral("NOSUCH")));
        QCOMPARE(rows.supplierPrice.value(QStringLiteral("K256")), std::optional<double>(4.0));
        QVERIFY(rows.supplierPrice.contains(QStringLiteral("K001")) && !rows.supplierPrice.value(QStringLiteral("K001")));
        QVERIFY(!rows.supplierPrice.contains(QStringLiteral("K299")));
        // A document of the selling side reads no supplier's prices.
        rules::CatalogueRows selling;
        QVERIFY(rules::readCatalogueRows(db, 2, QStringLiteral("C1"), items.mid(0, 3), &selling, &err));
        QCOMPARE(selling.commodity.size(), 3);
        QVERIFY(selling.supplierPrice.isEmpty());
    }
};

QTEST_MAIN(TestInquiryLines)
#include "test_inquirylines.moc"
