#pragma once
// The dataset: a query with a current row, fields read and written by name, field-change
// rules, calculated fields, lookup fields, master-detail links and two write modes.
//
// Life of a dataset
//   Dataset ds(db, "adodtstCommodity");
//   ds.setSql("select * from commodity where bianhao=:bianhao");
//   ds.setParam("bianhao", key);              // values are always bound, never pasted
//   ds.open();                                // reads the first rows (blobs on demand)
//   ds.setValue("qtyctn", 12);                // edit state; store, calc fields, change rule
//   ds.post();                                // batch mode: kept in memory
//   ds.updateBatch(&err);                     // one transaction; conflicts fail the batch
//
// Field rules run in this order whenever a data field is set, by a user or by code: the
// value is stored, then the field's change rule runs. A value that a change rule sets starts
// the same sequence for its own field, so rules chain. The calculated fields of the row are
// recomputed once, when the whole chain ends; a rule that reads a calculated field (or a
// data field that the calculation sets) during the chain gets it computed for the values
// then. Values set by the calculated-fields rule run no change rules.
//
// Reading. open() runs the query and reads its first rows; the others are read as the
// current row, a grid or a caller reaches them. recordCount(), last(), sort and filter read
// all of them. Rows read in steps come from a read connection of their own (readers.h), in
// the snapshot taken when the dataset opened: they are the rows that the query gave then,
// and nothing that runs on the dataset's connection meanwhile waits for them. Lookups and
// sums of rows not read yet are answered in that snapshot without reading them. Values are
// kept as the database gave them and converted to the field's type when read.
//
// Writes. Batch-optimistic datasets (setBatch(true)) keep inserts, updates and deletes in
// memory until updateBatch() writes them all in one transaction; cancelBatch() drops them.
// Immediate datasets write each posted or deleted row at once. An update or delete names its
// row by the table's key and checks that the row still holds the values it was read with;
// a row that another user changed or deleted meanwhile fails the whole batch, the
// transaction rolls back and the user's edits stay in memory.
//
// A save that writes several datasets in one transaction of its own (Transaction) needs
// nothing more: a batch written or a row posted or deleted at once inside that transaction
// counts as written, and if the transaction rolls back the dataset is put back as it was
// before that write — the rows pending again with the user's values and without the
// autonumbers that the rolled-back inserts gave them, deleted rows deleted again, an
// unposted edit in edit again — so the next save writes everything.
#include "data/engine/boundquery.h"
#include "data/engine/db.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

namespace schema { struct Table; struct View; struct Column; }
namespace cells { class RowIndex; struct ColumnTexts; }

enum class FieldKind { Data, Calculated, Lookup };
enum class FieldType { Unknown, String, Integer, Double, Bool, Date, DateTime, Blob };

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Data;
    FieldType type = FieldType::Unknown;
    int size = 0;              // text width where known
    QString displayFormat;     // "#,0.00", "0.000", "yyyy-MM-dd" …
    QString caption;           // column caption in grids; empty = the field name
    bool readOnly = false;
    bool lazyBlob = false;     // blob read when a row needs it
    // Lookup fields: value = source.resultField where source.sourceKey = this.keyField.
    QString lookupKeyField;
    QPointer<class Dataset> lookupSource;
    QString lookupSourceKey;
    QString lookupResultField;
};

enum class DsState { Inactive, Browse, Edit, Insert };
enum class RowStatus : std::uint8_t { Unchanged, Modified, Inserted };

class Dataset : public QObject {
    Q_OBJECT
public:
    using Rule = std::function<void(Dataset &)>;

    explicit Dataset(const Db &db, const QString &name = {}, QObject *parent = nullptr);
    ~Dataset() override;

    // ---- definition -------------------------------------------------------------------
    QString name() const { return objectName(); }
    void setDb(const Db &db);          // e.g. bind to an exchange connection
    const Db &db() const { return db_; }
    void setSql(const QString &sql);   // closes the dataset when it is open
    QString sql() const { return sql_; }
    void setParam(const QString &name, const QVariant &value);
    // The statement and the values of its parameters (setSql, then setParam for each value).
    void setQuery(const BoundQuery &query);
    QVariant param(const QString &name) const;
    QVariantMap params() const { return params_; }
    void setBatch(bool batch) { batch_ = batch; }
    bool isBatch() const { return batch_; }
    // Immediate datasets: rows posted or deleted outside a transaction of the caller share one
    // transaction that commits when control is back in the event loop (GroupedWrites, db.h),
    // instead of a commit each: the lines of an editor.
    void setGroupedWrites(bool grouped) { groupedWrites_ = grouped; }
    // The table that posts write to, and its key columns. By default the first table after
    // FROM and its primary key from the schema declaration.
    void setUpdateTable(const QString &table, const QStringList &keyFields = {},
                        const QString &autoNumberField = {});
    QString updateTable() const { return updateTable_; }
    QStringList keyFields() const { return keyFields_; }
    void setReadOnly(bool ro) { readOnly_ = ro; }
    bool isReadOnly() const { return readOnly_; }

    // Extra fields; may be declared before or after open().
    void addCalculatedField(const QString &name, FieldType type = FieldType::Double,
                            const QString &displayFormat = {});
    void addLookupField(const QString &name, const QString &keyField, Dataset *source,
                        const QString &sourceKey, const QString &resultField);
    // Field properties that survive reopening (format, caption, type of a query column).
    void setFieldFormat(const QString &field, const QString &displayFormat);
    void setFieldCaption(const QString &field, const QString &caption);
    void setFieldType(const QString &field, FieldType type);

    // Rules. The calculated-fields rule fills calculated fields with setCalc().
    void setCalcRule(Rule rule) { calcRule_ = std::move(rule); }
    void onChange(const QString &field, Rule rule);
    // Runs before a row is posted; throwing DatasetAbort refuses the post with a message.
    void setBeforePost(Rule rule) { beforePost_ = std::move(rule); }
    void setAfterInsert(Rule rule) { afterInsert_ = std::move(rule); } // new row's defaults
    void setAfterScroll(Rule rule) { afterScroll_ = std::move(rule); }
    // True while rows are written from another source (a copied line, a commodity from the
    // picker): the rules that fill a row from the catalogue or copy its pictures wait.
    bool importing() const { return importing_ > 0; }

    // Master-detail: this dataset's parameters take the master's current field values and the
    // dataset reopens when the master moves. detailParams[i] receives masterFields[i].
    void setMaster(Dataset *master, const QStringList &masterFields,
                   const QStringList &detailParams = {});
    Dataset *master() const { return master_; }

    // ---- open / close -----------------------------------------------------------------
    bool open(DbError *err = nullptr);
    void close();
    bool requery(DbError *err = nullptr); // reopen with the same SQL and parameters
    bool isOpen() const { return state_ != DsState::Inactive; }
    DsState state() const { return state_; }
    DbError lastError() const { return lastError_; }

    // ---- fields -----------------------------------------------------------------------
    int fieldCount() const { return int(fields_.size()); }
    const FieldDef &fieldDef(int i) const { return fields_[size_t(i)]; }
    int fieldIndex(const QString &name) const; // -1 when unknown; case-insensitive
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;

    // Values of the current row (an invalid QVariant when closed, empty or unknown field).
    QVariant value(const QString &field) const;
    QString str(const QString &field) const;        // trimmed text; "" for null
    double num(const QString &field) const;         // 0 for null or text that is no number
    std::optional<double> optNum(const QString &field) const; // nullopt for null/empty
    bool flag(const QString &field) const;
    QDate date(const QString &field) const;
    bool isNull(const QString &field) const;
    // Sets a data field of the current row (entering edit state in browse) and runs the rules.
    // A figure that is no finite number, or that lies outside its column's range, is refused
    // whatever sets it: false, the field keeps its value and lastError() says why, naming the
    // field's caption (its cause "no figure" or "out of range").
    bool setValue(const QString &field, const QVariant &value);
    // Sets a field without running change rules (a calculated field, or data set quietly).
    void setCalc(const QString &field, const QVariant &value);
    // Value of the field before the edit began (the value read from the database for rows
    // not yet written).
    QVariant oldValue(const QString &field) const;
    // The same by field index (fieldIndex(); -1 reads as an unknown field), for rules that
    // read or set many fields of every row: their names found once per set of fields
    // (FieldIndexes, data/engine/fieldindexes.h), not at every read.
    QVariant value(int field) const;
    QString str(int field) const;
    double num(int field) const;
    std::optional<double> optNum(int field) const;
    bool flag(int field) const;
    bool setValue(int field, const QVariant &value);
    void setCalc(int field, const QVariant &value);
    // Names the fields as they are now: it changes whenever they are made again (an open, a
    // close), and two sets of fields never share it in a process. 0 while closed.
    quint64 fieldsStamp() const { return fieldsStamp_; }

    // Values of any visible row without moving (for grids and reports).
    QVariant valueAt(int row, int fieldIdx) const;

    // ---- navigation -------------------------------------------------------------------
    int recordCount() const;   // every row of the query (reads the rows not read yet)
    bool isEmpty() const;
    // Rows read so far, in the order of the visible rows; more rows follow while canFetchMore().
    int fetchedCount() const { return int(view_.size()); }
    bool canFetchMore() const;
    void fetchMore(int rows = kFetchBatch);
    void fetchAll();
    static constexpr int kFetchBatch = 256;
    // The rows a deferred read reads when the dataset opens (kFetchBatch unless set; at least
    // one): a list page asks for its first screen, a lookup list for one row.
    void setOpenRows(int rows) { openRows_ = std::max(1, rows); }
    int recNo() const { return cur_; } // 0-based; -1 when empty
    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveTo(int row);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    // Finds the first row whose fields equal the values (case-insensitive for text);
    // moves there and returns true.
    bool locate(const QStringList &fields, const QVariantList &values, bool partial = false);
    bool locate(const QString &field, const QVariant &value, bool partial = false)
    { return locate(QStringList{field}, QVariantList{value}, partial); }
    // Looks a value up without moving: the resultField of the first row where keyField = key
    // (keys compare trimmed and ignoring letter case). While rows remain to be read, a key
    // not among the rows read is found with a query in the snapshot of this dataset's read,
    // so the answer is the one that reading every row would give, without reading them.
    QVariant lookup(const QString &keyField, const QVariant &key, const QString &resultField) const;
    // Finds the rows of many keys at once (the keys of a screen of a grid's rows), so that
    // their lookups cost one query instead of one each.
    void prepareLookups(const QString &keyField, const QVariantList &keys) const;
    // Sum of a numeric field over the visible rows, as shown: edits, added and deleted rows
    // counted. The rows not read yet are summed by the database in the snapshot of the read
    // (once per opening), so a sum does not read every row; a filter, or a calculated or
    // looked-up field, sums the rows themselves.
    double columnSum(const QString &field) const;

    // Client-side filter and sort of the rows read. The predicate is given a row's place among
    // all rows read, in the order read (readValue reads it).
    void setFilter(std::function<bool(const Dataset &, int row)> pred);
    // A filter that keeps a part of what the filter in force keeps (the text typed grew):
    // only the rows shown now are tested, in their order.
    void narrowFilter(std::function<bool(const Dataset &, int row)> pred);
    int readCount() const { return int(set_.rows.size()); }
    QVariant readValue(int readIndex, int fieldIdx) const;
    void clearFilter();
    void setSort(const QString &spec); // "field1, field2 DESC"

    // ---- moving over the rows in code --------------------------------------------------
    // While the controls are disabled (a reprice, an export or a refresh stepping through
    // every row), grids, bound controls and detail datasets are not told that the current row
    // moved, a row's values or the edit state changed: a grid does not follow row by row and
    // a detail dataset is not read again for every row. When the last disable is undone they
    // are told once (the rows that changed, the row then current). Rows added or removed are
    // told at once, as always.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return controlsOff_ > 0; }
    class ControlsDisabled {
    public:
        explicit ControlsDisabled(Dataset &ds) : ds_(&ds) { ds.disableControls(); }
        ~ControlsDisabled() { if (ds_) ds_->enableControls(); }
        ControlsDisabled(const ControlsDisabled &) = delete;
        ControlsDisabled &operator=(const ControlsDisabled &) = delete;
    private:
        QPointer<Dataset> ds_;
    };
    // Asked while rowChanged or rowsChanged is being told: whether the change told may have
    // changed field `field` (an index; false for none). A value set names its field, the rows
    // changed while the controls were off the fields set on them, a post of an edited row
    // none; an edit undone, a post of an added row (the values the database gave it) or rows
    // moved meanwhile may have changed any field. A data field that the calculated-fields
    // rule sets follows any change, a calculated field a change of a field that the rule
    // reads or sets (as learned while it ran), a looked-up field its key. Outside those
    // signals: true.
    bool toldChangeOf(int field) const;

    // ---- editing ----------------------------------------------------------------------
    void edit();
    void insert();   // a new row before the current one
    void append();   // a new row at the end
    bool post(DbError *err = nullptr);
    // Sets data field `field` of many rows in one pass (`rows`: places among the visible rows,
    // read on as needed; `values`: one for each), as moving to each row, setValue() and post()
    // would: each value checked as setValue() checks it, the row's values as read kept for
    // oldValue() and cancelBatch(), the field's change rules and the calculated fields run for
    // the row (once its chain of changes ends), the before-post rule, the post kept pending in
    // a batch dataset and written at once in an immediate one. A row whose field holds the
    // value already is left as it is. The current row stays current (the rows are not
    // scrolled to), an edit in progress is posted first and the controls are told once.
    // False when a value is refused (nothing set) or a post is refused or fails (`err`,
    // lastError()): that row keeps its values, the rows before it their new ones.
    bool setColumn(const QString &field, const std::vector<int> &rows, const QVariantList &values, DbError *err = nullptr);
    void cancel();
    bool remove(DbError *err = nullptr); // delete the current row
    bool updateBatch(DbError *err = nullptr);
    void cancelBatch();
    bool hasPendingChanges() const;
    // Rows changed since the last write, for callers that must write satellites.
    RowStatus rowStatus() const;
    // Autonumber of the current row after it was written (also kept in the field itself).
    QVariant lastInsertId() const { return lastInsertId_; }
    // Suspends change rules and calculated fields (bulk loads by code).
    void setRulesEnabled(bool enabled) { rulesEnabled_ = enabled; }
    bool rulesEnabled() const { return rulesEnabled_; }
    // Recomputes the calculated fields of every row (after a rule's inputs changed elsewhere).
    void refreshCalculated();

    // A handle on the current row that keeps naming it across moves, sorts, filters and
    // saves (once the row is written it holds its autonumber); null without a current row.
    using RowToken = std::shared_ptr<const void>;
    RowToken rowToken() const;
    // A data field of the row that `token` names, as it is now; invalid when that row was
    // deleted, or dropped without being written (the dataset reopened, the batch cancelled).
    QVariant valueOf(const RowToken &token, const QString &field) const;
    // Whether that row is still there (held, or written before the dataset let it go).
    bool hasRow(const RowToken &token) const;

    // Standard message for a failed batch write.
    static QString updateErrorText() { return QStringLiteral("数据更新出错，最后所做的修改未被保存."); }
    // The refusal of a write whose row another user changed or deleted since it was read
    // (DbError::conflict; the message adds what to do).
    static QString conflictText() { return QStringLiteral("该记录已被其他用户修改或删除。"); }

signals:
    void opened();
    void closed();
    void rowsReset();                         // rows re-read, filtered or sorted
    void rowsFetched(int first, int last);    // rows read on, appended to the visible rows
    void rowChanged(int row);                 // values of a visible row changed
    void rowsChanged(int first, int last);    // values of these visible rows changed (controls back on)
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentChanged(int row);             // the current row moved
    void stateChanged();

private:
    using FieldValues = std::vector<std::pair<int, QVariant>>; // a few fields of a row: field → value
    struct CalcBlock;
    struct RowData {
        std::vector<QVariant> values;      // data fields, once unpacked (empty while packed)
        std::vector<QVariant> original;    // data fields as read (empty for inserted rows)
        // The calculated fields' values (`calcCount` slots: calcSlot_), made when the first is
        // set, in a block that the rows of the dataset share (`calcBlock` holds it).
        QVariant *calc = nullptr;
        int calcCount = 0;
        std::shared_ptr<CalcBlock> calcBlock;
        std::vector<char> blobLoaded;      // per lazy blob field
        // A row still packed keeps what changed beside its cells, while `values` is empty:
        // `stored`, the fields that a write changed since the row was read (with the cells, the
        // row as the database holds it: its values as read), and over them `pending`, the fields
        // set since (an edit, setColumn). Unpacking the row (materialize()) takes both in, the
        // values as read becoming `original`.
        FieldValues stored, pending;
        QVariant version;                  // the server's version of the row as written
    };
    struct Row {
        const std::uint8_t *raw = nullptr; // the query's values as read (null for added rows)
        // Values as QVariants: made when the row is edited, computed or added (see
        // materialize()); until then the row holds only what was read.
        std::unique_ptr<RowData> data;
        RowStatus status = RowStatus::Unchanged;
        bool calcValid = false;            // calculated fields computed for these values
        unsigned layout = 0;               // the columns (layout_) that the values follow
    };
    using RowPtr = std::shared_ptr<Row>;
    struct RowBlock;
    class Fetcher;
    struct RowSet {
        std::vector<RowPtr> rows;
        std::vector<RowPtr> deleted;
    };

    void buildFields(const class QSqlRecord &rec);
    void pullRows(int want, bool notify = true); // reads on until `want` visible rows (-1: all)
    // Makes at least `want` rows visible when the query has them (-1: all), reading whole
    // batches so that stepping row by row does not notify grids row by row.
    void ensureRows(int want) const
    {
        if (fetcher_ && (want < 0 || int(view_.size()) < want))
            const_cast<Dataset *>(this)->pullRows(want < 0 ? -1 : (want + kFetchBatch - 1) / kFetchBatch * kFetchBatch);
    }
    void materialize(Row &row) const;            // values of a row that holds only what was read
    static bool isPacked(const Row &row) { return row.raw && (!row.data || row.data->values.empty()); }
    QVariant dataValue(const Row &row, int fieldIdx) const; // a data field as stored, no blob read
    QVariant cellAsRead(const Row &row, int fieldIdx) const; // a data field of a packed row as read
    // A data field as read or last written (what a write compares), of a packed row or not.
    QVariant valueRead(const Row &row, int fieldIdx) const;
    // The data fields whose values differ from those read, in field order.
    void changedFields(const Row &row, std::vector<int> &out) const;
    QVariant rowVersion(const Row &row) const;   // the server's version of the row, as read or written
    // Sets data field `f` of a packed row to `v` (normalized, checked) without unpacking it:
    // the row is then modified, its other fields still read from its cells.
    void setPacked(Row &row, int f, QVariant v);
    // A packed row written: what was set on it is what it holds as read now. Notes in
    // `replaced` (when given) the values read that this replaces.
    void settlePacked(Row &row, FieldValues *replaced) const;
    void applyFieldProps(FieldDef &f);
    void rebuildView(bool keepCurrent);
    void addRow(int pos);
    void setCurrent(int row, bool notify = true);
    // Signals to the controls, held back while they are disabled.
    void tellCurrent();
    // `field`: the field whose value was set, kNoField for a change of the row's state only,
    // kAnyField when any of its values may have changed (see toldChangeOf).
    static constexpr int kAnyField = -1, kNoField = -2;
    void tellRow(int row, int field = kAnyField);
    void tellState();
    void rowsMoved();
    void runCalc(Row &row);
    void runCalcCurrent();
    bool checkBrowse(DbError *err); // posts a pending edit before moving
    bool writeRow(const RowPtr &row, bool isDelete, DbError *err);
    // What a write needs to know of each data field, found once per layout and update table
    // (a name lookup per field and row would cost more than the write itself).
    struct WriteColumn {
        bool inTable = false;                  // written: a column of the table or view
        bool key = false;                      // one of the key fields
        const schema::Column *column = nullptr; // the stored column, for the value checks
    };
    const std::vector<WriteColumn> &writeColumns();
    bool writeAlone(const RowPtr &row, bool isDelete, DbError *err); // an immediate post or delete
    bool writeAll(RowSet &set, DbError *err);
    // What a write is about to change, so that it can be put back: the pending rows (all of
    // them, or only `only`), the deleted rows, the stash and an edit in progress.
    struct Unsettled;
    void markWritten(RowSet &set, Unsettled *before);
    std::shared_ptr<Unsettled> unsettled(const RowPtr &only = {}) const;
    void restoreRows(const Unsettled &u);
    bool putBack(const Unsettled &u);
    // A write inside a caller's transaction is marked written at once and put back when that
    // transaction rolls back; a view's rows are read again when it commits.
    void keepUntilSettled(std::shared_ptr<Unsettled> u, bool requeryOnCommit);
    // A field of a row; `place` is the row's place among the visible rows when known (a
    // grid's cell), so that lookups of the rows around it can be made together.
    QVariant rawValue(const Row &row, int fieldIdx, int place = -1) const;
    void loadBlob(Row &row, int fieldIdx) const;
    QVariant lookupValue(const Row &row, const FieldDef &f, int place) const;
    void masterMoved();
    QString masterKeyString() const;
    QString effectiveSql() const;
    void storeValue(Row &row, int idx, const QVariant &v);
    void setField(int i, const QVariant &value, bool runRules);
    // The fields made (an open) or gone (a close): their stamp and the calculated fields' slots.
    void madeFields();
    // The calculated field `i`'s value in a row (null when not set), and the slot it takes.
    QVariant calcValue(const Row &row, int i) const;
    QVariant &calcSlot(Row &row, int i);
    // Why `value` cannot go into data field `i` (its column's range); empty when it can.
    QString rangeFault(int i, const QVariant &value);
    Row *currentRow() const;
    void invalidateLookupIndex();
    // Forgets what belongs to the rows held (lookup index and keys, sums as read).
    void resetRowState();
    struct LookupIndex {
        QHash<QString, int> rows; // key text → first row in set_.rows
        size_t indexed = 0;       // rows of set_.rows indexed so far
    };
    const LookupIndex &indexOf(const QString &keyField, int ki) const;
    bool keyedLookups(int ki, int ri) const;
    bool lookupPending(const QString &keyField, const QVariant &key) const;
    void findKeys(const QString &keyField, int ki, const QStringList &texts, const QVariantList &keys) const;
    QVariantMap storedParams(const QVariantMap &extra = {}) const;
    double sumAsRead(int fieldIdx) const;

    Db db_;
    QString sql_;
    QVariantMap params_;
    bool batch_ = false;
    bool groupedWrites_ = false;
    bool readOnly_ = false;
    int importing_ = 0;
    friend class ImportingRows;
    QString updateTable_;
    QStringList keyFields_;
    bool updateTableExplicit_ = false;
    QString autoField_;                          // explicit autonumber of a table not declared
    const schema::Table *tableDef_ = nullptr;
    const schema::View *viewDef_ = nullptr;      // set when posts write through a view
    std::vector<WriteColumn> writeColumns_;      // see writeColumns()
    struct WriteColumnsFor {
        unsigned layout = 0;
        const schema::Table *table = nullptr;
        const schema::View *view = nullptr;
        QStringList keys;
        bool operator==(const WriteColumnsFor &) const = default;
    } writeColumnsFor_;

    std::vector<FieldDef> fields_;
    int dataFieldCount_ = 0;
    quint64 fieldsStamp_ = 0;                    // see fieldsStamp()
    // Of each field after the data fields: its slot in RowData::calc (a calculated field), or
    // -1 (a lookup field: looked up when read, never kept in a row).
    std::vector<int> calcSlot_;
    int calcSlots_ = 0;                          // the calculated fields
    std::shared_ptr<CalcBlock> calcBlock_;       // where the next row's calculated fields go
    size_t calcBlockRows_ = 0;                   // rows the next block holds
    int queryColumns_ = 0;                       // data columns of the query
    int cellColumns_ = 0;                        // columns stored in Row::raw (the data, the version)
    bool rowVersion_ = false;                    // rows carry the server's row version
    std::optional<Db::ChangeMark> readMark_;     // SQLite: the table's writes when the rows were read
    bool writingStash_ = false;                  // writing rows of other master rows
    int controlsOff_ = 0;                        // disableControls() not yet undone
    bool currentUntold_ = false, stateUntold_ = false;
    int untoldFirst_ = -1, untoldLast_ = -1;     // rows changed while the controls were off
    // The fields set on those rows (by index, for the columns of untoldLayout_), or any.
    std::vector<char> untoldFields_;
    bool untoldAnyField_ = false;
    unsigned untoldLayout_ = 0;
    // What the change being told names (toldChangeOf): any field, one field, or those flagged.
    struct Told {
        bool any = true;
        int field = kNoField;
        const std::vector<char> *fields = nullptr;
    };
    Told told_;
    unsigned layout_ = 0;                        // changes whenever the columns read change
    QStringList layoutColumns_;
    // Changes whenever the rows held are replaced (open, close, the rows of another master
    // row), so rows read earlier may be freed.
    quint64 rowGeneration_ = 0;
    mutable std::unique_ptr<cells::RowIndex> cellIndex_;
    // Texts made while unpacking rows (materialize()), per column, so that rows holding the
    // same text share it; kept for the rows of one generation.
    mutable std::vector<cells::ColumnTexts> unpackTexts_;
    mutable quint64 unpackTextsGeneration_ = 0;
    QHash<QString, int> fieldIndex_;            // lower-case name → index
    std::vector<FieldDef> extraFields_;          // declared calculated and lookup fields
    QHash<QString, QString> formats_, captions_;
    QHash<QString, FieldType> types_;
    QStringList lazyBlobFields_;

    Rule calcRule_, beforePost_, afterInsert_, afterScroll_;
    std::map<QString, Rule> changeRules_;        // lower-case field → rule
    bool rulesEnabled_ = true;
    int ruleDepth_ = 0;
    bool inCalc_ = false;
    mutable Row *activeRow_ = nullptr;           // row that the calculated-fields rule works on
    // Learned as the rules and writes run: the data fields that the calculated-fields rule sets or reads (flags;
    // calcLearned_: it has run since the fields were made), each field's change rule (empty:
    // to be found), and the row whose calculated fields wait for the end of a chain of changes.
    std::vector<char> calcWrites_;
    bool calcLearned_ = false;
    std::vector<const Rule *> fieldRules_;
    const Row *staleRow_ = nullptr;
    QHash<QByteArray, QString> updateTexts_;     // the text of an update of one row, by its shape

    QPointer<Dataset> master_;
    QStringList masterFields_, detailParams_;
    QString currentMasterKey_;
    std::map<QString, RowSet> stash_;            // pending detail changes of other master rows

    RowSet set_;
    std::unique_ptr<Fetcher> fetcher_;          // rows of the query not read yet
    std::vector<int> view_;                      // visible rows: indexes into set_.rows
    std::function<bool(const Dataset &, int)> filter_;
    QString sortSpec_;
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    DsState state_ = DsState::Inactive;
    std::vector<QVariant> editBackup_;
    // An edit that began on a packed row keeps its starting point as the fields set on it then
    // (editPending_, empty: as read), until something unpacks the row (materialize()).
    FieldValues editPending_;
    mutable const Row *editPackedRow_ = nullptr;
    RowStatus editBackupStatus_ = RowStatus::Unchanged;
    QVariant lastInsertId_;
    DbError lastError_;

    // Lookups: per lower-case key field, an index of the rows read, and the rows of keys
    // found among the rows not read yet (null: no such row).
    mutable QHash<QString, LookupIndex> lookupIndex_;
    mutable QHash<QString, QHash<QString, std::shared_ptr<const QVariantList>>> keyed_;
    mutable int keyedQueries_ = 0;
    static constexpr int kMaxKeyedQueries = 64; // beyond: reading every row is cheaper
    static constexpr int kLookupAhead = 128;    // rows whose keys a grid's lookup finds together
    // Rows read and then deleted at once (their values still count in sums as read).
    std::vector<RowPtr> gone_;
    mutable QHash<int, double> sumsAsRead_;     // field → sum of the query's rows as read
    bool openFailed_ = false;                   // the last open failed (lastError_ says why)
    int openRows_ = kFetchBatch;                // rows a deferred read reads at open

    friend class DatasetModel;
};

// Marks a dataset's rows as written from another source for the length of a scope
// (Dataset::importing()); nests.
class ImportingRows {
public:
    explicit ImportingRows(Dataset &ds) : ds_(ds) { ++ds_.importing_; }
    ~ImportingRows() { --ds_.importing_; }
    ImportingRows(const ImportingRows &) = delete;
    ImportingRows &operator=(const ImportingRows &) = delete;
private:
    Dataset &ds_;
};

// Thrown by a beforePost rule to refuse a post; the message is shown to the user.
struct DatasetAbort {
    QString message;
};

// A value's text as the field's display format shows it ("#,0.00" → "1,234.50").
QString formatValue(const QVariant &v, const QString &displayFormat);

} // namespace kv
