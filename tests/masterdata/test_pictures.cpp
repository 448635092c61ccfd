// Picture windows: the picture manager on a small folder (keys, paths, new commodities, an
// existing commodity's pictures replaced, a broken file, cancel midway, rights), the browsers
// stepping through their sources, TfrmPicture by selector, and the commands that open them.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/picturestore.h"
#include "data/database.h"
#include "masterdata/pictures/findpicture.h"
#include "masterdata/pictures/install.h"
#include "masterdata/pictures/picturebrowser.h"
#include "lists/picturesource.h"
#include "masterdata/pictures/picturewindow.h"
#include "platform/picture/picture.h"
#include "platform/picture/pictureview.h"
#include "forms/commands.h"
#include "forms/messages.h"
#include "support/modules.h"
#include "support/picturefiles.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace kv;
using namespace kv::pictures;

namespace {


QSize jpegSizeOf(const QVariant &blob) { return picture::jpegSize(blob.toByteArray()).value_or(QSize()); }

ItemRights allRights()
{
    ItemRights r;
    r.item = QStringLiteral("商品资料");
    r.found = r.enter = r.granted = r.modify = r.newRight = true;
    return r;
}

ExportContext context()
{
    ExportContext c;
    c.salesman = QStringLiteral("张三");
    c.depart = QStringLiteral("业务一部");
    c.companyId = QStringLiteral("C1");
    c.today = QDate(2026, 3, 1);
    c.box = QSize(600, 400);
    c.rights = allRights();
    return c;
}

// The folder of the manager's tests:
//   a.jpg            240 × 160   → new commodity A
//   ab12.front.jpg   1200 × 900  → new commodity AB12 (read by its own full path)
//   broken.jpg       text        → skipped with a message
//   x9.JPG           300 × 200   → existing commodity "x9" (its picture row keyed "X9")
//   c.png, d.jpeg                → not listed
struct Folder {
    QTemporaryDir dir;
    Folder()
    {
        kvtest::writeFile(dir.filePath(QStringLiteral("a.jpg")), kvtest::qtEncoded(kvtest::testPicture(240, 160), "jpeg"));
        kvtest::writeFile(dir.filePath(QStringLiteral("ab12.front.jpg")), kvtest::qtEncoded(kvtest::testPicture(1200, 900), "jpeg"));
        kvtest::writeFile(dir.filePath(QStringLiteral("broken.jpg")), "not a picture at all");
        kvtest::writeFile(dir.filePath(QStringLiteral("x9.JPG")), kvtest::qtEncoded(kvtest::testPicture(300, 200), "jpeg", true));
        kvtest::writeFile(dir.filePath(QStringLiteral("c.png")), kvtest::qtEncoded(kvtest::testPicture(50, 50), "png"));
        kvtest::writeFile(dir.filePath(QStringLiteral("d.jpeg")), kvtest::qtEncoded(kvtest::testPicture(50, 50), "jpeg"));
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

const QByteArray &oldPicture()
{
    static const QByteArray b = picture::encodeJpeg(kvtest::testPicture(80, 80));
    return b;
}

bool seedCatalogue(const Db &db)
{
    return kvtest::insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QStringLiteral("x9")}, {QStringLiteral("photofile"), QStringLiteral("/old/x9.jpg")},
                                               {QStringLiteral("salesman"), QStringLiteral("李四")}, {QStringLiteral("prcsize"), 3}})
           && kvtest::insert(db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("X9")}, {QStringLiteral("photo"), oldPicture()},
                                              {QStringLiteral("smallphoto"), oldPicture()}});
}

// Browsing fixture: three commodities (K1 with five pictures, K2 without a picture row, K3 with
// the main picture only), a quotation whose line of K1 has a picture of its own, a sample
// sheet of K3.
QByteArray numbered(int n, int w = 60) { return picture::encodeJpeg(kvtest::testPicture(w + n, 40)); }

bool seedBrowsing(const Db &db)
{
    QVariantMap k1{{QStringLiteral("bianhao"), QStringLiteral("K1")}};
    for (int i = 0; i < 5; ++i)
        k1.insert(pictureFields()[i], numbered(i));
    return kvtest::insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QStringLiteral("K1")}})
           && kvtest::insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QStringLiteral("K2")}})
           && kvtest::insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QStringLiteral("K3")}})
           && kvtest::insert(db, QStringLiteral("photo"), k1)
           && kvtest::insert(db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("K3")}, {QStringLiteral("photo"), numbered(30)}})
           && kvtest::insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("category"), QStringLiteral("报价")}})
           && kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("gsitem"), QStringLiteral("K1")}, {QStringLiteral("item"), 1}})
           && kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("gsitem"), QStringLiteral("K2")}, {QStringLiteral("item"), 2}})
           && kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("gsitem"), QStringLiteral("K1")},
                                                   {QStringLiteral("photo"), numbered(50)}, {QStringLiteral("图片三"), numbered(53)}})
           && kvtest::insert(db, QStringLiteral("sample"), {{QStringLiteral("bianhao"), QStringLiteral("YP1")}})
           && kvtest::insert(db, QStringLiteral("sampledetails"), {{QStringLiteral("bianhao"), QStringLiteral("YP1")}, {QStringLiteral("gsitem"), QStringLiteral("K3")}})
           && kvtest::insert(db, QStringLiteral("dayang"), {{QStringLiteral("bianhao"), QStringLiteral("YP1")}, {QStringLiteral("gsitem"), QStringLiteral("K3")},
                                               {QStringLiteral("photo"), numbered(70)}, {QStringLiteral("图片五"), numbered(75)}});
}

std::unique_ptr<Dataset> openList(const Db &db, const QString &sql)
{
    auto ds = std::make_unique<Dataset>(db);
    ds->setSql(sql);
    if (!ds->open())
        qWarning("%s", qPrintable(ds->lastError().cause));
    return ds;
}

// Which of the numbered pictures a row shows: the five widths minus 60, -1 when empty.
QList<int> shown(const PictureRow &row)
{
    QList<int> out;
    for (const QByteArray &b : row.pictures)
        out << (b.isEmpty() ? -1 : picture::jpegSize(b).value_or(QSize()).width() - 60);
    return out;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds(); // what New, Edit and the line sources know of each kind

        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [this](const QString &, const QString &text) { questions_ << text; return answer_; });
    }
    void cleanupTestCase() { setMessageHooks({}, {}); }
    void init()
    {
        messages_.clear();
        questions_.clear();
        answer_ = true;
    }

    void listOfFolder();
    void exportIntoCatalogue_data() { kvtest::addDbKinds(); }
    void exportIntoCatalogue();
    void cancelKeepsFinishedRows_data() { kvtest::addDbKinds(); }
    void cancelKeepsFinishedRows();
    void exportStopsAtFault_data();
    void exportStopsAtFault();
    void refusalWithoutRights_data();
    void refusalWithoutRights();
    void browserSources_data();
    void browserSources();
    void browserWindows();
    void pictureBySelector_data();
    void pictureBySelector();
    void commands();
    void managerWindow();
    void storeIntoRow();
    void paneShowsPicture_data();
    void paneShowsPicture();

private:
    QStringList messages_, questions_;
    bool answer_ = true;
};

// The scan, the keys, exclusion and undo, ordering and loading with a cancel.
void TestPictures::listOfFolder()
{
    Folder f;
    FindPictureList list;
    QCOMPARE(list.search(f.dir.path()), 4);
    QStringList names, paths;
    for (const FoundPicture &p : list.rows()) {
        names << p.name;
        paths << p.path;
    }
    QCOMPARE(names, (QStringList{QStringLiteral("a"), QStringLiteral("ab12"), QStringLiteral("broken"), QStringLiteral("x9")}));
    QCOMPARE(paths, (QStringList{f.path("a.jpg"), f.path("ab12.front.jpg"), f.path("broken.jpg"), f.path("x9.JPG")}));
    QCOMPARE(proposedKey(QStringLiteral("ab12.front.jpg")), QStringLiteral("AB12"));
    QCOMPARE(proposedKey(QStringLiteral(" x9 .JPG")), QStringLiteral("X9"));

    list.sort(false);
    QCOMPARE(list.at(0).name, QStringLiteral("x9"));
    QVERIFY(!list.canUndo());
    QVERIFY(list.exclude(1));        // broken
    QVERIFY(list.exclude(0));        // x9
    QVERIFY(!list.exclude(5));
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.at(0).name, QStringLiteral("ab12"));
    list.undo();                     // both come back in their places
    QCOMPARE(list.count(), 4);
    QCOMPARE(list.at(1).name, QStringLiteral("broken"));
    list.sort(true);

    // Loading stops after the row at hand when asked; the rows loaded stay loaded.
    QVERIFY(!list.load([](int done, int) { return done < 2; }));
    QVERIFY(list.at(0).loaded && list.at(1).loaded && !list.at(2).loaded);
    QVERIFY(list.at(1).preview.width() <= FindPictureList::kPreviewSize.width());
    QVERIFY(list.load());
    QVERIFY(!list.at(2).loaded);
    QCOMPARE(list.at(2).error, picture::unknownFormatText(f.path("broken.jpg")));
}

void TestPictures::exportIntoCatalogue()
{
    KVTEST_DB(db);
    QString why;
    auto m = kvtest::createModules(db, seedCatalogue, &why, false);
    QVERIFY2(m, qPrintable(why));
    Folder f;
    FindPictureList list;
    list.search(f.dir.path());
    const ExportResult r = exportPictures(db, list.rows(), context());
    QVERIFY(r.refusal.isEmpty());
    QCOMPARE(r.written, (QStringList{QStringLiteral("A"), QStringLiteral("AB12"), QStringLiteral("x9")}));
    QCOMPARE(r.created, (QStringList{QStringLiteral("A"), QStringLiteral("AB12")}));
    QCOMPARE(r.skipped, QStringList{QStringLiteral("broken.jpg：") + picture::unknownFormatText(f.path("broken.jpg"))});
    QVERIFY(skippedText(r).contains(QStringLiteral("broken.jpg")));

    // A new commodity: one key for both rows, the file's full path, the defaults.
    auto a = db.firstRow(QStringLiteral("select * from commodity where bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("a")}});
    QVERIFY(a);
    QCOMPARE(a->value(QStringLiteral("bianhao")).toString(), QStringLiteral("A"));
    QCOMPARE(a->value(QStringLiteral("photofile")).toString(), f.path("a.jpg"));
    const QVariantMap expected{{QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("company_id"), QStringLiteral("C1")},
                               {QStringLiteral("metric"), QStringLiteral("公制")}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(a->value(it.key()).toString(), it.value().toString());
    const QList<QPair<const char *, double>> numbers{{"prcsize", 2}, {"c20", 26}, {"c40", 55}, {"c40hq", 65},
                                                     {"c20wt", 17}, {"c40wt", 20}, {"c40hqwt", 26},
                                                     {"length", 0}, {"width", 0}, {"height", 0}};
    for (const auto &[field, value] : numbers)
        QCOMPARE(a->value(QString::fromUtf8(field)).toDouble(), value);
    QVERIFY(a->value(QStringLiteral("wdate")).toString().startsWith(QStringLiteral("2026-03-01")));
    auto aPhoto = db.firstRow(QStringLiteral("select bianhao, photo, smallphoto from photo where bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("A")}});
    QVERIFY(aPhoto);
    QCOMPARE(aPhoto->value(QStringLiteral("bianhao")).toString(), QStringLiteral("A"));
    QCOMPARE(jpegSizeOf(aPhoto->value(QStringLiteral("photo"))), QSize(240, 160));   // fits the box as it is
    QCOMPARE(jpegSizeOf(aPhoto->value(QStringLiteral("smallphoto"))), QSize(120, 80));

    // ab12.front.jpg is read by its own path: 1200 × 900 fitted into 600 × 400 is 533 × 400
    // (min(0.5, 0.444) = 4/9), its thumbnail 120 × 90.
    auto ab = db.firstRow(QStringLiteral("select c.photofile, p.photo, p.smallphoto from commodity c inner join photo p"
                            " on p.bianhao=c.bianhao where c.bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("AB12")}});
    QVERIFY(ab);
    QCOMPARE(ab->value(QStringLiteral("photofile")).toString(), f.path("ab12.front.jpg"));
    QCOMPARE(jpegSizeOf(ab->value(QStringLiteral("photo"))), QSize(533, 400));
    QCOMPARE(jpegSizeOf(ab->value(QStringLiteral("smallphoto"))), QSize(120, 90));

    // The existing commodity keeps its key and gets both pictures replaced; its picture row
    // takes the commodity's key; nothing else of it changes.
    auto x9 = db.firstRow(QStringLiteral("select bianhao, photofile, salesman, prcsize from commodity where bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("X9")}});
    QVERIFY(x9);
    QCOMPARE(x9->value(QStringLiteral("bianhao")).toString(), QStringLiteral("x9"));
    QCOMPARE(x9->value(QStringLiteral("photofile")).toString(), f.path("x9.JPG"));
    QCOMPARE(x9->value(QStringLiteral("salesman")).toString(), QStringLiteral("李四"));
    QCOMPARE(x9->value(QStringLiteral("prcsize")).toInt(), 3);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from photo where bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("x9")}}).toInt(), 1);
    auto x9Photo = db.firstRow(QStringLiteral("select bianhao, photo, smallphoto from photo where bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("x9")}});
    QCOMPARE(x9Photo->value(QStringLiteral("bianhao")).toString(), QStringLiteral("x9"));
    QCOMPARE(jpegSizeOf(x9Photo->value(QStringLiteral("photo"))), QSize(300, 200));
    QCOMPARE(jpegSizeOf(x9Photo->value(QStringLiteral("smallphoto"))), QSize(120, 80));

    // The broken file wrote nothing.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from commodity where bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("BROKEN")}}).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from photo where bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("BROKEN")}}).toInt(), 0);
}

void TestPictures::cancelKeepsFinishedRows()
{
    KVTEST_DB(db);
    QString why;
    auto m = kvtest::createModules(db, {}, &why, false);
    QVERIFY2(m, qPrintable(why));
    Folder f;
    FindPictureList list;
    list.search(f.dir.path());
    const ExportResult r = exportPictures(db, list.rows(), context(), [](int done, int) { return done < 2; });
    QVERIFY(r.cancelled);
    QCOMPARE(r.written, (QStringList{QStringLiteral("A"), QStringLiteral("AB12")}));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from commodity")).toInt(), 2);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from photo")).toInt(), 2);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from commodity where bianhao='X9'")).toInt(), 0);
}

// A failure that no later picture could escape (a full disk, the database gone) stops the
// export: the commodities before it stay, the message says how many and where it stopped,
// nothing after it is written.
void TestPictures::exportStopsAtFault_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("sqlite transaction ended") << "sqlite" << int(kvtest::WriteFault::TransactionEnded) << transactionRolledBackText();
    QTest::newRow("postgres disk full") << "postgres" << int(kvtest::WriteFault::DiskFull) << QStringLiteral("数据库服务器的磁盘已满");
    QTest::newRow("postgres session ended") << "postgres" << int(kvtest::WriteFault::TransactionEnded) << connectionLostText();
}

void TestPictures::exportStopsAtFault()
{
    QFETCH(int, fault);
    QFETCH(QString, reason);
    KVTEST_DB(db);
    QString why;
    auto m = kvtest::createModules(db, {}, &why, false);
    QVERIFY2(m, qPrintable(why));
    QVERIFY(kvtest::failWritesOf(db, QStringLiteral("commodity"), QStringLiteral("bianhao"), QStringLiteral("AB12"),
                                 kvtest::WriteFault(fault)));
    Folder f;
    FindPictureList list;
    list.search(f.dir.path());
    const ExportResult r = exportPictures(db, list.rows(), context());
    QCOMPARE(r.written, QStringList{QStringLiteral("A")});
    QCOMPARE(r.stoppedAt, 1);
    QVERIFY2(r.stopMessage.startsWith(QStringLiteral("已导入 1 张图片，从第 2 张（ab12.front.jpg）起未导入：")), qPrintable(r.stopMessage));
    QVERIFY2(r.stopMessage.contains(reason), qPrintable(r.stopMessage));
    QVERIFY(r.skipped.isEmpty()); // broken.jpg and x9.JPG were never tried
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from commodity")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from photo")).toInt(), 1);
}

void TestPictures::refusalWithoutRights_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<bool>("newRight");
    QTest::addColumn<int>("opener"); // -1 none, 0 without modify, 1 with
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no new right") << true << false << -1 << QStringLiteral("您没有新建资料的权限.");
    QTest::newRow("no modify right") << false << true << -1 << QStringLiteral("您没有修改数据的权限。");
    QTest::newRow("editor without modify") << true << true << 0 << QStringLiteral("您没有修改数据的权限。");
    QTest::newRow("editor with modify") << true << true << 1 << QString();
}

void TestPictures::refusalWithoutRights()
{
    QFETCH(bool, modify);
    QFETCH(bool, newRight);
    QFETCH(int, opener);
    QFETCH(QString, refusal);
    Db db = kvtest::sqliteDb();
    DbError err;
    QVERIFY(schema::createDatabase(db, &err, QStringLiteral("pw")));
    ExportContext ctx = context();
    ctx.rights.modify = modify;
    ctx.rights.newRight = newRight;
    if (opener >= 0) {
        ItemRights editor = allRights();
        editor.modify = opener == 1;
        ctx.opener = editor;
    }
    QCOMPARE(managerRefusal(ctx.rights, ctx.opener).value_or(QString()), refusal);
    Folder f;
    FindPictureList list;
    list.search(f.dir.path());
    const ExportResult r = exportPictures(db, list.rows(), ctx);
    QCOMPARE(r.refusal, refusal);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from commodity")).toInt(), refusal.isEmpty() ? 3 : 0);
}

// Each kind of source: which pictures each row shows, stepping at both ends, a row without
// pictures, and following the list when something else moves it.
void TestPictures::browserSources_data()
{
    QTest::addColumn<int>("kind");   // 0 catalogue, 1 quotation line, 2 sample sheet
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<QList<int>>>("pictures"); // per row: width − 60 of each picture, −1 empty
    const QList<int> none{-1, -1, -1, -1, -1};
    QTest::newRow("catalogue") << 0 << QStringList{QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")}
                               << QList<QList<int>>{{0, 1, 2, 3, 4}, none, {30, -1, -1, -1, -1}};
    // The quoted goods show the picture kept with the quotation's line, not the catalogue's.
    QTest::newRow("quotation lines") << 1 << QStringList{QStringLiteral("K1"), QStringLiteral("K2")}
                                     << QList<QList<int>>{{50, -1, 53, -1, -1}, none};
    QTest::newRow("sample sheets") << 2 << QStringList{QStringLiteral("K3")} << QList<QList<int>>{{70, -1, -1, -1, 75}};
}

void TestPictures::browserSources()
{
    QFETCH(int, kind);
    QFETCH(QStringList, keys);
    QFETCH(QList<QList<int>>, pictures);
    Db db = kvtest::sqliteDb();
    DbError err;
    QVERIFY(schema::createDatabase(db, &err, QStringLiteral("pw")) && seedBrowsing(db));
    std::unique_ptr<Dataset> list;
    PictureSource source;
    if (kind == 0) {
        list = openList(db, QStringLiteral("select bianhao from commodity order by bianhao"));
        source = catalogueSource(list.get(), QStringLiteral("bianhao"));
    } else if (kind == 1) {
        list = openList(db, QStringLiteral("select a.pricelist_id as 报价单号, b.gsitem as 公司货号 from price a inner join pricelst b"
                              " on a.pricelist_id=b.pricelist_id order by b.item"));
        source = quotationLineSource(list.get(), QStringLiteral("公司货号"), QStringLiteral("报价单号"));
    } else {
        list = openList(db, QStringLiteral("select a.bianhao as 编号, b.gsitem as 产品编号 from sample a inner join sampledetails b"
                              " on a.bianhao=b.bianhao"));
        source = sampleSheetSource(list.get(), QStringLiteral("产品编号"), QStringLiteral("编号"));
    }
    PictureBrowser browser;
    browser.setSource(source);
    const int last = int(keys.size()) - 1;
    // At the first row "前翻" keeps the row and shows its pictures again.
    browser.step(-1);
    QCOMPARE(list->recNo(), 0);
    for (int row = 0; row <= last; ++row) {
        QCOMPARE(browser.current().key, keys[row]);
        QCOMPARE(shown(browser.current()), pictures[row]);
        browser.step(+1);
    }
    // Past the last row "后翻" keeps the last row.
    QCOMPARE(list->recNo(), last);
    QCOMPARE(browser.current().key, keys[last]);
    QCOMPARE(shown(browser.current()), pictures[last]);
    // The browser follows the list when something else moves it.
    list->first();
    QCOMPARE(browser.current().key, keys[0]);
    QCOMPARE(shown(browser.current()), pictures[0]);
    QVERIFY(browser.lastError().isEmpty());
}

// The windows: one instance each, the panes, 前翻/后翻, save and copy of a pane.
void TestPictures::browserWindows()
{
    Db db = kvtest::sqliteDb();
    DbError err;
    QVERIFY(schema::createDatabase(db, &err, QStringLiteral("pw")) && seedBrowsing(db));
    auto list = openList(db, QStringLiteral("select bianhao from commodity order by bianhao"));
    QWidget owner;
    TfrmPic1 *w = TfrmPic1::instance(&owner);
    QCOMPARE(TfrmPic1::instance(&owner), w);
    w->GetPicture1(catalogueSource(list.get(), QStringLiteral("bianhao")));
    w->show();
    QCOMPARE(w->keyEdit()->text(), QStringLiteral("K1"));
    QCOMPARE(w->panes().size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(w->panes()[i]->image().width(), 60 + i);
    w->grab().save(QDir::temp().filePath(QStringLiteral("korvalis-TfrmPic1.png")));
    w->nextButton()->click();                       // K2: no pictures, empty panes
    QCOMPARE(w->keyEdit()->text(), QStringLiteral("K2"));
    for (auto *pane : w->panes())
        QVERIFY(pane->isEmpty());
    w->nextButton()->click();
    w->nextButton()->click();                       // stays on K3
    QCOMPARE(w->keyEdit()->text(), QStringLiteral("K3"));
    QCOMPARE(w->panes()[0]->image().width(), 90);
    w->priorButton()->click();
    QCOMPARE(w->keyEdit()->text(), QStringLiteral("K2"));

    // "保存图片一": the JPEG filter, the extension forced, the picture as it is stored.
    w->priorButton()->click();
    QTemporaryDir dir;
    QString offeredFilter;
    picture::setSaveFileDialog([&](QWidget *, const QString &filter, QString *selected) {
        offeredFilter = filter;
        *selected = QStringLiteral("JPEG Image File (*.jpg)");
        return dir.filePath(QStringLiteral("first"));
    });
    w->saveButton()->menu()->actions().at(0)->trigger();
    picture::setSaveFileDialog({});
    QCOMPARE(offeredFilter, QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)"));
    QFile saved(dir.filePath(QStringLiteral("first.jpg")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), w->panes()[0]->pictureData());
    QCOMPARE(w->saveButton()->menu()->actions().at(4)->text(), QStringLiteral("保存图片五"));
    w->copyButton()->menu()->actions().at(2)->trigger();   // "复制图片三"
    QCOMPARE(QGuiApplication::clipboard()->image().width(), 62);

    TfrmPic *one = TfrmPic::instance(&owner);
    one->GetPicture1(catalogueSource(list.get(), QStringLiteral("bianhao")));
    QCOMPARE(one->panes().size(), 1);
    QCOMPARE(one->panes()[0]->image().width(), 60);
    delete w;
    QVERIFY(!TfrmPic1::existing());
}

void TestPictures::pictureBySelector_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<int>("picture");
    QTest::newRow("1") << QStringLiteral("1") << 0;
    QTest::newRow("2") << QStringLiteral("2") << 1;
    QTest::newRow("3") << QStringLiteral("3") << 2;
    QTest::newRow("4") << QStringLiteral("4") << 3;
    QTest::newRow("5") << QStringLiteral("5") << 4;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("6") << QStringLiteral("6") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("text") << QStringLiteral("x") << 0;
}

void TestPictures::pictureBySelector()
{
    QFETCH(QString, selector);
    QFETCH(int, picture);
    Db db = kvtest::sqliteDb();
    DbError err;
    QVERIFY(schema::createDatabase(db, &err, QStringLiteral("pw")) && seedBrowsing(db));
    auto row = openList(db, QStringLiteral("select * from photo where bianhao='K1'"));
    TfrmPicture dlg(*row, selector);
    QCOMPARE(dlg.field(), pictureFields()[picture]);
    QCOMPARE(dlg.pane()->image().width(), 60 + picture);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("图片"));
    if (selector == QStringLiteral("3")) {
        dlg.resize(300, 200);
        dlg.show();
        QVERIFY(dlg.pane()->pictureRect().width() <= 63); // small pictures keep their size
        dlg.grab().save(QDir::temp().filePath(QStringLiteral("korvalis-TfrmPicture.png")));
        dlg.copyPicture();
        QCOMPARE(QGuiApplication::clipboard()->image().width(), 62);
    }
    // A row without that picture: an empty view whose save says so.
    auto k3 = openList(db, QStringLiteral("select * from photo where bianhao='K3'"));
    TfrmPicture empty(*k3, QStringLiteral("2"));
    QVERIFY(empty.pane()->isEmpty());
    empty.savePicture();
    QCOMPARE(messages_.value(0), picture::noPictureText());
}

// The commands of the main window and the page tool bar.
void TestPictures::commands()
{
    Db db = kvtest::sqliteDb();
    QString why;
    auto m = kvtest::createModules(db, seedBrowsing, &why);
    QVERIFY2(m, qPrintable(why));
    installPictures();
    QVERIFY(hasCommand(cmd::PictureManager));
    QWidget owner;
    // The manager checks the catalogue's rights of the signed-in person before it opens: a
    // person without a permit row for "商品资料" is refused.
    dtmdlBusiness = m->business.get();
    session().CurrentPersonId = QStringLiteral("999");
    QVERIFY(runCommand(cmd::PictureManager, {&owner, 0, {}}));
    QCOMPARE(messages_, QStringList{QStringLiteral("您没有修改数据的权限。")});
    dtmdlBusiness = nullptr;
    messages_.clear();
    // A page without a picture source keeps the "not installed" message.
    QVERIFY(runCommand(cmd::PagePicture, {&owner, 5, {}}));
    QCOMPARE(messages_, QStringList{commandMissingText()});
    // The commodity page: the five-picture browser on the page's dataset with thumbnails (the
    // settings show pictures), following its current row.
    dtmdlDocument = m->document.get();
    Dataset *page = m->business->dataset(QStringLiteral("adodtstCommodity1"));
    page->setSql(QStringLiteral("select a.*, b.smallphoto from commodity a left outer join photo b on a.bianhao=b.bianhao order by a.bianhao"));
    QVERIFY(page->open());
    page->moveTo(2);
    QVERIFY(runCommand(cmd::PagePicture, {&owner, 1, {}}));
    TfrmPic1 *w = TfrmPic1::existing();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->keyEdit()->text(), QStringLiteral("K3"));
    page->first();
    QCOMPARE(w->panes()[4]->image().width(), 64);
    // A second command reuses the open browser.
    QVERIFY(runCommand(cmd::PagePicture, {&owner, 1, {}}));
    QCOMPARE(TfrmPic1::existing(), w);
    delete w;
    dtmdlDocument = nullptr;
    QCOMPARE(messages_.size(), 1);
}

// The manager's window: commands enabled as the list fills, exclusion and undo, loading with
// a cancel, the question before the export, the skipped file reported.
void TestPictures::managerWindow()
{
    Db db = kvtest::sqliteDb();
    DbError err;
    QVERIFY(schema::createDatabase(db, &err, QStringLiteral("pw")) && seedCatalogue(db));
    Folder f;
    TfrmFindPicture w(db, context());
    w.show();
    auto button = [&w](const char *name) { return w.findChild<QAbstractButton *>(QString::fromUtf8(name)); };
    QVERIFY(button("Button1")->isEnabled());
    for (const char *name : {"Button2", "Button3", "Button4", "Button5", "ToolButton3"})
        QVERIFY2(!button(name)->isEnabled(), name);
    w.setFolder(f.dir.path());
    button("Button1")->click();
    QCOMPARE(w.statusText(), QStringLiteral("搜索完毕。"));
    QCOMPARE(w.list().count(), 4);
    QVERIFY(button("Button5")->isEnabled() && button("Button2")->isEnabled());
    QVERIFY(!button("Button4")->isEnabled());
    w.setCurrentRow(2);
    button("Button3")->click();                  // exclude broken.jpg
    QCOMPARE(w.list().count(), 3);
    QVERIFY(button("Button4")->isEnabled());
    button("Button4")->click();
    QCOMPARE(w.list().count(), 4);
    w.setCurrentRow(2);
    button("Button3")->click();

    w.setProgressHook([&w](int done, int) { if (done == 1) w.cancelWork(); });
    button("Button5")->click();
    QVERIFY(w.list().at(0).loaded && !w.list().at(1).loaded);
    QCOMPARE(w.statusText(), QStringLiteral("图片加载已取消。"));
    w.setProgressHook({});
    button("Button5")->click();
    QCOMPARE(w.statusText(), QStringLiteral("图片加载完毕。"));
    w.setCurrentRow(1);
    button("ToolButton3")->click();
    QVERIFY(w.fullSizeShown());
    w.hideFullSize();
    w.grab().save(QDir::temp().filePath(QStringLiteral("korvalis-TfrmFindPicture.png")));

    answer_ = false;
    button("Button2")->click();
    QCOMPARE(questions_, QStringList{QStringLiteral("将图片添加到商品库中？")});
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from photo")).toInt(), 1);
    answer_ = true;
    button("Button2")->click();
    QCOMPARE(w.statusText(), QStringLiteral("导出图片完成。"));
    QCOMPARE(w.lastExport().written, (QStringList{QStringLiteral("A"), QStringLiteral("AB12"), QStringLiteral("x9")}));
    QVERIFY(messages_.isEmpty());                // the broken file was excluded
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from photo")).toInt(), 3);
}

// The routines that editors call to put a chosen file into their picture row.
void TestPictures::storeIntoRow()
{
    Db db = kvtest::sqliteDb();
    DbError err;
    QVERIFY(schema::createDatabase(db, &err, QStringLiteral("pw")) && seedBrowsing(db));
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png"));
    const QString text = dir.filePath(QStringLiteral("t.jpg"));
    QVERIFY(kvtest::writeFile(png, kvtest::qtEncoded(kvtest::testPicture(900, 300, true), "png")));
    QVERIFY(kvtest::writeFile(text, "text"));
    auto row = openList(db, QStringLiteral("select * from photo where bianhao='K3'"));
    QString message;
    // 900 × 300 into the 600 × 400 box: min(0.667, 1.333) → 600 × 200; thumbnail 120 × 40.
    QVERIFY(StoreMainPicture(png, *row, QSize(600, 400), &message));
    QCOMPARE(jpegSizeOf(row->value(QStringLiteral("photo"))), QSize(600, 200));
    QCOMPARE(jpegSizeOf(row->value(QStringLiteral("smallphoto"))), QSize(120, 40));
    // 900 × 300 into 100 × 100: min(0.111, 0.333) → 100 × 33.3 → 100 × 33.
    QVERIFY(StoreFittedPicture(png, *row, QStringLiteral("图片三"), QSize(100, 100), &message));
    QCOMPARE(jpegSizeOf(row->value(QStringLiteral("图片三"))), QSize(100, 33));
    QVERIFY(row->post(&err));
    // A file that is no picture: a message naming the cause, and the row keeps its pictures.
    QVERIFY(!StoreMainPicture(text, *row, QSize(600, 400), &message));
    QCOMPARE(message, picture::thumbnailErrorText() + QStringLiteral("\n") + picture::unknownFormatText(text));
    QVERIFY(!StoreFittedPicture(text, *row, QStringLiteral("图片三"), QSize(100, 100), &message));
    QVERIFY(message.startsWith(picture::fitErrorText()));
    QCOMPARE(jpegSizeOf(row->value(QStringLiteral("photo"))), QSize(600, 200));
    QCOMPARE(jpegSizeOf(row->value(QStringLiteral("图片三"))), QSize(100, 33));
}

// A pane shows a picture fitted and centred at whatever size it has, whether it decoded the
// picture for that size or whole; a picture that cannot be read leaves it empty at once.
void TestPictures::paneShowsPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("whole");
    QTest::addColumn<bool>("enlarge");
    QTest::addColumn<QSize>("pane");
    QTest::addColumn<QRect>("shownAt");
    const QByteArray jpeg = kvtest::qtEncoded(kvtest::testPicture(1200, 800), "jpeg");
    // 1200 × 800 in 200 × 150: scaled by 1/6 to 200 × 133, 8 pixels from the top.
    QTest::newRow("jpeg, small pane") << jpeg << QSize(1200, 800) << true << QSize(200, 150) << QRect(0, 8, 200, 133);
    // In 600 × 450: by 1/2 to 600 × 400, 25 from the top.
    QTest::newRow("jpeg, large pane") << jpeg << QSize(1200, 800) << true << QSize(600, 450) << QRect(0, 25, 600, 400);
    QTest::newRow("jpeg, full size") << jpeg << QSize(1200, 800) << false << QSize(1300, 900) << QRect(50, 50, 1200, 800);
    QTest::newRow("small jpeg kept") << kvtest::qtEncoded(kvtest::testPicture(100, 60), "jpeg") << QSize(100, 60) << false
                                     << QSize(200, 150) << QRect(50, 45, 100, 60);
    QTest::newRow("png") << kvtest::qtEncoded(kvtest::testPicture(400, 200), "png") << QSize(400, 200) << true
                         << QSize(200, 150) << QRect(0, 25, 200, 100);
    QTest::newRow("cut-off jpeg") << jpeg.left(jpeg.size() / 2) << QSize() << true << QSize(200, 150) << QRect();
    QTest::newRow("no picture") << QByteArray("not a picture") << QSize() << true << QSize(200, 150) << QRect();
}

void TestPictures::paneShowsPicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, whole);
    QFETCH(bool, enlarge);
    QFETCH(QSize, pane);
    QFETCH(QRect, shownAt);
    for (const bool wholeFirst : {false, true}) {
        picture::PicturePane p;
        p.setEnlarge(enlarge);
        p.resize(pane);
        p.setPicture(bytes);
        QCOMPARE(p.isEmpty(), !whole.isValid());
        QCOMPARE(p.pictureData(), whole.isValid() ? bytes : QByteArray());
        if (wholeFirst)
            QCOMPARE(p.image().size(), whole.isValid() ? whole : QSize(0, 0));
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QCOMPARE(p.pictureRect(), shownAt);
        const QImage shown = p.grab().toImage();
        if (whole.isValid()) {
            // The test picture: red on its left half, blue on its right.
            const QColor left = shown.pixelColor(shownAt.left() + shownAt.width() / 4, shownAt.center().y());
            const QColor right = shown.pixelColor(shownAt.right() - shownAt.width() / 4, shownAt.center().y());
            QVERIFY2(left.red() > 180 && left.blue() < 80, qPrintable(left.name()));
            QVERIFY2(right.blue() > 180 && right.red() < 80, qPrintable(right.name()));
            // Outside the picture the pane's own background.
            if (shownAt.top() > 2)
                QCOMPARE(shown.pixelColor(pane.width() / 2, 1), p.palette().color(QPalette::Base));
        }
        QCOMPARE(p.image().size(), whole.isValid() ? whole : QSize(0, 0));
        QCOMPARE(p.isEmpty(), !whole.isValid());
    }
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
