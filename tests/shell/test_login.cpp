// Signing in: the password against its salted hash, the login context,
// the password change, and the login window with its keyboard movement; the first
// password of a new database; Qt's own texts in Chinese.
#include "shellfixture.h"
#include "shell/dosmove.h"
#include "shell/login.h"
#include "shell/messages.h"
#include "shell/qttranslation.h"
#include "shell/rights.h"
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
using shelltest::u;

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        setMessageHooks({}, {});
        clearSignIn();
    }

    void passwords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact") << u("秘密 Pw") << true;
        QTest::newRow("blanks around") << u("  秘密 Pw ") << true;
        QTest::newRow("other case") << u("秘密 pw") << false;
        QTest::newRow("wrong") << u("password") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void passwords()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        QVERIFY(people.persons->locate(u("person_id"), u("002")));
        QCOMPARE(passwordMatches(*people.persons, typed), matches);
        // The plain column is never used: a person whose `password` holds the text is refused.
        QVERIFY(shelltest::exec(db, u("update person set password=:p, pwhash=null where person_id='002'"), {{u("p"), typed}}));
        QVERIFY(people.persons->requery());
        QVERIFY(people.persons->locate(u("person_id"), u("002")));
        QVERIFY(!passwordMatches(*people.persons, typed));
    }

    // Every sign-in writes the whole context; the next person's leaves nothing of the first.
    void context_data() { kvtest::addDbKinds(); }
    void context()
    {
        KVTEST_DB(db);
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        people.signIn(u("001"));
        QCOMPARE(CurrentUserName, u("admin"));
        QCOMPARE(CurrentUserLevel, 0);
        QVERIFY(hasRight(Right::sp));
        QVERIFY(hasRight(Right::cpcjtj));
        ViewScope = 1;
        ModifyRight = true;

        people.signIn(u("004"));
        QCOMPARE(CurrentUserName, u("王五"));
        QCOMPARE(CurrentPersonId, u("004"));
        QCOMPARE(CurrentDepartId, u("02"));
        QCOMPARE(CurrentDepart, u("业务一部"));
        QCOMPARE(CurrentPosition, u("财务"));
        QCOMPARE(CurrentUserLevel, 3);
        QCOMPARE(ScopeWhereDepart, u(" where depart=:scope_depart"));
        QCOMPARE(ScopeWhereSalesman, u(" where salesman=:scope_salesman"));
        QCOMPARE(ScopeWhereDepartId, u(" where depart_id=:scope_depart_id"));
        const QVariantMap params = scopeParams();
        QCOMPARE(params.value(u("scope_depart")).toString(), u("业务一部"));
        QCOMPARE(params.value(u("scope_salesman")).toString(), u("王五"));
        QCOMPARE(params.value(u("scope_depart_id")).toString(), u("02"));
        for (int i = 0; i < RightCount; ++i)
            QCOMPARE(PersonRights[size_t(i)], personRightFields()[i] == u("mrtj"));
        QVERIFY(!ModifyRight);
        QCOMPARE(ViewScope, int(ScopeMissing));
        // A department name with a quote stays a bound value.
        QVERIFY(shelltest::exec(db, u("update depart set depart=:d where depart_id='02'"), {{u("d"), u("O'Neil部")}}));
        QVERIFY(people.departs->requery());
        people.signIn(u("004"));
        auto q = db.exec(u("select count(*) from person") + ScopeWhereDepartId, scopeParams());
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toInt(), 3);
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("result");
        QTest::newRow("changed") << u(" pw4 ") << u("新的") << u("新的 ") << int(PasswordChange::Changed);
        QTest::newRow("wrong old") << u("PW4") << u("x") << u("x") << int(PasswordChange::WrongOld);
        QTest::newRow("mismatch") << u("pw4") << u("x") << u("y") << int(PasswordChange::Mismatch);
        QTest::newRow("empty") << u("pw4") << QString() << u("  ") << int(PasswordChange::Empty);
    }
    void changePassword()
    {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirm);
        QFETCH(int, result);
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        QCOMPARE(int(kv::changePassword(db, u("004"), oldPw, newPw, confirm)), result);
        shelltest::PersonList people(db);
        QVERIFY(people.persons->locate(u("person_id"), u("004")));
        const bool changed = result == int(PasswordChange::Changed);
        QCOMPARE(passwordMatches(*people.persons, u("新的")), changed);
        QCOMPARE(passwordMatches(*people.persons, u("pw4")), !changed);
        // Nobody else's password moved.
        QVERIFY(people.persons->locate(u("person_id"), u("003")));
        QVERIFY(passwordMatches(*people.persons, u("pw3")));
    }

    void window()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        QStringList shown;
        setMessageHooks([&](const QString &title, const QString &text) { shown << title + u(":") + text; }, {});

        TfrmLogin login;
        login.loadPersons(people.persons.get());
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.activateWindow();
        QCOMPARE(login.personCombo->count(), 4);
        QVERIFY(login.nameEdit->text().isEmpty());
        QVERIFY(login.passwordEdit->toolTip().indexOf(u("password")) < 0);

        // Enter and Down move on, Up moves back; the read-only name box is passed over.
        login.personCombo->setFocus();
        QTRY_VERIFY(login.personCombo->hasFocus());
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
        login.passwordEdit->setText(u("pw4"));
        QVERIFY(!login.signIn());
        QCOMPARE(shown, QStringList{u("操作提示:密码错误")});
        QVERIFY(login.exitButton->isEnabled());
        QVERIFY(login.isVisible());
        QVERIFY(CurrentPersonId.isEmpty());

        login.personCombo->setCurrentIndex(3);
        QCOMPARE(login.nameEdit->text(), u("王五"));
        login.passwordEdit->setFocus();
        login.passwordEdit->setText(u("pw4 "));
        QTest::keyClick(login.passwordEdit, Qt::Key_Return);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(CurrentPersonId, u("004"));
        QCOMPARE(CurrentDepart, u("业务一部"));
        shot(&login, "login");
    }

    // The first password: an empty one or two different entries keep the dialog open with a
    // one-line reason; two equal entries are taken.
    void firstPassword_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("reason"); // "" when taken
        QTest::newRow("empty") << QString() << QString() << u("密码不能为空，请输入系统管理员的密码。");
        QTest::newRow("different") << u("abc") << u("abd") << u("两次输入的密码不一致，请重新输入。");
        QTest::newRow("taken") << u("秘密 1") << u("秘密 1") << QString();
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
        QCOMPARE(dialog.isVisible(), !reason.isEmpty());
        QCOMPARE(dialog.reasonLabel->isVisible(), !reason.isEmpty());
        if (reason.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.password(), first);
        } else {
            QCOMPARE(dialog.reasonLabel->text(), reason);
            QVERIFY(!dialog.reasonLabel->text().contains(QLatin1Char('\n')));
        }
        if (first == u("abc"))
            shot(&dialog, "first-password");
    }

    // The prompt stands clear of the splash window where the screen has room; where it has
    // none, the splash steps aside while the prompt shows.
    void firstPasswordClearOfSplash()
    {
        TfrmFirstPassword dialog;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect small(screen.center() - QPoint(150, 60), QSize(300, 120));
        QVERIFY(dialog.placeClearOf(small));
        dialog.show();
        QVERIFY(!dialog.frameGeometry().intersects(small));
        QVERIFY(!dialog.placeClearOf(screen));
    }

    // Message boxes say 确定, 取消, 是, 否 once Qt's own translation is loaded.
    void qtTextsInChinese()
    {
        QVERIFY2(loadQtTranslation(), "Qt's Chinese translation is not installed (qt6-translations-l10n)");
        QMessageBox box(QMessageBox::Question, u("操作提示"), u("确认退出系统吗？"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), u("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), u("取消"));
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).left(1), u("是"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')).left(1), u("否"));
    }


    // The keyboard of dialogs: Enter and Down move on, Up moves back, Enter presses a push
    // button whether or not it is a default button, and moves on from a check box.
    void dialogKeys()
    {
        QDialog d;
        auto *lay = new QVBoxLayout(&d);
        auto *first = new QLineEdit(&d), *second = new QLineEdit(&d);
        auto *tick = new QCheckBox(u("选项"), &d);
        auto *ok = new QPushButton(u("确定"), &d), *disabled = new QPushButton(u("停用"), &d);
        ok->setAutoDefault(false);
        disabled->setEnabled(false);
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(second), static_cast<QWidget *>(tick),
                           static_cast<QWidget *>(ok), static_cast<QWidget *>(disabled)})
            lay->addWidget(w);
        DosMove::install(&d);
        int pressed = 0;
        connect(ok, &QPushButton::clicked, &d, [&pressed] { ++pressed; });
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), second);
        QTest::keyClick(second, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Down);
        QTest::keyClick(second, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), tick);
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
    static void shot(QWidget *w, const char *name)
    {
        const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + u("/") + QString::fromLatin1(name) + u(".png"));
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
