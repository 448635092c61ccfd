#pragma once
// "删除打印重复资料" of the contract editors: an item with more than one picture row in the
// catalogue prints its pictures twice; the command deletes the first of them. The rows are
// the catalogue's, so the catalogue's modify right is asked for, and the person confirms.
#include <QString>

class QWidget;

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::contracts {

// The catalogue's picture rows of the item (`photo` by `bianhao`).
int pictureRows(const Db &db, const QString &gsitem, DbError *err);
// Deletes the first picture row of the item when it has more than one; false (with `err`) on
// failure. One statement.
bool deleteDuplicatePicture(const Db &db, const QString &gsitem, DbError *err);

// The command on the item of the current line of `lines` (nothing without lines): the right,
// the count, the question, the deletion, each step's message titled `title`.
void runDeleteDuplicatePictures(QWidget *parent, const QString &title, const Dataset &lines);

} // namespace kv::contracts
