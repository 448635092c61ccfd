// Attached files of follow-up rows: the type a file is stored as, how a stored type opens, the
// file written into its row at once, and an edited copy stored back only when it changed.
#include "data/attachments.h"
#include "data/engine/dataset.h"
#include "platform/picture/picture.h"
#include "support/modules.h"
#include "support/picturefiles.h"
#include "support/testdb.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kv;

namespace {

// Runs one statement and returns the first column of its first row. A failed statement and an
// empty result both give an invalid QVariant, which toInt() turns into 0 and toString() into empty
// text. The tests keep at most one row in priceatch, so their queries need neither a condition nor
// an order.
QVariant scalar(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    auto q = db.exec(sql, p, &err);
    return q && q->next() ? q->value(0) : QVariant();
}

// Adds no rows when the modules are created, so the counts of 0 and 1 that the tests expect in
// priceatch come from their own writes alone.
bool noFixture(const Db &) { return true; }

// The follow-up rows of quotation Q1 as an editor holds them (changes pending until a save).
std::unique_ptr<Dataset> notesOf(const Db &db)
{
    auto rows = std::make_unique<Dataset>(db, QStringLiteral("notes"));
    rows->setBatch(true);
    // The order by id puts a stored row ahead of a newly appended one; attachKeepsOthersPending
    // relies on this when it calls first().
    rows->setSql(QStringLiteral("select * from priceatch where pricelist_id=:key order by id"));
    rows->setParam(QStringLiteral("key"), QStringLiteral("Q1"));
    rows->open();
    return rows;
}

// Leaves the new row current and unposted, with filename, filetype and context still null.
// attach() hands it to attachFile in that state, while attachKeepsOthersPending posts it first.
void newNote(Dataset &rows, const QString &subject)
{
    rows.append();
    rows.setValue(QStringLiteral("pricelist_id"), QStringLiteral("Q1"));
    rows.setValue(QStringLiteral("category"), QStringLiteral("报价"));
    rows.setValue(QStringLiteral("subject"), subject);
}

} // namespace

// Checks the attachment functions at two levels. use() and openedAs() need no database: they map a
// type, or a type and its bytes, to a result. The other tests run against each database kind, open
// the rows through notesOf() and compare three things after a call: the return value, the row held
// in memory, and the row that scalar() reads from the table. Conflicts are provoked by a second
// connection that updates the row after the dataset has read it.
class TestAttachments : public QObject {
    Q_OBJECT
private slots:
    void use_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("use");
        // The enum values travel through the test table as int, and use() casts the result of
        // attachmentUse() the same way before comparing.
        const int desktop = int(AttachmentUse::Desktop), editable = int(AttachmentUse::Editable), refused = int(AttachmentUse::Refused);
        QTest::newRow("jpg") << "jpg" << desktop;
        QTest::newRow("JPG of an older row") << "JPG" << desktop;
        QTest::newRow("tif") << "tif" << desktop;
        QTest::newRow("eml") << "eml" << desktop;
        QTest::newRow("msg") << "MSG" << desktop;
        QTest::newRow("png") << "png" << desktop;
        QTest::newRow("doc") << "doc" << editable;
        QTest::newRow("docx") << "DOCX" << editable;
        QTest::newRow("rtf") << "rtf" << editable;
        QTest::newRow("xlsx") << "Xlsx" << editable;
        QTest::newRow("exe") << "exe" << refused;
        // An empty type is refused just like a known bad one, so a row without a file type does
        // not fall through to the desktop.
        QTest::newRow("none") << "" << refused;
    }
    void use()
    {
        QFETCH(QString, type);
        QFETCH(int, use);
        QCOMPARE(int(attachmentUse(type)), use);
    }

    void openedAs()
    {
        // The same picture is encoded twice, so only the encoding can explain why one "tif" opens
        // as jpg and the other stays tif.
        const QByteArray jpeg = picture::encodeJpeg(kvtest::testPicture(8, 6));
        const QByteArray tiff = kvtest::qtEncoded(kvtest::testPicture(8, 6), "tiff");
        QCOMPARE(openedType(QStringLiteral("tif"), jpeg), QStringLiteral("jpg")); // an older row: JPEG typed "tif"
        QCOMPARE(openedType(QStringLiteral("TIF"), jpeg), QStringLiteral("jpg"));
        QCOMPARE(openedType(QStringLiteral("tif"), tiff), QStringLiteral("tif"));
        // The bytes overrule the type for "tif" but not here: JPEG content typed "DOC" stays a
        // document, and only the case changes.
        QCOMPARE(openedType(QStringLiteral("DOC"), jpeg), QStringLiteral("doc"));
    }

    // One table: the file chosen → the type and bytes in the row, or the message and no write.
    void attach_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");     // "" = refused
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asJpeg");      // the stored bytes are a JPEG made from the file
        // Nine files for two databases give 18 tests; the database name in the tag keeps their
        // tags distinct.
        const QStringList kinds{QStringLiteral("sqlite"), QStringLiteral("postgres")};
        for (const QString &k : kinds) {
            auto row = [&](const char *tag, const char *name, const char *type, const char *message, bool jpeg) {
                QTest::newRow(qPrintable(k + QStringLiteral(", ") + QString::fromUtf8(tag)))
                    << k << QString::fromUtf8(name) << QString::fromUtf8(type) << QString::fromUtf8(message) << jpeg;
            };
            row(".doc", "offer.doc", "doc", "", false);
            row(".DOCX stays docx", "Offer.DOCX", "docx", "", false);
            row(".jpeg as jpg", "photo.jpeg", "jpg", "", false);
            row(".JPG", "PHOTO.JPG", "jpg", "", false);
            row(".jpe as jpg", "old.jpe", "jpg", "", false);
            // The one row where both type and bytes change on the way in: a TIFF file is stored as
            // a JPEG with type jpg.
            row(".tif as JPEG", "scan.tif", "jpg", "", true);
            row(".eml", "mail.eml", "eml", "", false);
            row("no extension", "README", "", "文件“README”没有扩展名，不能附加。", false);
            row(".exe", "setup.exe", "", "不能附加“exe”类型的文件。", false);
        }
    }
    void attach()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, message);
        QFETCH(bool, asJpeg);
        KVTEST_DB(db);
        QString why;
        auto modules = kvtest::createModules(db, noFixture, &why, false);
        QVERIFY2(modules, qPrintable(why));
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Only the TIFF has to be a real picture, because it gets converted. The others hold plain
        // text such as "bytes of photo.jpeg", so their type can only come from the name and their
        // bytes must arrive unaltered.
        const QByteArray content = asJpeg ? kvtest::qtEncoded(kvtest::testPicture(40, 30), "tiff") : QByteArray("bytes of ") + name.toUtf8();
        QVERIFY(kvtest::writeFile(path, content));

        auto rows = notesOf(db);
        newNote(*rows, QStringLiteral("first"));
        QString said;
        const bool ok = attachFile(*rows, path, &said);
        QCOMPARE(said, message);
        // The expected result follows from the message: an empty one means success, any text means
        // refusal.
        QCOMPARE(ok, message.isEmpty());
        if (!ok) {
            // The count of 0 shows that a refusal does not write the pending note either, not just
            // that it leaves out the file.
            QCOMPARE(scalar(db, QStringLiteral("select count(*) from priceatch")).toInt(), 0);
            QVERIFY(rows->isNull(QStringLiteral("filename")));
            return;
        }
        // Written at once, before any save of the record.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from priceatch")).toInt(), 1);
        QCOMPARE(scalar(db, QStringLiteral("select filetype from priceatch")).toString(), type);
        // The full path is kept with its original case, although the type beside it is lower case:
        // PHOTO.JPG gives jpg.
        QCOMPARE(scalar(db, QStringLiteral("select filename from priceatch")).toString(), path);
        // The subject was only pending until now, so finding it here shows that the whole new row
        // was inserted, not the file columns alone.
        QCOMPARE(scalar(db, QStringLiteral("select subject from priceatch")).toString(), QStringLiteral("first"));
        const QByteArray stored = scalar(db, QStringLiteral("select context from priceatch")).toByteArray();
        if (asJpeg) {
            QVERIFY(picture::isJpeg(stored));
            // Converted bytes cannot be compared with the source, so the format and the 40 by 30
            // size stand in for them. If no size can be read, the invalid QSize() makes the
            // comparison fail.
            QCOMPARE(picture::jpegSize(stored).value_or(QSize()), QSize(40, 30));
        } else {
            QCOMPARE(stored, content);
        }
        QVERIFY(!rows->hasPendingChanges());
    }

    // A pending note beside the one attached stays pending; a failed write puts the row back.
    void attachKeepsOthersPending_data() { kvtest::addDbKinds(); }
    void attachKeepsOthersPending()
    {
        KVTEST_DB(db);
        QString why;
        auto modules = kvtest::createModules(db, noFixture, &why, false);
        QVERIFY2(modules, qPrintable(why));
        QTemporaryDir dir;
        QVERIFY(kvtest::writeFile(dir.filePath(QStringLiteral("a.pdf")), "%PDF-1.4"));
        QVERIFY(kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), QStringLiteral("Q1")}, {QStringLiteral("category"), QStringLiteral("报价")},
                                                                {QStringLiteral("subject"), QStringLiteral("stored")}}));
        auto rows = notesOf(db);
        newNote(*rows, QStringLiteral("pending"));
        // Ends the append but keeps the row in memory, since the dataset is in batch mode; the
        // count of 1 below confirms it.
        QVERIFY(rows->post());
        // attachFile works on the current row, so the stored note must be made current again after
        // the append.
        rows->first();
        QString said;
        QVERIFY2(attachFile(*rows, dir.filePath(QStringLiteral("a.pdf")), &said), qPrintable(said));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from priceatch")).toInt(), 1);
        QVERIFY(rows->hasPendingChanges()); // the new note waits for the save

        // Another user changed the stored row meanwhile: the write is refused, nothing is lost.
        Db other = kvtest::secondConnection(db, QStringLiteral("attachOther") + QTest::currentDataTag());
        // The column changed here is not one that holds the file, yet it is enough to make the
        // next write of this row fail.
        QVERIFY(other.exec(QStringLiteral("update priceatch set checkresult='other'"), {}));
        QVERIFY(kvtest::writeFile(dir.filePath(QStringLiteral("b.zip")), "PK"));
        QVERIFY(!attachFile(*rows, dir.filePath(QStringLiteral("b.zip")), &said));
        QVERIFY(!said.isEmpty());
        // The row returns to its state just before the failed call, which is the pdf attached
        // above, not the empty file columns it was first read with.
        QCOMPARE(rows->str(QStringLiteral("filetype")), QStringLiteral("pdf"));
        QCOMPARE(scalar(db, QStringLiteral("select filetype from priceatch")).toString(), QStringLiteral("pdf"));
    }

    // An edited copy: unchanged writes nothing, changed is stored once, a failed write keeps
    // the stored file in the row and in the database.
    void storeBackWhenChanged_data() { kvtest::addDbKinds(); }
    void storeBackWhenChanged()
    {
        KVTEST_DB(db);
        QString why;
        auto modules = kvtest::createModules(db, noFixture, &why, false);
        QVERIFY2(modules, qPrintable(why));
        QVERIFY(kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), QStringLiteral("Q1")}, {QStringLiteral("category"), QStringLiteral("报价")},
                                                                {QStringLiteral("filename"), QStringLiteral("a.rtf")}, {QStringLiteral("filetype"), QStringLiteral("rtf")},
                                                                {QStringLiteral("context"), QByteArray("{\\rtf1 old}")}}));
        auto rows = notesOf(db);
        Db other = kvtest::secondConnection(db, QStringLiteral("storeOther") + QTest::currentDataTag());
        // Another user's change to the row makes any write of ours fail; so an unchanged copy
        // that succeeds has written nothing.
        QVERIFY(other.exec(QStringLiteral("update priceatch set checkresult='seen'"), {}));
        DbError err;
        // Starts as true so that the check after the call proves storeBack() itself sets it to
        // false.
        bool written = true;
        QVERIFY(storeBack(*rows, QByteArray("{\\rtf1 old}"), &err, &written));
        QVERIFY(!written);
        QVERIFY(!storeBack(*rows, QByteArray("{\\rtf1 new}"), &err, &written));
        QVERIFY(!written);
        // The new bytes must not linger in memory after the failure, or the row would show a file
        // that the table does not have.
        QCOMPARE(rows->value(QStringLiteral("context")).toByteArray(), QByteArray("{\\rtf1 old}"));
        QCOMPARE(scalar(db, QStringLiteral("select context from priceatch")).toByteArray(), QByteArray("{\\rtf1 old}"));

        // Reads the other user's change into the row, so the very bytes refused above can now be
        // stored.
        rows->requery();
        QVERIFY2(storeBack(*rows, QByteArray("{\\rtf1 new}"), &err, &written), qPrintable(err.message));
        QVERIFY(written);
        QCOMPARE(scalar(db, QStringLiteral("select context from priceatch")).toByteArray(), QByteArray("{\\rtf1 new}"));
        // Storing the file leaves the other user's value in place.
        QCOMPARE(scalar(db, QStringLiteral("select checkresult from priceatch")).toString(), QStringLiteral("seen"));
        QVERIFY(!rows->hasPendingChanges());
    }
};

// The Q_OBJECT class is declared in this .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestAttachments)
#include "test_attachments.moc"
