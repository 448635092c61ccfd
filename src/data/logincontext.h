#pragma once
// The login context: who is signed in, at which level, with which personal flags, and the
// SQL fragments that narrow lists to the person's department or own records.
//
// The fragments hold named parameters only (":scope_depart", ":scope_salesman",
// ":scope_depart_id"); every query that uses one binds scopeParams(), so a department or
// person name is never pasted into SQL text.
#include "data/session.h"
#include "data/levels.h" // personLevel(): the person level of the login

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv {

class Dataset;
class Db;
struct DbError;

// The thirty personal flags, in the order of PersonRights; each bears its column's name.
enum class Right {
    ypsp, bCode, sp, bjsp, xjsp, ghsp, jksp, xssp, wtsp, fksp, dzsp, updt, cksh, ghsh, jksh,
    xssh, wtsh, caigou, xiaoshou, yingkui, showjhamt, mrtj, dztj, ywtj, yxtj, cptj,
    updateprice, custtj, suptj, cpcjtj,
};
inline constexpr int RightCount = 30;
// The person columns of the flags, in PersonRights order.
const QStringList &personRightFields();
// The signed-in person's flag.
inline bool hasRight(Right r) { return session().PersonRights[size_t(r)]; }

// Values of the parameters that the scope fragments name.
QVariantMap scopeParams();

// True when `typed` (surrounding blanks removed) is the password of the person dataset's
// current row. A person without a stored password never signs in.
bool passwordMatches(const Dataset &person, const QString &typed);
// Writes the session's login members from the person dataset's current row (identity, department,
// position, level, fragments, flags) and resets the item rights of the previous person.
void applySignIn(const Dataset &person);
// Empties the login context (nobody signed in).
void clearSignIn();

// Wrong passwords are counted per person in the database (person.pwfails, the time of the
// last one in person.pwfailed), so the wait after them holds across restarts and on every
// computer; a right password, or the administrator, sets the count back to 0.
//
// Seconds to wait after `failures` wrong passwords in a row: none for the first two, then
// 1, 2, 4, … up to 30.
int loginDelaySeconds(int failures);
// Seconds still to wait at `now` after `failures` wrong passwords, the last at `lastFailure`
// (0 when the wait is over; a last failure in the future counts as now).
int waitLeft(int failures, const QDateTime &lastFailure, const QDateTime &now);
struct SignInWait {
    int failures = 0;    // wrong passwords in a row
    int secondsLeft = 0; // before the next try is taken
};
// The person's stored count and wait at `now`.
SignInWait signInWait(const Db &db, const QString &personId, const QDateTime &now);
// Counts a wrong password in one statement (two computers at once both count) and gives the
// wait that follows it.
SignInWait countWrongPassword(const Db &db, const QString &personId, const QDateTime &now, DbError *err = nullptr);
// Sets the count back to 0 (a right password; the administrator's "清除密码错误次数").
bool clearWrongPasswords(const Db &db, const QString &personId, DbError *err = nullptr);

enum class PasswordChange { Changed, WrongOld, Mismatch, Empty, WriteFailed };
// Changes the signed-in person's password: the old one must verify against the stored hash,
// the new one must be typed twice alike and must not be empty. The new hash is written in
// one statement; `err` says why a write failed.
PasswordChange changePassword(const Db &db, const QString &personId, const QString &oldPassword,
                              const QString &newPassword, const QString &confirm, DbError *err = nullptr);
// The message for a refused or failed change ("" for Changed).
QString passwordChangeMessage(PasswordChange r);

} // namespace kv
