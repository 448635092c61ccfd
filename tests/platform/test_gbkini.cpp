// INI files in GBK (kv::ini) and excel.ini, the sizes of product pictures: files written here
// in GBK through Qt's own encoder, read back through ours; missing files, sections and keys,
// values that are no integers, the defaults file, and text that GBK cannot hold.
#include "platform/excel/excelini.h"
#include "platform/ini/gbkini.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;

// Checks the GBK INI reader and writer and the picture sizes read through them. Each test works on
// files in one temporary folder: some are written by Qt's encoder and read by the project's code,
// others are written by the project's code and checked as raw bytes or read back. The size tests
// go through excel::pictureBox, which replaces a missing or unusable width by 230 and height by
// 100. Qt Test runs initTestCase first and skips the rest if the folder could not be made.
class TestGbkIni : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void writesGbk();
    void pictureBox_data();
    void pictureBox();
    void setValueKeepsTheRest();
    void refusesTextGbkCannotHold();
    void defaultsFile();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    // A file written by Qt's GBK encoder, as Chinese Windows writes INI files.
    bool writeGbk(const QString &name, const QString &text)
    {
        // isValid() is false where this Qt build has no GBK converter, so the calling test fails
        // here rather than on wrong bytes. Empty text also counts as failure, since zero bytes are
        // written. The file is closed when f leaves scope, before a test reads it.
        QStringEncoder gbk("GBK");
        QFile f(path(name));
        return gbk.isValid() && f.open(QIODevice::WriteOnly) && f.write(gbk.encode(text)) > 0;
    }
    // Shared by all tests, so each one uses file names of its own.
    QTemporaryDir dir_;
};

void TestGbkIni::writesGbk()
{
    ini::GbkIni file;
    file.setValue(QStringLiteral("报价单1"), QStringLiteral("产品图片宽"), QStringLiteral("300"));
    QString error;
    QVERIFY2(file.save(path("w.ini"), &error), qPrintable(error));
    QFile f(path("w.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The literal below is split before the 1 because a hex escape takes in every hex digit that
    // follows it.
    const QByteArray bytes = f.readAll();
    // 报 B1A8, 价 BCDB, 单 B5A5 in GBK; the file is not UTF-8.
    QVERIFY(bytes.startsWith(QByteArray("[\xB1\xA8\xBC\xDB\xB5\xA5" "1]")));
    QVERIFY(!bytes.contains(QStringLiteral("报").toUtf8()));
    ini::GbkIni back;
    QVERIFY(back.load(path("w.ini")));
    QCOMPARE(back.intValue(QStringLiteral("报价单1"), QStringLiteral("产品图片宽")), std::optional<int>(300));
}

void TestGbkIni::pictureBox_data()
{
    // Holds the INI text itself, not a file name.
    QTest::addColumn<QString>("file");    // "" for no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QSize>("box");
    const QString ini = QStringLiteral("; 产品图片大小\r\n[报价单2]\r\n产品图片宽=80\r\n产品图片高=50\r\n\r\n"
                                       "[报价单3]\r\n产品图片宽 = 300 \r\n产品图片高=两百\r\n"
                                       "[客户报价单.xlsx]\r\n产品图片宽=120\r\n产品图片高=90\r\n"
                                       "[双列报价单]\r\n产品图片宽=0\r\n产品图片高=-5\r\n"
                                       "[产品目录1]\r\n产品图片高=70\r\n");
    QTest::newRow("section") << ini << "报价单2" << QSize(80, 50);
    QTest::newRow("picked template by its file name") << ini << "客户报价单.xlsx" << QSize(120, 90);
    QTest::newRow("file name in other letter case") << ini << "客户报价单.XLSX" << QSize(120, 90);
    // Width and height fall back separately: 300 is read despite the spaces around it, while 两百
    // gives the default 100.
    QTest::newRow("value no integer") << ini << "报价单3" << QSize(300, 100);
    // 0 and -5 are integers, yet a size must be above zero, so both defaults apply.
    QTest::newRow("values not positive") << ini << "双列报价单" << QSize(230, 100);
    QTest::newRow("key missing") << ini << "产品目录1" << QSize(230, 70);
    QTest::newRow("section missing") << ini << "报价单1" << QSize(230, 100);
    QTest::newRow("no file") << QString() << "报价单2" << QSize(230, 100);
}

void TestGbkIni::pictureBox()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QSize, box);
    // Rows with text overwrite the same excel.ini; none.ini must never be created, or the last row
    // would test nothing.
    const QString name = file.isEmpty() ? QStringLiteral("none.ini") : QStringLiteral("excel.ini");
    if (!file.isEmpty())
        QVERIFY(writeGbk(name, file));
    QCOMPARE(excel::pictureBox(path(name), section), box);
}

void TestGbkIni::setValueKeepsTheRest()
{
    QVERIFY(writeGbk("keep.ini", QStringLiteral("; 说明\r\n[报价单1]\r\n产品图片宽=230\r\n其他=保留\r\n\r\n[报价单2]\r\n产品图片宽=80\r\n")));
    ini::GbkIni file;
    QVERIFY(file.load(path("keep.ini")));
    // A new key goes after the section's last key, before the blank line that separates the
    // sections.
    file.setValue(QStringLiteral("报价单1"), QStringLiteral("产品图片高"), QStringLiteral("120"));
    // An existing key is changed in place, 80 to 90.
    file.setValue(QStringLiteral("报价单2"), QStringLiteral("产品图片宽"), QStringLiteral("90"));
    // An unknown section is appended at the end, after a blank line.
    file.setValue(QStringLiteral("新模版.xlsx"), QStringLiteral("产品图片宽"), QStringLiteral("50"));
    QCOMPARE(file.text(), QStringLiteral("; 说明\r\n[报价单1]\r\n产品图片宽=230\r\n其他=保留\r\n产品图片高=120\r\n\r\n"
                                         "[报价单2]\r\n产品图片宽=90\r\n\r\n[新模版.xlsx]\r\n产品图片宽=50"));
    QCOMPARE(file.sections(), (QStringList{"报价单1", "报价单2", "新模版.xlsx"}));
}

void TestGbkIni::refusesTextGbkCannotHold()
{
    QVERIFY(writeGbk("old.ini", QStringLiteral("[报价单1]\r\n产品图片宽=230\r\n")));
    QString error;
    QVERIFY(!ini::writeGbkText(path("old.ini"), QStringLiteral("[报价单1]\r\n产品图片宽=300 😀\r\n"), &error));
    QVERIFY2(error.contains(QStringLiteral("😀")), qPrintable(error));
    QCOMPARE(excel::pictureBox(path("old.ini"), QStringLiteral("报价单1")).width(), 230);
}

void TestGbkIni::defaultsFile()
{
    // The ExcelTemplate folder does not exist yet, so ensureExcelIni has to create it; the later
    // writeGbk into it relies on that, as QFile creates no folders.
    const QString file = dir_.filePath(QStringLiteral("ExcelTemplate/excel.ini"));
    QString error;
    QVERIFY2(excel::ensureExcelIni(file, &error), qPrintable(error));
    // The sections the quotation reads, with the sizes of its layouts.
    QCOMPARE(excel::pictureBox(file, QStringLiteral("报价单1")), QSize(230, 100));
    QCOMPARE(excel::pictureBox(file, QStringLiteral("报价单2")), QSize(80, 50));
    QCOMPARE(excel::pictureBox(file, QStringLiteral("报价单3")), QSize(300, 200));
    ini::GbkIni written;
    QVERIFY(written.load(file));
    for (const char *s : {"报价单1", "报价单2", "报价单3", "双列报价单", "询价单1", "出口合同1", "订单细节", "形式发票2", "购货合同4", "产品目录2"})
        QVERIFY2(written.sections().contains(QString::fromUtf8(s)), s);
    // An existing file is the user's.
    QVERIFY(writeGbk("ExcelTemplate/excel.ini", QStringLiteral("[报价单2]\r\n产品图片宽=99\r\n")));
    QVERIFY(excel::ensureExcelIni(file, &error));
    // Height 100 is the fallback: the default file's 50 for this section was not merged into the
    // existing file.
    QCOMPARE(excel::pictureBox(file, QStringLiteral("报价单2")), QSize(99, 100));
}

QTEST_MAIN(TestGbkIni)
#include "test_gbkini.moc"
