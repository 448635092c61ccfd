#pragma once
// Common ground of the two data modules: a named registry of datasets on one connection.
//
// Declaring a dataset (in a module's constructor):
//   Dataset *d = make("adodtstCdetails", "select * from cdetails where cntr_id=:cntr_id", Batch);
//   follow(d, "adodtstContract", {"cntr_id"});                 // detail of the contract header
//   lookup(d, "unit_c", "unit", "adodtstUnit", "unit_c", "unit_e"); // unit_c of the row whose unit_e = unit
//   lookupIn("TdtmdlDocument", d, "custbrief", "cust_id", "adoLookupCustomer", "brief");
//   calc(d, {"gross", "net"});                                   // filled by the calculated-fields rule
//   ruleHook(d, {"quantity", "unitprice"}, hooks::business::adodtstCdetails);
//   exchange(d, 2);                                              // reads the export file
// Links, lookups and masters are resolved when the declarations are finished, so a dataset
// may name a source declared further down. A lookup into the other module is resolved when
// both modules exist (the most recently created live module of that name).
#include "data/engine/dataset.h"
#include "data/rules/rulecontext.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

namespace kv {

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(const QString &name, QObject *parent = nullptr);
    ~DataModule() override;

    // The dataset of this module with that name (case-insensitive), or nullptr.
    Dataset *dataset(const QString &name) const;
    QStringList datasetNames() const { return order_; }
    // Datasets opened when the module connected, in the order they were opened.
    QStringList openedAtCreation() const { return openedAtCreation_; }
    // The module's own connection.
    const Db &connection() const { return conn_; }

    // A dataset named with its module, "TdtmdlDocument.adodtstShipment", among the live
    // modules (names that exist in both modules mean different datasets).
    static Dataset *find(const QString &qualifiedName);
    // The most recently created live module of that name, or nullptr.
    static DataModule *live(const QString &moduleName);

    // What the declarations say about a dataset, for callers and for checks.
    struct LookupDecl {
        QString dataset, field, keyField, sourceModule, source, sourceKey, result;
    };
    struct MasterDecl {
        QString dataset, master;
        QStringList masterFields, params;
    };
    using RuleInstaller = void (*)(Dataset &, const rules::RuleContext &);
    struct RuleHookDecl {
        QString dataset;
        QStringList changes;    // fields whose change runs a rule
        QStringList calculated; // calculated fields that the rule fills
        RuleInstaller install = nullptr;
    };
    const QList<LookupDecl> &lookups() const { return lookups_; }
    const QList<MasterDecl> &masters() const { return masters_; }
    const QList<RuleHookDecl> &ruleHooks() const { return hooks_; }
    // Datasets whose text the caller sets before use (no usable text of their own).
    bool hasFixedText(const QString &dataset) const;
    // 0: the module's own connection; 2: the exchange export file; 3: the exchange import copy.
    int exchangeOf(const QString &dataset) const { return exchange_.value(dataset.toLower(), 0); }

    // Runs every dataset's rule installer with `ctx` (the rules look values up through it).
    void installRules(const rules::RuleContext &ctx);
    // A rule context whose lookups read this module's connection by the key they are given.
    rules::RuleContext ruleContext() const;
    // Where the rules' notices go (the editors show a message box); nothing by default. Rules
    // installed earlier use the handler set last.
    void setRuleMessageHandler(std::function<void(const QString &)> handler);

    // Loads a dataset by key: sets the text with its ":name" parameters, binds `params`
    // and opens it. Values are always bound, never pasted into the text.
    bool loadByKey(const QString &dataset, const QString &sql, const QVariantMap &params,
                   DbError *err = nullptr);

    // Binds the exchange datasets of this module (declared with exchange(d, which)) to `db`.
    void bindExchange(int which, const Db &db);

    // Reads the open datasets again once the server connection is back after it was lost
    // (DbEvents::reconnected): pages show the server's rows again. Datasets with edits keep
    // them, so that the next save writes them.
    void reloadAfterReconnect();

protected:
    static constexpr bool Batch = true;
    static constexpr bool Immediate = false;

    // Declares a dataset of this module; `batch` selects batch-optimistic writes.
    Dataset *make(const QString &name, const QString &sql, bool batch = false);
    void follow(Dataset *detail, const QString &master, const QStringList &masterFields,
                const QStringList &params = {});
    void lookup(Dataset *d, const QString &field, const QString &keyField, const QString &source,
                const QString &result, const QString &sourceKey = {});
    void lookupIn(const QString &module, Dataset *d, const QString &field, const QString &keyField,
                  const QString &source, const QString &result, const QString &sourceKey = {});
    void calc(Dataset *d, const QStringList &fields);
    void ruleHook(Dataset *d, const QStringList &changes, RuleInstaller install);
    void exchange(Dataset *d, int which);
    // Resolves masters and lookups within the module and with the other live modules, and
    // applies the display formats. Called once at the end of a module's constructor.
    void finishDeclarations();

    // Opens the named datasets in order; stops at the first failure (err says which).
    bool openInOrder(const QStringList &names, DbError *err);
    // Points every dataset that uses the module's own connection at conn_.
    void bindConnection();

    Db conn_;

private:
    void resolveWith(DataModule *other);

    QHash<QString, Dataset *> byName_;
    QStringList order_;
    QStringList openedAtCreation_;
    QList<LookupDecl> lookups_;
    QList<MasterDecl> masters_;
    QList<RuleHookDecl> hooks_;
    QList<int> pendingLookups_;        // indexes into lookups_ of other modules, not yet added
    QHash<QString, int> exchange_;     // lower-case dataset name → 2 or 3
    QSet<QString> noText_;
    QHash<QString, QStringList> calcs_; // lower-case dataset name → calculated fields
    std::shared_ptr<std::function<void(const QString &)>> messageHandler_ =
        std::make_shared<std::function<void(const QString &)>>();
};

// Amount fields display with thousands separators and two decimals.
inline const QString kAmountFormat = QStringLiteral("#,0.00");
// Figures per US dollar (the forecast cost and profit per dollar, yccost, 预计盈亏, 实际盈亏)
// are kept to 0.0001 and display with four decimals.
inline const QString kPerDollarFormat = QStringLiteral("#,0.0000");
// True for a field name that holds money (amount, totalamt, 金额, 人民币, 盈亏 …).
bool isAmountField(const QString &name);

} // namespace kv
