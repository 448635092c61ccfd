#pragma once
// The record commands of the list pages ("新建", "编辑", "查找", "履约", "备货") and the
// registries through which the editors, search dialogs and execution views of the other
// subsystems attach themselves to a module code:
//
//   registerEditor(4, [](const RecordRequest &r) { TfrmContractEdit::open(r); });
//   registerSearchDialog(4, [](const RecordRequest &r) { TfrmContractLocate dlg(r.parent); dlg.exec(); });
//
// Before an editor is called, the command has loaded what the editor expects by the
// record's key (always bound): for example the contract into `adodtstContract` with its lines.
#include "data/rights.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

namespace kv {
class Dataset;
struct DbError;
}

namespace kv::lists {

// What an editor, search dialog or execution view is given.
struct RecordRequest {
    int moduleCode = 0;
    QString key;              // the record's key; empty for a search or a blank record
    bool newRecord = false;   // opened by New
    QWidget *parent = nullptr;
    ItemRights rights;        // the rights of the page that opens it (its own module's)
    Dataset *list = nullptr;  // the page's list; its current row is the record
    QDate day;                // the day a page of one day shows (memos)
    // A search's result: replaces the page's query with `sql` and its bound values and shows
    // the rows; false with *error when the database refused it (the page keeps its rows).
    // Empty when the opener is no list page.
    std::function<bool(const QString &sql, const QVariantMap &params, QString *error)> showSearchResult;
};
using RecordOpener = std::function<void(const RecordRequest &)>;

enum class RecordView { Editor, Search, Execution, StockUp };
// Registers (or, with an empty function, removes) the window of a kind for a module code.
void registerRecordView(RecordView kind, int moduleCode, RecordOpener opener);
// Who loads the record before an editor works on it: the Edit command (editLoads() into the
// data modules' datasets, the default), or the editor itself, after an editor that is open
// already has settled its unsaved changes (so that opening another record never drops them).
enum class EditorLoad { ByCommand, ByEditor };
void registerEditor(int moduleCode, RecordOpener opener, EditorLoad load = EditorLoad::ByCommand);
bool editorLoadsRecord(int moduleCode);
inline void registerSearchDialog(int moduleCode, RecordOpener opener)
{ registerRecordView(RecordView::Search, moduleCode, std::move(opener)); }
inline void registerExecutionView(int moduleCode, RecordOpener opener)
{ registerRecordView(RecordView::Execution, moduleCode, std::move(opener)); }
inline void registerStockUpView(int moduleCode, RecordOpener opener)
{ registerRecordView(RecordView::StockUp, moduleCode, std::move(opener)); }
bool hasRecordView(RecordView kind, int moduleCode);
// Opens the registered window; false when none is registered.
bool openRecordView(RecordView kind, const RecordRequest &request);

// The number dialog that New uses (showNumberDialog of bianhao.h unless replaced, e.g. by a
// test). An empty function restores the real dialog.
using NumberDialog = std::function<std::optional<QString>(QWidget *parent, int moduleCode)>;
void setNumberDialog(NumberDialog dialog);
std::optional<QString> runNumberDialog(QWidget *parent, int moduleCode);

// ---- what the commands do, without windows -------------------------------------------------

// Messages of refused commands.
QString noNewRightText();      // "您没有新建资料的权限."
QString noViewRightText();     // "您没有查看的权限"
QString noEditorText();        // no editor is installed for the kind yet

// Whether New of the kind creates the record without the number dialog.
bool createsWithoutNumber(int moduleCode);

// One dataset loaded by key before an editor or view opens: its text with named
// parameters and their values; an empty text opens the dataset with the text it has.
struct KeyedLoad {
    QString dataset;          // "TdtmdlBusiness.adodtstContract"
    QString sql;
    QVariantMap params;
    bool cancelPending = false; // drop unsaved changes first
};
// "select * from <table> where <keyColumn>=:key" into a data-module dataset, and a dataset
// opened again with the text it has (a detail that follows its master).
KeyedLoad keyedLoad(const QString &dataset, const QString &table, const QString &keyColumn, const QVariant &key);
KeyedLoad reopenLoad(const QString &dataset);
// What Edit loads for the kind of a module code and a record key (documentkind.h; empty for
// the kinds whose editor works on the page's own list or loads the record itself).
QList<KeyedLoad> editLoads(int moduleCode, const QVariant &key);
// The kind's refusal of Edit with the page's rights, or nullopt when it may go on.
std::optional<QString> editRefusal(int moduleCode, const ItemRights &rights);
// What the execution view ("履约") of the kind loads for its key.
QList<KeyedLoad> executionLoads(int moduleCode, const QVariant &key);
// Runs loads in order; the first failure stops them (err says which).
bool runLoads(const QList<KeyedLoad> &loads, DbError *err = nullptr);
// The same for a record whose lines follow its header: `lines` (opened by a load of its own
// text) is read once, by that load, with the text `linesSql` gives for the header loaded
// before it, never first as the header moves to the record. Lines holding pending changes
// stay as they are, kept for their record.
bool runRecordLoads(const QList<KeyedLoad> &loads, Dataset *lines, const std::function<QString()> &linesSql, DbError *err = nullptr);
// runRecordLoads for an editor that opens the record `key`: a failed read, or a record whose
// header `master` holds no row ("找不到<what>“key”。"), is told to the user under `title`.
bool loadRecordOrSay(QWidget *parent, const QString &title, const QString &what, const QString &key,
                     const QList<KeyedLoad> &loads, Dataset *lines, const std::function<QString()> &linesSql,
                     const Dataset *master);

} // namespace kv::lists
