/*
 * Fills and empties the session's login members, checks and changes passwords, and spaces out
 * repeated wrong tries. applySignIn() copies the person row into the session, from which
 * scopeParams() later takes the values for the SQL fragments. The count and time of wrong
 * passwords live in the person table: countWrongPassword() raises them, signInWait() turns them
 * into seconds left, and clearWrongPasswords() ends the wait. passwordMatches() doesn't touch the
 * count, so its caller has to record the outcome.
 */
#include "data/logincontext.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/password.h"
#include "data/seed.h"
#include "data/rights.h"

namespace kv {

const QStringList &personRightFields()
{
    // The position in this list is the flag's index in PersonRights and its value in enum Right; a
    // new or moved name must change in both places, with RightCount.
    static const QStringList fields = QStringLiteral(
        "ypsp bCode sp bjsp xjsp ghsp jksp xssp wtsp fksp dzsp updt cksh ghsh jksh xssh wtsh caigou xiaoshou "
        "yingkui showjhamt mrtj dztj ywtj yxtj cptj updateprice custtj suptj cpcjtj").split(QLatin1Char(' '));
    return fields;
}

QVariantMap scopeParams()
{
    // Read from the session at each call, so the values follow the person signed in at that
    // moment.
    return {{QStringLiteral("scope_depart"), session().CurrentDepart},
            {QStringLiteral("scope_salesman"), session().CurrentUserName},
            {QStringLiteral("scope_depart_id"), session().CurrentDepartId}};
}

bool passwordMatches(const Dataset &person, const QString &typed)
{
    if (!person.isOpen() || person.isEmpty())
        return false;
    return password::verify(person.str(QStringLiteral("pwhash")), typed.trimmed());
}

int loginDelaySeconds(int failures)
{
    if (failures < 3)
        return 0;
    // The third failure gives 1 << 0 = 1 second, the sixth 8, the seventh 16; from the eighth on 1
    // << 5 = 32 is cut to 30. The inner limit keeps the shift small however high the count grows.
    return qMin(30, 1 << qMin(failures - 3, 5));
}

int waitLeft(int failures, const QDateTime &lastFailure, const QDateTime &now)
{
    const int delay = loginDelaySeconds(failures);
    if (delay == 0 || !lastFailure.isValid())
        return 0;
    // A clock behind the stored time would give a negative span and lengthen the wait; it counts
    // as 0 instead. With 5 failures the delay is 4, so 3 seconds later 1 is left.
    const qint64 passed = qMax<qint64>(0, lastFailure.secsTo(now));
    return int(qMax<qint64>(0, delay - passed));
}

SignInWait signInWait(const Db &db, const QString &personId, const QDateTime &now)
{
    SignInWait w;
    const auto row = db.firstRow(QStringLiteral("SELECT pwfails, pwfailed FROM person WHERE person_id = :id"),
                                 {{QStringLiteral("id"), personId}});
    // An id without a row reports no failures and no wait.
    if (!row)
        return w;
    w.failures = row->value(QStringLiteral("pwfails")).toInt();
    w.secondsLeft = waitLeft(w.failures, row->value(QStringLiteral("pwfailed")).toDateTime(), now);
    return w;
}

SignInWait countWrongPassword(const Db &db, const QString &personId, const QDateTime &now, DbError *err)
{
    // COALESCE makes a NULL count start at 1, since NULL + 1 would stay NULL.
    if (!db.exec(QStringLiteral("UPDATE person SET pwfails = COALESCE(pwfails, 0) + 1, pwfailed = :now WHERE person_id = :id"),
                 {{QStringLiteral("now"), now}, {QStringLiteral("id"), personId}}, err))
        return {};
    // Read back rather than computed, so failures counted from other computers are included.
    return signInWait(db, personId, now);
}

bool clearWrongPasswords(const Db &db, const QString &personId, DbError *err)
{
    return db.exec(QStringLiteral("UPDATE person SET pwfails = 0, pwfailed = NULL WHERE person_id = :id"),
                   {{QStringLiteral("id"), personId}}, err)
        .has_value();
}

void applySignIn(const Dataset &person)
{
    Session &s = session();
    s.CurrentUserLevel = personLevel(person.str(QStringLiteral("zhiwu")));
    s.CurrentUserName = person.str(QStringLiteral("name"));
    s.CurrentDepart = person.str(QStringLiteral("depart"));
    s.CurrentPersonId = person.str(QStringLiteral("person_id"));
    s.CurrentDepartId = person.str(QStringLiteral("depart_id"));
    s.CurrentPosition = person.str(QStringLiteral("zhiwu"));
    // These hold parameter names, not values: a query that appends one must bind scopeParams()
    // too.
    s.ScopeWhereDepart = QStringLiteral(" where depart=:scope_depart");
    s.ScopeWhereSalesman = QStringLiteral(" where salesman=:scope_salesman");
    s.ScopeWhereDepartId = QStringLiteral(" where depart_id=:scope_depart_id");
    const QStringList &fields = personRightFields();
    for (int i = 0; i < RightCount; ++i)
        s.PersonRights[size_t(i)] = person.flag(fields[i]);
}

void clearSignIn()
{
    Session &s = session();
    // The least-privileged level, not 0, because 0 is the administrator's.
    s.CurrentUserLevel = LevelLeast;
    s.CurrentUserName.clear();
    s.CurrentDepart.clear();
    s.CurrentPersonId.clear();
    s.CurrentDepartId.clear();
    s.CurrentPosition.clear();
    s.ScopeWhereDepart.clear();
    s.ScopeWhereSalesman.clear();
    s.ScopeWhereDepartId.clear();
    s.PersonRights.fill(false);
}

PasswordChange changePassword(const Db &db, const QString &personId, const QString &oldPassword,
                              const QString &newPassword, const QString &confirm, DbError *err)
{
    // Trimmed because passwordMatches() trims what is typed: a password stored with blanks around
    // it could not be matched at sign-in.
    const QString oldP = oldPassword.trimmed(), newP = newPassword.trimmed(), again = confirm.trimmed();
    const QString stored = db.scalar(QStringLiteral("select pwhash from person where person_id=:id"),
                                     {{QStringLiteral("id"), personId}}, err).toString();
    if (!password::verify(stored, oldP))
        return PasswordChange::WrongOld;
    if (newP != again)
        return PasswordChange::Mismatch;
    // Two empty entries are equal and pass the comparison above, so emptiness needs its own test.
    if (newP.isEmpty())
        return PasswordChange::Empty;
    if (!seed::setPassword(db, personId, newP, err))
        return PasswordChange::WriteFailed;
    return PasswordChange::Changed;
}

QString passwordChangeMessage(PasswordChange r)
{
    switch (r) {
    case PasswordChange::Changed: return {};
    case PasswordChange::WrongOld: return QStringLiteral("原密码错!");
    case PasswordChange::Mismatch: return QStringLiteral("请重新输入新密码，并确认密码。");
    case PasswordChange::Empty: return QStringLiteral("新密码不能为空，请重新输入新密码，并确认密码。");
    case PasswordChange::WriteFailed: return QStringLiteral("数据更新出错，密码未修改成功");
    }
    return {};
}

} // namespace kv
