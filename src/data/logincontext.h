#pragma once
// The login context: who is signed in, at which level, with which personal flags, and the
// SQL fragments that narrow lists to the person's department or own records.
//
// The fragments hold named parameters only (":scope_depart", ":scope_salesman",
// ":scope_depart_id"); every query that uses one binds scopeParams(), so a department or
// person name is never pasted into SQL text.
#include "data/globals.h"
#include "data/levels.h" // personLevel(): the person level of the login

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
inline bool hasRight(Right r) { return PersonRights[size_t(r)]; }

// Values of the parameters that the scope fragments name.
QVariantMap scopeParams();

// True when `typed` (surrounding blanks removed) is the password of the person dataset's
// current row. A person without a stored password never signs in.
bool passwordMatches(const Dataset &person, const QString &typed);
// Writes every login global from the person dataset's current row (identity, department,
// position, level, fragments, flags) and resets the item rights of the previous person.
void applySignIn(const Dataset &person);
// Empties the login context (nobody signed in).
void clearSignIn();

enum class PasswordChange { Changed, WrongOld, Mismatch, Empty, WriteFailed };
// Changes the signed-in person's password: the old one must verify against the stored hash,
// the new one must be typed twice alike and must not be empty. The new hash is written in
// one statement; `err` says why a write failed.
PasswordChange changePassword(const Db &db, const QString &personId, const QString &oldPassword,
                              const QString &newPassword, const QString &confirm, DbError *err = nullptr);
// The message for a refused or failed change ("" for Changed).
QString passwordChangeMessage(PasswordChange r);

} // namespace kv
