// Signing in: the password against its salted hash, the login context,
// the password change, and the login window with its keyboard movement; the first
// password of a new database; Qt's own texts in Chinese.
#include "shellfixture.h"
#include "data/session.h"
#include "forms/dosmove.h"
#include "shell/login.h"
#include "forms/messages.h"
#include "shell/qttranslation.h"
#include "data/rights.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using namespace kv;

// Runs sign-in from both ends: the password and session functions directly against a seeded person
// table, then the login and first-password windows by simulated keys and clicks. The tests that
// need persons seed a database of their own, so a stored password changed in one does not reach
// the next. What they do share is the signed-in session and the message hooks, and both are reset
// after each test. The last tests cover Qt's translated button texts and the keyboard movement on
// a plain dialog.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and after each data row. The hook set in
    // window() refers to a local list that is gone by then, so it has to be dropped. The session
    // outlives a test too: context() leaves 004 signed in, and window() later expects an empty
    // CurrentPersonId after a refused password.
    void cleanup()
    {
        setMessageHooks({}, {});
        clearSignIn();
    }

    // Blanks at the ends are ignored, while case counts: "  秘密 Pw " matches, "秘密 pw" does not.
    void passwords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact") << QStringLiteral("秘密 Pw") << true;
        QTest::newRow("blanks around") << QStringLiteral("  秘密 Pw ") << true;
        QTest::newRow("other case") << QStringLiteral("秘密 pw") << false;
        QTest::newRow("wrong") << QStringLiteral("password") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void passwords()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        QVERIFY(people.persons->locate(QStringLiteral("person_id"), QStringLiteral("002")));
        QCOMPARE(passwordMatches(*people.persons, typed), matches);
        // The plain column is never used: a person whose `password` holds the text is refused.
        QVERIFY(shelltest::exec(db, QStringLiteral("update person set password=:p, pwhash=null where person_id='002'"), {{QStringLiteral("p"), typed}}));
        // The list was read before the update, so it must be queried again to see the null hash,
        // and the person located again before the check.
        QVERIFY(people.persons->requery());
        QVERIFY(people.persons->locate(QStringLiteral("person_id"), QStringLiteral("002")));
        // This holds for all five rows. In the "empty" row the typed text and the plain column are
        // both empty and equal, and the sign-in is still refused because there is no hash.
        QVERIFY(!passwordMatches(*people.persons, typed));
    }

    // Every sign-in writes the whole context; the next person's leaves nothing of the first.
    void context_data() { kvtest::addDbKinds(); }
    // 001 signs in first because its values differ from those of 004: level 0 against 3, and
    // rights such as sp that 004 lacks. Anything the second sign-in failed to overwrite would show
    // up in the comparisons below.
    void context()
    {
        KVTEST_DB(db);
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        people.signIn(QStringLiteral("001"));
        QCOMPARE(session().CurrentUserName, QStringLiteral("admin"));
        QCOMPARE(session().CurrentUserLevel, 0);
        QVERIFY(hasRight(Right::sp));
        QVERIFY(hasRight(Right::cpcjtj));

        people.signIn(QStringLiteral("004"));
        QCOMPARE(session().CurrentUserName, QStringLiteral("王五"));
        QCOMPARE(session().CurrentPersonId, QStringLiteral("004"));
        QCOMPARE(session().CurrentDepartId, QStringLiteral("02"));
        QCOMPARE(session().CurrentDepart, QStringLiteral("业务一部"));
        QCOMPARE(session().CurrentPosition, QStringLiteral("财务"));
        QCOMPARE(session().CurrentUserLevel, 3);
        // The clauses carry only placeholder names and the values travel separately in
        // scopeParams(). Both sides must use the same names: ":scope_depart_id" in the text is
        // filled from the key "scope_depart_id", here "02".
        QCOMPARE(session().ScopeWhereDepart, QStringLiteral(" where depart=:scope_depart"));
        QCOMPARE(session().ScopeWhereSalesman, QStringLiteral(" where salesman=:scope_salesman"));
        QCOMPARE(session().ScopeWhereDepartId, QStringLiteral(" where depart_id=:scope_depart_id"));
        const QVariantMap params = scopeParams();
        QCOMPARE(params.value(QStringLiteral("scope_depart")).toString(), QStringLiteral("业务一部"));
        QCOMPARE(params.value(QStringLiteral("scope_salesman")).toString(), QStringLiteral("王五"));
        QCOMPARE(params.value(QStringLiteral("scope_depart_id")).toString(), QStringLiteral("02"));
        // PersonRights and personRightFields() share one index order. For 004 exactly the flag at
        // the field "mrtj" is set, so a right left over from 001 fails here.
        for (int i = 0; i < RightCount; ++i)
            QCOMPARE(session().PersonRights[size_t(i)], personRightFields()[i] == QStringLiteral("mrtj"));
        // A department name with a quote stays a bound value.
        QVERIFY(shelltest::exec(db, QStringLiteral("update depart set depart=:d where depart_id='02'"), {{QStringLiteral("d"), QStringLiteral("O'Neil部")}}));
        // The sign-in takes the department name from this list, so the list is refreshed before
        // 004 signs in again.
        QVERIFY(people.departs->requery());
        people.signIn(QStringLiteral("004"));
        // The statement names only scope_depart_id, yet the whole map is passed, including the
        // department name with its quote. The query must accept parameters it does not use.
        auto q = db.exec(QStringLiteral("select count(*) from person") + session().ScopeWhereDepartId, scopeParams());
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toInt(), 3);
    }

    // Each refused row breaks one condition. " pw4 " and "新的 " show that outer blanks do not
    // count, "PW4" that case does. An empty password confirmed with blanks is reported as Empty,
    // not as Mismatch.
    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("result");
        QTest::newRow("changed") << QStringLiteral(" pw4 ") << QStringLiteral("新的") << QStringLiteral("新的 ") << int(PasswordChange::Changed);
        QTest::newRow("wrong old") << QStringLiteral("PW4") << QStringLiteral("x") << QStringLiteral("x") << int(PasswordChange::WrongOld);
        QTest::newRow("mismatch") << QStringLiteral("pw4") << QStringLiteral("x") << QStringLiteral("y") << int(PasswordChange::Mismatch);
        QTest::newRow("empty") << QStringLiteral("pw4") << QString() << QStringLiteral("  ") << int(PasswordChange::Empty);
    }
    void changePassword()
    {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirm);
        QFETCH(int, result);
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        // The kv:: prefix is needed: inside the class the plain name finds this test slot, which
        // takes no arguments.
        QCOMPARE(int(kv::changePassword(db, QStringLiteral("004"), oldPw, newPw, confirm)), result);
        shelltest::PersonList people(db);
        QVERIFY(people.persons->locate(QStringLiteral("person_id"), QStringLiteral("004")));
        // One flag drives both checks, since exactly one of the two passwords may match
        // afterwards: the new one after a change, "pw4" after any refusal.
        const bool changed = result == int(PasswordChange::Changed);
        QCOMPARE(passwordMatches(*people.persons, QStringLiteral("新的")), changed);
        QCOMPARE(passwordMatches(*people.persons, QStringLiteral("pw4")), !changed);
        // Nobody else's password moved.
        QVERIFY(people.persons->locate(QStringLiteral("person_id"), QStringLiteral("003")));
        QVERIFY(passwordMatches(*people.persons, QStringLiteral("pw3")));
    }

    void window()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        QStringList shown;
        setMessageHooks([&](const QString &title, const QString &text) { shown << title + QStringLiteral(":") + text; }, {});

        TfrmLogin login;
        login.loadPersons(people.persons.get());
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.activateWindow();
        QCOMPARE(login.personCombo->count(), 4);
        QVERIFY(login.nameEdit->text().isEmpty());
        QVERIFY(login.passwordEdit->toolTip().indexOf(QStringLiteral("password")) < 0);

        // Enter and Down move on, Up moves back; the read-only name box is passed over.
        login.personCombo->setFocus();
        // Focus arrives only once the window system has activated the window, so this waits
        // instead of checking once.
        QTRY_VERIFY(login.personCombo->hasFocus());
        // Down would normally step through the combo box entries. Here it must only move the
        // focus, which the index still being -1 confirms further down. The exit button is disabled
        // while the password box has the focus and enabled again on the way back.
        QTest::keyClick(login.personCombo, Qt::Key_Down);
        QVERIFY(login.passwordEdit->hasFocus());
        QVERIFY(!login.exitButton->isEnabled());
        QTest::keyClick(login.passwordEdit, Qt::Key_Up);
        QVERIFY(login.personCombo->hasFocus());
        QVERIFY(login.exitButton->isEnabled());
        QTest::keyClick(login.personCombo, Qt::Key_Return);
        QVERIFY(login.passwordEdit->hasFocus());
        QCOMPARE(login.personCombo->currentIndex(), -1);

        // Nobody chosen: the first person answers.
        login.passwordEdit->setText(QStringLiteral("pw4"));
        // "pw4" belongs to 004, so checking it against the first person fails. The refusal shows
        // one message, leaves the window open and writes nothing to the session.
        QVERIFY(!login.signIn());
        QCOMPARE(shown, QStringList{QStringLiteral("操作提示:密码错误")});
        QVERIFY(login.exitButton->isEnabled());
        QVERIFY(login.isVisible());
        QVERIFY(session().CurrentPersonId.isEmpty());

        // Index 3 is the fourth person, 004. Return in the password box now signs in instead of
        // moving on, and the message count staying at 1 shows that no second refusal came.
        login.personCombo->setCurrentIndex(3);
        QCOMPARE(login.nameEdit->text(), QStringLiteral("王五"));
        login.passwordEdit->setFocus();
        login.passwordEdit->setText(QStringLiteral("pw4 "));
        QTest::keyClick(login.passwordEdit, Qt::Key_Return);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(session().CurrentPersonId, QStringLiteral("004"));
        QCOMPARE(session().CurrentDepart, QStringLiteral("业务一部"));
        shot(&login, "login");
    }

    // The first password: an empty one or two different entries keep the dialog open with a
    // one-line reason; two equal entries are taken.
    void firstPassword_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("reason"); // "" when taken
        QTest::newRow("empty") << QString() << QString() << QStringLiteral("密码不能为空，请输入系统管理员的密码。");
        QTest::newRow("different") << QStringLiteral("abc") << QStringLiteral("abd") << QStringLiteral("两次输入的密码不一致，请重新输入。");
        QTest::newRow("taken") << QStringLiteral("秘密 1") << QStringLiteral("秘密 1") << QString();
    }
    void firstPassword()
    {
        QFETCH(QString, first);
        QFETCH(QString, again);
        QFETCH(QString, reason);
        TfrmFirstPassword dialog;
        dialog.show();
        dialog.passwordEdit->setText(first);
        dialog.confirmEdit->setText(again);
        dialog.okButton->click();
        // An empty reason marks the row that is accepted. The label needs no separate case there,
        // because a child of a closed dialog is not visible either.
        QCOMPARE(dialog.isVisible(), !reason.isEmpty());
        QCOMPARE(dialog.reasonLabel->isVisible(), !reason.isEmpty());
        if (reason.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.password(), first);
        } else {
            QCOMPARE(dialog.reasonLabel->text(), reason);
            QVERIFY(!dialog.reasonLabel->text().contains(QLatin1Char('\n')));
        }
        // Only the "different" row starts with "abc", so one picture is saved, with the reason
        // showing.
        if (first == QStringLiteral("abc"))
            shot(&dialog, "first-password");
    }

    // The prompt stands clear of the splash window where the screen has room; where it has
    // none, the splash steps aside while the prompt shows.
    void firstPasswordClearOfSplash()
    {
        TfrmFirstPassword dialog;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // A 300 by 120 rectangle in the middle of the screen. With an available area of 1920 by
        // 1080 at the origin the centre is (959, 539), so its top left corner is (809, 479).
        const QRect small(screen.center() - QPoint(150, 60), QSize(300, 120));
        QVERIFY(dialog.placeClearOf(small));
        dialog.show();
        // The frame geometry includes the title bar and borders, which must not cover the splash
        // either.
        QVERIFY(!dialog.frameGeometry().intersects(small));
        QVERIFY(!dialog.placeClearOf(screen));
    }

    // Message boxes say 确定, 取消, 是, 否 once Qt's own translation is loaded.
    void qtTextsInChinese()
    {
        // The translation has to be loaded before the box is built, as the buttons get their texts
        // when they are created.
        QVERIFY2(loadQtTranslation(), "Qt's Chinese translation is not installed (qt6-translations-l10n)");
        QMessageBox box(QMessageBox::Question, QStringLiteral("操作提示"), QStringLiteral("确认退出系统吗？"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        // Yes and No may carry a shortcut letter, so only the first character is compared: "是(&Y)"
        // would become "是(Y)" and then "是".
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).left(1), QStringLiteral("是"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')).left(1), QStringLiteral("否"));
    }


    // The keyboard of dialogs: Enter and Down move on, Up moves back, Enter presses a push
    // button whether or not it is a default button, and moves on from a check box.
    void dialogKeys()
    {
        QDialog d;
        auto *lay = new QVBoxLayout(&d);
        auto *first = new QLineEdit(&d), *second = new QLineEdit(&d);
        auto *tick = new QCheckBox(QStringLiteral("选项"), &d);
        auto *ok = new QPushButton(QStringLiteral("确定"), &d), *disabled = new QPushButton(QStringLiteral("停用"), &d);
        // Push buttons in a dialog are auto-default unless told otherwise, and Return would then
        // press this one without the help of DosMove.
        ok->setAutoDefault(false);
        disabled->setEnabled(false);
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(second), static_cast<QWidget *>(tick),
                           static_cast<QWidget *>(ok), static_cast<QWidget *>(disabled)})
            lay->addWidget(w);
        DosMove::install(&d);
        int pressed = 0;
        connect(ok, &QPushButton::clicked, &d, [&pressed] { ++pressed; });
        d.show();
        // A widget is reported as the focus widget only while its window is active.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), second);
        QTest::keyClick(second, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Down);
        QTest::keyClick(second, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), tick);
        // Return must leave the box unticked and go on to the button.
        QTest::keyClick(tick, Qt::Key_Return);
        QVERIFY(!tick->isChecked());
        QCOMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(pressed, 1);
        QCOMPARE(QApplication::focusWidget(), ok); // pressing does not move
        QTest::keyClick(ok, Qt::Key_Enter);
        QCOMPARE(pressed, 2);
    }

private:
    // Saves a picture only when KV_SHOT_DIR is set, for example as login.png in that directory,
    // which must already exist.
    static void shot(QWidget *w, const char *name)
    {
        const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
