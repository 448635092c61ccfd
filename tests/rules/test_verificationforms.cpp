// Verification forms (hxdb): number ranges, the registration of blank forms against the whole
// table, the state each page's "确定" gives, who may change a form, and the range deletion
// within the person's scope. Database cases run on SQLite and, when a server is named, on
// PostgreSQL.
#include "data/engine/db.h"
#include "data/database.h"
#include "data/verificationforms.h"
#include "support/testdb.h"

#include <QTest>

using namespace kv;
using namespace kv::verification;

namespace {

// Builds the full schema and then sets the company code that registerBlankForms is expected to
// copy into DWDM. The final result tells whether the UPDATE ran, not how many rows it changed.
bool createDb(const Db &db)
{
    DbError err;
    if (!schema::createDatabase(db, &err, QStringLiteral("test-password"))) {
        qWarning() << err.message << err.cause;
        return false;
    }
    return db.exec(QStringLiteral("UPDATE yuqi SET gsdm = :g"), {{QStringLiteral("g"), QStringLiteral("3301A")}}).has_value();
}

// "number|state" of every form, in number order (upper case).
QString formsText(const Db &db)
{
    QStringList out;
    auto q = db.exec(QStringLiteral("SELECT HXDBH, ZT FROM hxdb"));
    while (q && q->next())
        out << q->value(0).toString().toUpper() + QLatin1Char('|') + q->value(1).toString();
    out.sort(); // in code-point order, whatever the server's collation
    return out.join(QLatin1Char(' '));
}

// The defaults put a form in the department and name of 张三, the person used in the scope tests; a
// test passes other values for a form that is to lie outside that scope.
bool addForm(const Db &db, const char *number, const char *state, const char *depart = "业务一部", const char *salesman = "张三")
{
    return kvtest::insert(db, QStringLiteral("hxdb"),
                          {{QStringLiteral("HXDBH"), QString::fromUtf8(number)}, {QStringLiteral("ZT"), QString::fromUtf8(state)},
                           {QStringLiteral("DEPART"), QString::fromUtf8(depart)}, {QStringLiteral("SALESMAN"), QString::fromUtf8(salesman)}});
}

} // namespace

// Slots whose _data calls addDbKinds run once per database kind and build their schema from
// scratch each time. The others check plain functions and need no database.
class TestVerificationForms : public QObject {
    Q_OBJECT
private slots:
    void parseRange_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("first");   // "" when refused
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        // Both ends are included: 52 - 40 + 1 = 13.
        QTest::newRow("QK040-QK052") << "QK040" << "QK052" << "QK040" << "QK052" << 13 << "";
        QTest::newRow("blanks around") << " QK040 " << "QK052  " << "QK040" << "QK052" << 13 << "";
        // The end number gives only its serial: AB100 to ZZ105 is AB100 … AB105.
        QTest::newRow("prefix of the end ignored") << "AB100" << "ZZ105" << "AB100" << "AB105" << 6 << "";
        // The leading zeros must survive the way through a number: serial 7 is written as HX007
        // again.
        QTest::newRow("single") << "HX007" << "HX007" << "HX007" << "HX007" << 1 << "";
        QTest::newRow("end below start") << "HX010" << "HX009" << "" << "" << 0 << "末尾号不能小于起始号";
        QTest::newRow("serial no digits") << "QK04X" << "QK052" << "" << "" << 0 << "输入错误";
        // QK05 is refused although it ends in digits. This fits a serial made of the last three
        // characters, here K05.
        QTest::newRow("end serial no digits") << "QK040" << "QK05" << "" << "" << 0 << "输入错误";
        QTest::newRow("too short") << "12" << "QK052" << "" << "" << 0 << "输入错误";
    }
    void parseRange()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, count);
        QFETCH(QString, error);
        QString why;
        // The slot has the same name as the function and would hide it, hence the qualified call.
        const auto r = kv::verification::parseRange(start, end, &why);
        QCOMPARE(r.has_value(), error.isEmpty());
        if (r) {
            QCOMPARE(r->number(r->first), first);
            QCOMPARE(r->number(r->last), last);
            QCOMPARE(r->count(), count);
        } else {
            // The message may hold more than the expected words, so it is searched and not
            // compared whole.
            QVERIFY2(why.contains(error), qPrintable(why));
        }
    }

    void registration_data() { kvtest::addDbKinds(); }
    void registration()
    {
        // Declares db for the database kind of the current row.
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QString why;
        DbError err;
        Registered result;
        const QDate day(2026, 12, 1);
        // QK040 to QK052: 13 forms with the blank defaults and the company code.
        QVERIFY2(registerBlankForms(db, *kv::verification::parseRange(QStringLiteral("QK040"), QStringLiteral("QK052"), &why), day, &result, &err),
                 qPrintable(err.message + err.cause));
        QCOMPARE(result.written, 13);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM hxdb WHERE ZT = '空白'")).toInt(), 13);
        // Looks at one form from the middle of the range, so the defaults are shown to reach more
        // than its ends.
        auto q = db.exec(QStringLiteral("SELECT DWDM, BGDBH, HBXH, MYFSDM, SHFSDM, SHCS, GJDM, CJZJ, JHE, KBLDRQ FROM hxdb WHERE HXDBH = 'QK046'"));
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("3301A"));
        QCOMPARE(q->value(1).toString(), QStringLiteral("999999999"));
        QCOMPARE(q->value(2).toString(), QStringLiteral("840"));
        // Codes are compared as text because a leading zero, as in this one, would be lost in a
        // number.
        QCOMPARE(q->value(3).toString(), QStringLiteral("0110"));
        QCOMPARE(q->value(4).toString(), QStringLiteral("1"));
        QCOMPARE(q->value(5).toInt(), 1);
        QCOMPARE(q->value(6).toString(), QStringLiteral("840"));
        QCOMPARE(q->value(7).toDouble(), 0.0);
        QCOMPARE(q->value(8).toDouble(), 0.0);
        QCOMPARE(q->value(9).toDate(), day);

        // A number of the range that exists in another state (verified, stored in lower
        // case) stops the whole range before anything is written.
        QVERIFY(addForm(db, "qk105", "核销"));
        const QString before = formsText(db);
        QVERIFY(!registerBlankForms(db, *kv::verification::parseRange(QStringLiteral("QK100"), QStringLiteral("QK110"), &why), day, &result, &err));
        QCOMPARE(result.duplicate.toUpper(), QStringLiteral("QK105"));
        // The same result object still held 13 from the first call, so a refused registration has
        // to reset it.
        QCOMPARE(result.written, 0);
        // Compares the whole table with the earlier snapshot, which also catches a change to a
        // form outside the range.
        QCOMPARE(formsText(db), before);
        // A longer number that sorts inside the range ("QK2050") is no duplicate.
        QVERIFY(addForm(db, "QK2050", "空白"));
        QVERIFY(registerBlankForms(db, *kv::verification::parseRange(QStringLiteral("QK200"), QStringLiteral("QK210"), &why), day, &result, &err));
        QCOMPARE(result.written, 11);
    }

    void stateAfterConfirm_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("state"); // "" when the state stays
        // On pages 21 to 24 the page alone decides the state; on 25 and 26 the choice does. Pages
        // 27 and 28 leave the state as it is, whatever is chosen.
        QTest::newRow("21 issued") << 21 << "" << "领用";
        QTest::newRow("22 handed in") << 22 << "" << "交单";
        QTest::newRow("23 pre-audited") << 23 << "" << "预审";
        QTest::newRow("24 verified") << 24 << "" << "核销";
        QTest::newRow("24 ignores the choice") << 24 << "遗失" << "核销";
        for (int page : {25, 26}) {
            QTest::addRow("%d 已收汇", page) << page << "已收汇" << "预审";
            QTest::addRow("%d 已交单", page) << page << "已交单" << "交单";
            QTest::addRow("%d 遗失", page) << page << "遗失" << "遗失";
            QTest::addRow("%d 退关", page) << page << "退关" << "退关";
            // Without a choice these pages have no state to give, and the form keeps the one it
            // has.
            QTest::addRow("%d no choice", page) << page << "" << "";
        }
        QTest::newRow("27 keeps") << 27 << "" << "";
        QTest::newRow("28 keeps") << 28 << "已收汇" << "";
    }
    void stateAfterConfirm()
    {
        QFETCH(int, page);
        QFETCH(QString, choice);
        QFETCH(QString, state);
        // "No new state" arrives as an empty optional and is compared as an empty text, the same
        // notation as in the rows.
        QCOMPARE(kv::verification::stateAfterConfirm(page, choice).value_or(QString()), state);
    }

    void changeRefusal_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<QString>("refusal"); // "" when allowed
        // The person: 张三 of 业务一部.
        QTest::newRow("no modify right") << false << "全部" << "业务一部" << "张三" << "您没有修改数据的权限。";
        QTest::newRow("all") << true << "全部" << "业务二部" << "李四" << "";
        QTest::newRow("department, own") << true << "本部门" << "业务一部" << "李四" << "";
        // The department scope looks at the department alone, so the person's own name on the form
        // doesn't help. The own scope two rows on is the reverse: the name decides and the
        // department is ignored.
        QTest::newRow("department, other") << true << "本部门" << "业务二部" << "张三" << "您没有修改本单数据的权限。";
        QTest::newRow("own, own") << true << "本人" << "业务二部" << "张三" << "";
        QTest::newRow("own, other") << true << "本人" << "业务一部" << "李四" << "您没有修改本单证数据的权限。";
        // A scope that isn't recognised counts as no right, so a missing or misspelt setting
        // refuses the change.
        QTest::newRow("unknown scope") << true << "" << "业务一部" << "张三" << "您没有修改数据的权限。";
    }
    void changeRefusal()
    {
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(QString, refusal);
        // The fields are, in order, the modify right, the scope, the person's department and the
        // person's name.
        const Actor a{modify, scope, QStringLiteral("业务一部"), QStringLiteral("张三")};
        QCOMPARE(kv::verification::changeRefusal(a, depart, salesman).value_or(QString()), refusal);
    }

    void rangeDeletion_data() { kvtest::addDbKinds(); }
    void rangeDeletion()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(addForm(db, "HX001", "空白"));
        QVERIFY(addForm(db, "HX002", "核销"));
        // Stored in lower case, yet it belongs to the range and must be counted and deleted with
        // the rest.
        QVERIFY(addForm(db, "hx003", "空白"));
        QVERIFY(addForm(db, "HX004", "领用", "业务二部", "李四")); // another department
        // HX004 is kept out by the scope, HX0045 by its length although it sorts before HX005, and
        // HX009 by the end of the range. All three must survive the deletion.
        QVERIFY(addForm(db, "HX0045", "空白"));                     // not of the range
        QVERIFY(addForm(db, "HX009", "空白"));                      // beyond its end
        QString why;
        // HX005 itself doesn't exist; gaps in a range are no error.
        const FormRange range = *kv::verification::parseRange(QStringLiteral("HX001"), QStringLiteral("HX005"), &why);
        const Actor department{true, QStringLiteral("本部门"), QStringLiteral("业务一部"), QStringLiteral("张三")};
        DbError err;
        const RangeSurvey s = surveyRange(db, range, department, &err);
        QVERIFY(!err.isSet());
        // HX001 and hx003. The form of the other department appears in outsideScope and not in the
        // counts by state, so the text shown for the range covers just what this person may
        // delete.
        QCOMPARE(s.byState.value(QStringLiteral("空白")), 2);
        QCOMPARE(s.byState.value(QStringLiteral("核销")), 1);
        QCOMPARE(s.outsideScope, 1);
        QCOMPARE(s.text(), QStringLiteral("空白 2 张，核销 1 张"));
        // Without the modify right nothing is deleted.
        QCOMPARE(deleteRange(db, range, Actor{false, QStringLiteral("全部"), {}, {}}, &err).value_or(-1), 0);
        // Verified forms go as well as blank ones; the other department's form stays.
        QCOMPARE(deleteRange(db, range, department, &err).value_or(-1), 3);
        // HX0045 comes before HX004 because each entry is sorted together with its separator, and
        // the digit 5 has a lower code than the bar.
        QCOMPARE(formsText(db), QStringLiteral("HX0045|空白 HX004|领用 HX009|空白"));
    }
};

QTEST_GUILESS_MAIN(TestVerificationForms)
#include "test_verificationforms.moc"
