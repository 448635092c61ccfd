// The verification windows driven through their controls: the blank registration
// (TfrmKongbai), the form editor (TfrmDataEdit) with its state change per page and scope, the
// range deletion (TfrmHxdDelete), and the refund dialog (TfrmTuishui) by hand and from files.
// On SQLite and, when a server is named, on PostgreSQL.
#include "data/database.h"
#include "data/engine/db.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "platform/dbase/dbasefile.h"
#include "shipping/verification/dataedit.h"
#include "shipping/verification/declarationout.h"
#include "shipping/verification/kongbai.h"
#include "shipping/verification/tuishui.h"
#include "support/modaldialog.h"
#include "support/testdb.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using namespace kv::shipping;

namespace {

struct Messages {
    QStringList shown;
    bool answer = true;
    Messages()
    {
        setMessageHooks([this](const QString &, const QString &text) { shown << text; },
                        [this](const QString &, const QString &text) {
                            shown << text;
                            return answer;
                        });
    }
    ~Messages() { setMessageHooks({}, {}); }
};

bool createDb(const Db &db)
{
    DbError err;
    return schema::createDatabase(db, &err, QStringLiteral("test-password"));
}

QString stateOf(const Db &db, const char *number)
{
    return db.scalar(QStringLiteral("SELECT ZT FROM hxdb WHERE HXDBH = :n"), {{QStringLiteral("n"), QString::fromUtf8(number)}}).toString();
}

bool addForm(const Db &db, const char *number, const char *state, const char *salesman = "张三")
{
    return kvtest::insert(db, QStringLiteral("hxdb"),
                          {{QStringLiteral("HXDBH"), QString::fromUtf8(number)}, {QStringLiteral("ZT"), QString::fromUtf8(state)},
                           {QStringLiteral("DEPART"), QStringLiteral("业务一部")}, {QStringLiteral("SALESMAN"), QString::fromUtf8(salesman)}});
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

const verification::Actor kAll{true, QStringLiteral("全部"), QStringLiteral("业务一部"), QStringLiteral("张三")};

void grab(QWidget *w, const char *name)
{
    if (qEnvironmentVariableIsSet("KV_GRAB"))
        w->grab().save(QStringLiteral("/tmp/%1.png").arg(QString::fromLatin1(name)));
}

} // namespace

class TestVerificationWindows : public QObject {
    Q_OBJECT
private slots:
    void registration_data() { kvtest::addDbKinds(); }
    void registration()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        Messages m;
        TfrmKongbai dlg(db, nullptr);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        grab(&dlg, "kongbai");
        QCOMPARE(dlg.dateEdit->date(), QDate::currentDate());
        // End below start: refused, nothing written.
        typeInto(dlg.startEdit, QStringLiteral("QK052"));
        typeInto(dlg.endEdit, QStringLiteral("QK040"));
        QTest::mouseClick(dlg.registerButton, Qt::LeftButton);
        QCOMPARE(m.shown.value(0), QStringLiteral("输入错误，末尾号不能小于起始号!"));
        QVERIFY(dlg.isVisible());
        // Enter moves from the start number to the end number.
        dlg.startEdit->setFocus();
        QTest::keyClick(dlg.startEdit, Qt::Key_Return);
        QVERIFY(dlg.endEdit->hasFocus());
        typeInto(dlg.startEdit, QStringLiteral("QK040"));
        typeInto(dlg.endEdit, QStringLiteral("QK052"));
        QTest::mouseClick(dlg.registerButton, Qt::LeftButton);
        QCOMPARE(m.shown.value(1), QStringLiteral("登记完毕"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM hxdb WHERE ZT = '空白'")).toInt(), 13);
        QVERIFY(!dlg.isVisible());

        // A duplicate in the range: "号码重复!", nothing more written, the dialog stays.
        TfrmKongbai again(db, nullptr);
        again.show();
        typeInto(again.startEdit, QStringLiteral("QK050"));
        typeInto(again.endEdit, QStringLiteral("QK060"));
        QTest::mouseClick(again.registerButton, Qt::LeftButton);
        QVERIFY2(m.shown.value(2).startsWith(QStringLiteral("号码重复!")), qPrintable(m.shown.value(2)));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM hxdb")).toInt(), 13);
        QVERIFY(again.isVisible());
        QVERIFY(again.startEdit->hasFocus() || !QApplication::activeWindow());
    }

    void stateChange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("radio"); // -1: none
        QTest::addColumn<QString>("to");
        for (const char *k : {"sqlite", "postgres"}) {
            QTest::addRow("%s 21", k) << k << 21 << "空白" << -1 << "领用";
            QTest::addRow("%s 22", k) << k << 22 << "领用" << -1 << "交单";
            QTest::addRow("%s 24", k) << k << 24 << "预审" << -1 << "核销";
            QTest::addRow("%s 25 已收汇", k) << k << 25 << "迟交" << 0 << "预审";
            QTest::addRow("%s 26 遗失", k) << k << 26 << "逾期" << 2 << "遗失";
            QTest::addRow("%s 26 none", k) << k << 26 << "逾期" << -1 << "逾期";
            QTest::addRow("%s 28 keeps", k) << k << 28 << "交单" << -1 << "交单";
        }
    }
    void stateChange()
    {
        QFETCH(QString, kind);
        QFETCH(int, page);
        QFETCH(QString, from);
        QFETCH(int, radio);
        QFETCH(QString, to);
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(addForm(db, "QK041", from.toUtf8().constData()));
        Messages m;
        TfrmDataEdit editor(db, page, QStringLiteral("QK041"), kAll, nullptr);
        editor.show();
        if (page == 26 && radio == 2)
            grab(&editor, "dataedit");
        QCOMPARE(editor.windowTitle(), QStringLiteral("核销单处理"));
        QCOMPARE(editor.choices->buttons().first()->isEnabled(), page == 25 || page == 26);
        if (radio >= 0)
            QTest::mouseClick(editor.choices->button(radio), Qt::LeftButton);
        QTest::mouseClick(editor.confirmButton, Qt::LeftButton);
        QCOMPARE(m.shown.value(0), QStringLiteral("此项操作将会改变核销单流转状态，确定改变吗？"));
        QCOMPARE(stateOf(db, "QK041"), to);
        QVERIFY(editor.isVisible());
    }

    void scopeAndDeletion_data() { kvtest::addDbKinds(); }
    void scopeAndDeletion()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(addForm(db, "QK001", "空白", "李四"));
        QVERIFY(addForm(db, "QK002", "核销"));
        QVERIFY(addForm(db, "QK003", "空白"));
        Messages m;
        const verification::Actor own{true, QStringLiteral("本人"), QStringLiteral("业务一部"), QStringLiteral("张三")};
        {
            // Another salesman's form: read-only, every change refused.
            TfrmDataEdit editor(db, 22, QStringLiteral("QK001"), own, nullptr);
            editor.show();
            QCOMPARE(editor.windowTitle(), QStringLiteral("核销单处理(只读)"));
            QTest::mouseClick(editor.confirmButton, Qt::LeftButton);
            QTest::mouseClick(editor.deleteButton, Qt::LeftButton);
            QCOMPARE(m.shown, QStringList({QStringLiteral("您没有修改本单证数据的权限。"), QStringLiteral("您没有修改本单证数据的权限。")}));
            QCOMPARE(stateOf(db, "QK001"), QStringLiteral("空白"));
        }
        m.shown.clear();
        // The range deletion asks with the count per state and deletes only the own forms.
        TfrmDataEdit editor(db, 28, QStringLiteral("QK003"), own, nullptr);
        editor.show();
        kvtest::whenModal<TfrmHxdDelete>([](TfrmHxdDelete *d) {
            typeInto(d->startEdit, QStringLiteral("QK001"));
            typeInto(d->endEdit, QStringLiteral("QK003"));
            QTest::mouseClick(d->deleteButton, Qt::LeftButton);
        });
        QTest::mouseClick(editor.rangeDeleteButton, Qt::LeftButton);
        QVERIFY2(m.shown.value(0).contains(QStringLiteral("空白 1 张，核销 1 张")) && m.shown.value(0).contains(QStringLiteral("另有 1 张")),
                 qPrintable(m.shown.value(0)));
        QCOMPARE(m.shown.value(1), QStringLiteral("已删除所选核销单"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM hxdb")).toInt(), 1);
        QCOMPARE(stateOf(db, "QK001"), QStringLiteral("空白"));
    }

    void refundByHand_data() { kvtest::addDbKinds(); }
    void refundByHand()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(kvtest::insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("INV'1")}, {QStringLiteral("salesman"), QStringLiteral("张三")}}));
        Messages m;
        // No date and no amount yet: today and the expected refund.
        TfrmTuishui dlg(db, QStringLiteral("INV'1"), 321.5, kAll, nullptr);
        dlg.show();
        grab(&dlg, "tuishui");
        QCOMPARE(dlg.dateEdit->date(), QDate::currentDate());
        QCOMPARE(dlg.amountEdit->text(), QStringLiteral("321.50"));
        typeInto(dlg.amountEdit, QStringLiteral("300"));
        QTest::mouseClick(dlg.clearDateButton, Qt::LeftButton);
        QTest::mouseClick(dlg.okButton, Qt::LeftButton);
        QVERIFY(m.shown.isEmpty());
        QCOMPARE(db.scalar(QStringLiteral("SELECT taxamt FROM document")).toDouble(), 300.0);
        QVERIFY(db.scalar(QStringLiteral("SELECT taxdate FROM document")).isNull());
    }

    void refundFromFiles_data() { kvtest::addDbKinds(); }
    void refundFromFiles()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(kvtest::insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("INV-A")}, {QStringLiteral("salesman"), QStringLiteral("张三")}}));
        QTemporaryDir dir;
        {
            dbase::TableWriter lines(dir.filePath(QStringLiteral("sb_tssb.dbf")), {dbase::text("LDLP_NO", 20), dbase::text("INV_NO", 20)});
            dbase::TableWriter refunds(dir.filePath(QStringLiteral("sb_tsjh.dbf")), {dbase::text("LDLP_NO", 20), dbase::real("TS_AMT")});
            QString err;
            QVERIFY(lines.open(&err) && refunds.open(&err));
            QVERIFY(lines.append({"D1", "INV-A"}, {}, &err) && refunds.append({"D1", 88.0}, {}, &err));
            QVERIFY(dbase::commitAll({&lines, &refunds}, &err));
        }
        Messages m;
        TfrmTuishui::setFolderChooser([&dir](QWidget *, const QString &caption) {
            return caption == QStringLiteral("请选择退税资料存放的目录") ? dir.path() : QString();
        });
        TfrmTuishui dlg(db, QStringLiteral("INV-A"), 0, kAll, nullptr);
        dlg.show();
        QTest::mouseClick(dlg.importButton, Qt::LeftButton);
        TfrmTuishui::setFolderChooser({});
        QVERIFY2(m.shown.value(0).startsWith(QStringLiteral("退税资料导入完成")), qPrintable(m.shown.join('|')));
        QCOMPARE(db.scalar(QStringLiteral("SELECT taxamt FROM document")).toDouble(), 88.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT taxdate FROM document")).toDate(), QDate::currentDate());
    }

    void declarationFile_data() { kvtest::addDbKinds(); }
    void declarationFile()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        kvtest::tempHome();
        QVERIFY(db.exec(QStringLiteral("UPDATE yuqi SET gsdm = '3301A'")));
        QVERIFY(kvtest::insert(db, QStringLiteral("hxdb"), {{QStringLiteral("HXDBH"), QStringLiteral("QK001")}, {QStringLiteral("ZT"), QStringLiteral("预审")},
                                                         {QStringLiteral("YSRQ"), QDate::currentDate()}}));
        QTemporaryDir disk;
        Messages m;
        TfrmOut::setFolderChooser([&disk](QWidget *, const QString &, const QString &) { return disk.path(); });
        TfrmOut dlg(db, nullptr);
        dlg.show();
        grab(&dlg, "out");
        QTest::mouseClick(dlg.listButton, Qt::LeftButton); // touches no file
        QVERIFY(!QFile::exists(QDir(disk.path()).filePath(QStringLiteral("3301Ah.dbf"))));
        QTest::mouseClick(dlg.writeButton, Qt::LeftButton);
        TfrmOut::setFolderChooser({});
        QVERIFY2(m.shown.value(1).startsWith(QStringLiteral("文件已写入")), qPrintable(m.shown.join('|')));
        dbase::TableReader r;
        QString error;
        QVERIFY2(r.open(QDir(disk.path()).filePath(QStringLiteral("3301Ah.dbf")), &error), qPrintable(error));
        QCOMPARE(r.recordCount(), 1);
    }
};

QTEST_MAIN(TestVerificationWindows)
#include "test_verificationwindows.moc"
