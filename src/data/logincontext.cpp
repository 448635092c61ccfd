#include "data/logincontext.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/password.h"
#include "data/seed.h"
#include "data/rights.h"

namespace kv {

const QStringList &personRightFields()
{
    static const QStringList fields = QStringLiteral(
        "ypsp bCode sp bjsp xjsp ghsp jksp xssp wtsp fksp dzsp updt cksh ghsh jksh xssh wtsh caigou xiaoshou "
        "yingkui showjhamt mrtj dztj ywtj yxtj cptj updateprice custtj suptj cpcjtj").split(QLatin1Char(' '));
    return fields;
}

QVariantMap scopeParams()
{
    return {{QStringLiteral("scope_depart"), CurrentDepart},
            {QStringLiteral("scope_salesman"), CurrentUserName},
            {QStringLiteral("scope_depart_id"), CurrentDepartId}};
}

bool passwordMatches(const Dataset &person, const QString &typed)
{
    if (!person.isOpen() || person.isEmpty())
        return false;
    return password::verify(person.str(QStringLiteral("pwhash")), typed.trimmed());
}

void applySignIn(const Dataset &person)
{
    CurrentUserLevel = personLevel(person.str(QStringLiteral("zhiwu")));
    CurrentUserName = person.str(QStringLiteral("name"));
    CurrentDepart = person.str(QStringLiteral("depart"));
    CurrentPersonId = person.str(QStringLiteral("person_id"));
    CurrentDepartId = person.str(QStringLiteral("depart_id"));
    CurrentPosition = person.str(QStringLiteral("zhiwu"));
    ScopeWhereDepart = QStringLiteral(" where depart=:scope_depart");
    ScopeWhereSalesman = QStringLiteral(" where salesman=:scope_salesman");
    ScopeWhereDepartId = QStringLiteral(" where depart_id=:scope_depart_id");
    const QStringList &fields = personRightFields();
    for (int i = 0; i < RightCount; ++i)
        PersonRights[size_t(i)] = person.flag(fields[i]);
}

void clearSignIn()
{
    CurrentUserLevel = LevelLeast;
    CurrentUserName.clear();
    CurrentDepart.clear();
    CurrentPersonId.clear();
    CurrentDepartId.clear();
    CurrentPosition.clear();
    ScopeWhereDepart.clear();
    ScopeWhereSalesman.clear();
    ScopeWhereDepartId.clear();
    PersonRights.fill(false);
}

PasswordChange changePassword(const Db &db, const QString &personId, const QString &oldPassword,
                              const QString &newPassword, const QString &confirm, DbError *err)
{
    const QString oldP = oldPassword.trimmed(), newP = newPassword.trimmed(), again = confirm.trimmed();
    const QString stored = db.scalar(QStringLiteral("select pwhash from person where person_id=:id"),
                                     {{QStringLiteral("id"), personId}}, err).toString();
    if (!password::verify(stored, oldP))
        return PasswordChange::WrongOld;
    if (newP != again)
        return PasswordChange::Mismatch;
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
