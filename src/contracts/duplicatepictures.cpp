/*
 * Counts an item's rows in `photo` and, above one, deletes the row with the lowest id. The command
 * checks the right, counts, asks and deletes in that order, and ends at the first step that fails
 * or is declined. One run removes one row, so an item with three needs two runs to come down to
 * one.
 */
#include "contracts/duplicatepictures.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rights.h"
#include "forms/messages.h"

namespace kv::contracts {

int pictureRows(const Db &db, const QString &gsitem, DbError *err)
{
    return db.scalar(QStringLiteral("select count(*) from photo where bianhao=:g"), {{QStringLiteral("g"), gsitem}}, err).toInt();
}

bool deleteDuplicatePicture(const Db &db, const QString &gsitem, DbError *err)
{
    // The count is tested again inside the statement, so rows removed while the question stood
    // open do not cost the item its last picture. With one row nothing matches, and the result is
    // still true.
    return db.exec(QStringLiteral("delete from photo where id=(select min(id) from photo where bianhao=:g)"
                                  " and (select count(*) from photo where bianhao=:g)>1"),
                   {{QStringLiteral("g"), gsitem}}, err)
        .has_value();
}

void runDeleteDuplicatePictures(QWidget *parent, const QString &title, const Dataset &lines)
{
    if (lines.isEmpty())
        return;
    const Db &db = lines.db();
    const QString gsitem = lines.str(QStringLiteral("gsitem"));
    // The catalogue's pictures: the catalogue's own right, and a question first.
    const ItemRights catalogue = permitFor(db, QStringLiteral("商品资料"));
    if (!catalogue.modify) {
        showMessage(parent, title, QStringLiteral("您没有修改商品资料的权限。"));
        return;
    }
    DbError err;
    const int rows = pictureRows(db, gsitem, &err);
    // A failed count must not reach the next test, where a number under 2 is reported as no
    // duplicates.
    if (err.isSet()) {
        showMessage(parent, title, err.message);
        return;
    }
    if (rows < 2) {
        showMessage(parent, title, QStringLiteral("没有重复资料."));
        return;
    }
    if (!askYesNo(parent, title, QStringLiteral("货号%1在商品库中有%2条图片资料，删除其中第一条？").arg(gsitem).arg(rows)))
        return;
    if (!deleteDuplicatePicture(db, gsitem, &err)) {
        showMessage(parent, title, err.message);
        return;
    }
    showMessage(parent, title, QStringLiteral("已删除重复资料."));
}

} // namespace kv::contracts
