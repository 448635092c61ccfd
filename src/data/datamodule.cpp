/*
 * Holds a set of datasets that are declared first and wired afterwards. Declarations only record
 * masters, lookups, calculated fields and rule hooks; finishDeclarations then resolves the names,
 * so datasets may be declared in any order. Lookups into another module wait until a module of
 * that name is alive, for which all modules share one process-wide list. After wiring, connections
 * are bound, datasets opened and rule installers run with a RuleContext, a bundle of lambdas
 * through which the rules query the database.
 */
#include "data/datamodule.h"

#include "data/pricehistory.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlRecord>

namespace kv {

namespace {

// Answers of a lookup kept for a short while.
template <typename Key, typename Value>
class ShortMemo {
public:
    // Returns the kept answer while it is younger than kKeepMs, otherwise calls read and stores
    // its result. An empty answer is kept too, so a missing code costs one query per interval
    // instead of one per row. With 3000 ms, an answer stored at 1000 is reused at 3999 and read
    // again at 4000.
    template <typename Read>
    Value get(const Key &key, Read read)
    {
        if (!clock_.isValid())
            clock_.start();
        // Taken before the read, so the time the query itself takes counts towards the age of the
        // answer.
        const qint64 now = clock_.elapsed();
        auto it = kept_.find(key);
        if (it != kept_.end() && now - it->second < kKeepMs)
            return it->first;
        Value v = read();
        kept_.insert(key, {v, now});
        return v;
    }

private:
    static constexpr qint64 kKeepMs = 3000;
    QElapsedTimer clock_;
    // Value and the clock reading of its read. An expired entry is overwritten when its key is
    // asked for again and is not removed otherwise, so the table grows with the number of distinct
    // keys.
    QHash<Key, std::pair<Value, qint64>> kept_;
};

// The modules in order of creation, shared by live, by the destructor and by the lookup resolution
// in finishDeclarations. The list is a function-local static, so it exists as soon as the first
// module is constructed.
QList<QPointer<DataModule>> &liveModules()
{
    static QList<QPointer<DataModule>> list;
    return list;
}

} // namespace

DataModule::DataModule(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
    liveModules().append(this);
    // The signal reports every connection, so the name is compared when it arrives, against the
    // connection the module holds at that moment. Using this as the context object ends the
    // subscription with the module.
    connect(DbEvents::instance(), &DbEvents::reconnected, this, [this](const QString &connection) {
        if (connection == conn_.name())
            reloadAfterReconnect();
    });
}

void DataModule::reloadAfterReconnect()
{
    // What the pages and windows show is read again from the server that is back; a
    // dataset with edits keeps them for the next save, a detail follows its master, and a
    // dataset of a scratch table (gone with the old session) waits for its window.
    for (const QString &name : std::as_const(order_)) {
        // Every name in order_ was put there by make together with its byName_ entry, so the
        // pointer needs no null check here. The comparison of connection names leaves out datasets
        // that bindExchange moved to another database.
        Dataset *d = dataset(name);
        if (d->isOpen() && !d->master() && !d->hasPendingChanges() && d->db().name() == conn_.name()
            && !conn_.readsSessionTable(d->sql()))
            d->requery();
    }
}

DataModule::~DataModule()
{
    // The list's pointers to this object are still set here, because QObject clears them only in
    // its own destructor, which runs later; that is why removal by value works. The second call
    // sweeps out entries that have already become null.
    liveModules().removeAll(QPointer<DataModule>(this));
    liveModules().removeAll(QPointer<DataModule>());
}

// Searches from the newest module back, so when two live modules share a name the one created last
// is returned. Letter case is ignored; null means that no such module is alive.
DataModule *DataModule::live(const QString &moduleName)
{
    const auto &list = liveModules();
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (*it && (*it)->objectName().compare(moduleName, Qt::CaseInsensitive) == 0)
            return *it;
    return nullptr;
}

Dataset *DataModule::find(const QString &qualifiedName)
{
    // Splits at the first dot: "TdtmdlDocument.adodtstDocument" gives the module TdtmdlDocument
    // and the dataset adodtstDocument. A name without a dot gives -1 and one that starts with a
    // dot gives 0, and both are refused.
    const int dot = qualifiedName.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return nullptr;
    DataModule *m = live(qualifiedName.left(dot));
    return m ? m->dataset(qualifiedName.mid(dot + 1)) : nullptr;
}

// Names are stored in lower case, so every lookup table keyed by dataset name must be filled and
// asked with toLower. An unknown name gives null.
Dataset *DataModule::dataset(const QString &name) const
{
    return byName_.value(name.toLower(), nullptr);
}

// True for a dataset declared with a non-blank SQL text. The answer reflects the declaration: a
// query set later by loadByKey does not change it, and an undeclared name gives false.
bool DataModule::hasFixedText(const QString &dataset) const
{
    return byName_.contains(dataset.toLower()) && !noText_.contains(dataset.toLower());
}

// The dataset becomes a child of the module, which owns it. The rule hooks depend on this parent
// as well: they reach the module and its other datasets through ds.parent().
Dataset *DataModule::make(const QString &name, const QString &sql, bool batch)
{
    auto *ds = new Dataset(conn_, name, this);
    ds->setSql(sql);
    ds->setBatch(batch);
    byName_.insert(name.toLower(), ds);
    order_ << name;
    if (sql.trimmed().isEmpty())
        noText_.insert(name.toLower());
    return ds;
}

// Records the link only; finishDeclarations applies it, so the master may be made after the
// detail. Without params, the master field names also serve as the parameter names of the detail's
// query.
void DataModule::follow(Dataset *detail, const QString &master, const QStringList &masterFields,
                        const QStringList &params)
{
    masters_.append({detail->name(), master, masterFields, params.isEmpty() ? masterFields : params});
}

// Declares a lookup whose source lies in this module. An empty sourceKey means that the key column
// has the same name on both sides.
void DataModule::lookup(Dataset *d, const QString &field, const QString &keyField, const QString &source,
                        const QString &result, const QString &sourceKey)
{
    lookups_.append({d->name(), field, keyField, objectName(), source,
                     sourceKey.isEmpty() ? keyField : sourceKey, result});
}

// As lookup, but the source belongs to the named module, which need not exist yet. The name must
// match that module's objectName exactly, including letter case, or the lookup stays pending.
void DataModule::lookupIn(const QString &module, Dataset *d, const QString &field, const QString &keyField,
                          const QString &source, const QString &result, const QString &sourceKey)
{
    lookups_.append({d->name(), field, keyField, module, source,
                     sourceKey.isEmpty() ? keyField : sourceKey, result});
}

// The type of a calculated field follows from its name, so a new text field must fit the pattern
// or it is created as a Double. Repeated calls for one dataset add to its list.
void DataModule::calc(Dataset *d, const QStringList &fields)
{
    // The pattern is case-sensitive and matches at the end of the name: a field ending in "Unit"
    // is a text, while lower-case kgunit needs its own entry.
    for (const QString &f : fields) {
        // Unit captions, coded prices, states and dates are texts; the rest are figures.
        static const QRegularExpression text(QStringLiteral("(Unit|单位|密码价格|cnterqty|^zt$|^permit$|^qtyctner$|^kgunit$|进度)$"));
        // These exact names are tested before the pattern, which also matches permit and would
        // make it a String.
        if (f == QLatin1String("yfkrq"))
            d->addCalculatedField(f, FieldType::Date);
        else if (f == QLatin1String("permit")) // the person and scope levels are integers
            d->addCalculatedField(f, FieldType::Integer);
        else if (text.match(f).hasMatch())
            d->addCalculatedField(f, FieldType::String);
        else
            d->addCalculatedField(f, FieldType::Double);
    }
    calcs_[d->name().toLower()] += fields;
}

// The list of calculated fields stays empty here and is filled by finishDeclarations, so calc may
// be called before or after this.
void DataModule::ruleHook(Dataset *d, const QStringList &changes, RuleInstaller install)
{
    hooks_.append({d->name(), changes, {}, install});
}

// Marks the dataset as belonging to exchange database number which: bindConnection passes it over,
// and bindExchange with the same number gives it its connection.
void DataModule::exchange(Dataset *d, int which)
{
    exchange_.insert(d->name().toLower(), which);
}

// Turns the recorded declarations into links, and must follow the make, follow, lookup, calc and
// ruleHook calls whose names it resolves. It is meant to run once per module, since each run
// queues the foreign lookups again.
void DataModule::finishDeclarations()
{
    for (const MasterDecl &m : std::as_const(masters_)) {
        Dataset *detail = dataset(m.dataset);
        Dataset *master = dataset(m.master);
        // Assertions vanish from builds without them, so the test below still skips a link whose
        // dataset is missing.
        Q_ASSERT_X(detail && master, "DataModule", qPrintable(m.dataset + QLatin1String(" → ") + m.master));
        if (detail && master)
            detail->setMaster(master, m.masterFields, m.params);
    }
    for (int i = 0; i < lookups_.size(); ++i) {
        const LookupDecl &l = lookups_[i];
        if (l.sourceModule != objectName()) {
            // Stored as an index into lookups_, which remains valid when the list grows, where a
            // pointer or reference might not.
            pendingLookups_ << i;
            continue;
        }
        Dataset *d = dataset(l.dataset);
        Dataset *src = dataset(l.source);
        Q_ASSERT_X(d && src, "DataModule", qPrintable(l.dataset + QLatin1Char('.') + l.field));
        if (d && src)
            d->addLookupField(l.field, l.keyField, src, l.sourceKey, l.result);
    }
    // The calculated fields of a dataset are filled by its rule set.
    for (RuleHookDecl &h : hooks_)
        h.calculated = calcs_.value(h.dataset.toLower());
    // Amount fields (calculated and data) display as "#,0.00".
    for (const QString &name : std::as_const(order_)) {
        Dataset *d = dataset(name);
        for (const QString &f : calcs_.value(name.toLower()))
            if (isAmountField(f))
                d->setFieldFormat(f, kAmountFormat);
        static const QStringList amounts = {
            QStringLiteral("amount"), QStringLiteral("totalamt"), QStringLiteral("rmb1"), QStringLiteral("usdamt"),
            QStringLiteral("usdamt1"), QStringLiteral("creditamount"), QStringLiteral("报关金额"),
            QStringLiteral("报关金额总计"), QStringLiteral("shje"), QStringLiteral("ckamt"), QStringLiteral("ghamt"),
            QStringLiteral("yjamt"), QStringLiteral("已收金额"), QStringLiteral("已付金额"), QStringLiteral("应收金额"),
            QStringLiteral("进仓金额"), QStringLiteral("金额"), QStringLiteral("折人民币")};
        for (const QString &f : amounts)
            d->setFieldFormat(f, kAmountFormat);
        // Set after the amount format, because calculated names such as yccost also match
        // isAmountField and would otherwise keep two decimals.
        for (const char *f : {"yccost", "预计盈亏", "实际盈亏"})
            d->setFieldFormat(QString::fromUtf8(f), kPerDollarFormat);
    }
    // Resolution runs both ways, so the order in which modules are created does not matter: this
    // module may be waiting for an older one, or an older one for this. Modules of the same name
    // are skipped without loss, since a pending lookup never names its own module.
    for (const auto &other : std::as_const(liveModules())) {
        if (!other || other == this || other->objectName() == objectName())
            continue;
        resolveWith(other);
        other->resolveWith(this);
    }
}

// Binds the pending lookups whose source is the other module and leaves the rest waiting. A
// handled entry is removed, so a second module of that name does not bind it again.
void DataModule::resolveWith(DataModule *other)
{
    for (auto it = pendingLookups_.begin(); it != pendingLookups_.end();) {
        const LookupDecl &l = lookups_[*it];
        if (l.sourceModule != other->objectName()) {
            ++it;
            continue;
        }
        Dataset *d = dataset(l.dataset);
        Dataset *src = other->dataset(l.source);
        Q_ASSERT_X(d && src, "DataModule", qPrintable(l.dataset + QLatin1Char('.') + l.field));
        if (d && src)
            d->addLookupField(l.field, l.keyField, src, l.sourceKey, l.result);
        // erase returns the next entry, so the iterator must not be advanced again on this path.
        it = pendingLookups_.erase(it);
    }
}

// Opens the datasets in the order given and stops at the first failure, leaving those before it
// open and listed in openedAtCreation_. Unknown names are skipped without an error. The message
// names the dataset, the cause comes from the database, and err may be null.
bool DataModule::openInOrder(const QStringList &names, DbError *err)
{
    openedAtCreation_.clear();
    for (const QString &n : names) {
        Dataset *ds = dataset(n);
        if (!ds)
            continue;
        DbError e;
        if (!ds->open(&e)) {
            if (err)
                *err = {QStringLiteral("打开数据集 %1 出错。").arg(n), e.cause};
            return false;
        }
        openedAtCreation_ << n;
    }
    return true;
}

// Gives the module's connection to every dataset not marked by exchange; those get theirs from
// bindExchange.
void DataModule::bindConnection()
{
    for (const QString &name : std::as_const(order_))
        if (!exchange_.contains(name.toLower()))
            dataset(name)->setDb(conn_);
}

void DataModule::bindExchange(int which, const Db &db)
{
    for (auto it = exchange_.cbegin(); it != exchange_.cend(); ++it)
        if (it.value() == which)
            if (Dataset *d = dataset(it.key()))
                d->setDb(db);
}

// Replaces the dataset's query with the given SQL and bound parameters, then opens it. An unknown
// name fails with a message and an empty cause; otherwise the result and the error are those of
// open.
bool DataModule::loadByKey(const QString &name, const QString &sql, const QVariantMap &params, DbError *err)
{
    Dataset *d = dataset(name);
    if (!d) {
        if (err)
            *err = {QStringLiteral("数据集 %1 不存在。").arg(name), {}};
        return false;
    }
    d->setQuery({sql, params});
    return d->open(err);
}

// Runs after all datasets are made, because installers such as the one for adodtstPrice look up
// sibling datasets of the module and would receive null for one not yet declared.
void DataModule::installRules(const rules::RuleContext &ctx)
{
    for (const RuleHookDecl &h : std::as_const(hooks_))
        if (h.install)
            if (Dataset *d = dataset(h.dataset))
                h.install(*d, ctx);
}

// Builds the lambdas that the rules call. They hold copies of the connection and helpers, not the
// module itself, so the connection has to be set before this is called. Copies of the context, as
// a rule hook makes to add its write queue, share the same memos.
rules::RuleContext DataModule::ruleContext() const
{
    // Every lookup goes by the key it is given, with the key bound; codes compare without
    // regard to letter case.
    const Db db = conn_;
    // Returns the first row only. A failed query and an empty result both give nullopt, so the
    // rules cannot tell them apart.
    auto row = [db](const QString &sql, const QVariantMap &p) -> std::optional<QSqlRecord> {
        auto q = db.exec(sql, p);
        if (q && q->next())
            return q->record();
        return std::nullopt;
    };
    // The first column of the first row, trimmed. NULL counts as no answer, while an empty string
    // is returned as a value.
    auto text = [row](const QString &sql, const QVariantMap &p) -> std::optional<QString> {
        auto r = row(sql, p);
        if (!r || r->value(0).isNull())
            return std::nullopt;
        return r->value(0).toString().trimmed();
    };
    auto optReal = [](const QVariant &v) -> std::optional<double> {
        if (v.isNull() || !v.isValid())
            return std::nullopt;
        return v.toDouble();
    };
    rules::RuleContext ctx;
    // Currencies and forecast rates are small code tables that the calculated fields of a
    // list ask for on every row: each answer is kept for a few seconds, so a grid reads a rate
    // once, and a rate that someone changes is seen again moments later.
    auto currencies = std::make_shared<ShortMemo<QString, std::optional<rules::CurrencyRates>>>();
    ctx.currency = [row, currencies](const QString &code) {
        const QString key = code.trimmed();
        // The memo key is trimmed and lowered to agree with the query's own comparison, so "USD"
        // and " usd " share one answer.
        return currencies->get(key.toLower(), [&]() -> std::optional<rules::CurrencyRates> {
            auto r = row(QStringLiteral("select rmbrate, usdrate from curency where lower(curency)=lower(:c)"), {{QStringLiteral("c"), key}});
            if (!r)
                return std::nullopt;
            return rules::CurrencyRates{r->value(0).toDouble(), r->value(1).toDouble()};
        });
    };
    auto forecasts = std::make_shared<ShortMemo<int, std::optional<rules::ForecastRates>>>();
    ctx.forecast = [row, optReal, forecasts](int year, int month) {
        // Year and month are packed into one number: 2024 and 5 give 202405. Months up to 12
        // cannot collide with another year.
        return forecasts->get(year * 100 + month, [&]() -> std::optional<rules::ForecastRates> {
            auto r = row(QStringLiteral("select usd, jpy, eur, hkd, gbp, aud from yqrate where nian=:y and yue=:m"),
                         {{QStringLiteral("y"), year}, {QStringLiteral("m"), month}});
            if (!r)
                return std::nullopt;
            return rules::ForecastRates{optReal(r->value(0)), optReal(r->value(1)), optReal(r->value(2)),
                                        optReal(r->value(3)), optReal(r->value(4)), optReal(r->value(5))};
        });
    };
    ctx.company = [row](const QString &name) -> std::optional<rules::CompanyTexts> {
        auto r = row(QStringLiteral("select company_id, name_e, addr_e from company where name_c=:n"), {{QStringLiteral("n"), name.trimmed()}});
        if (!r)
            return std::nullopt;
        return rules::CompanyTexts{r->value(0).toString(), r->value(1).toString(), r->value(2).toString()};
    };
    const QString departOfPerson = QStringLiteral(
        "select d.depart from person p inner join depart d on p.depart_id=d.depart_id where p.name=:n");
    ctx.personDepart = [text, departOfPerson](const QString &name) { return text(departOfPerson, {{QStringLiteral("n"), name.trimmed()}}); };
    ctx.personDepartById = ctx.personDepart;
    ctx.customer = [row](const QString &id) -> std::optional<rules::CustomerTexts> {
        auto r = row(QStringLiteral("select customer, address from customer where lower(cust_id)=lower(:k)"), {{QStringLiteral("k"), id.trimmed()}});
        if (!r)
            return std::nullopt;
        return rules::CustomerTexts{r->value(0).toString(), r->value(1).toString()};
    };
    ctx.customerBank = [row](const QString &id) -> std::optional<rules::CustomerBank> {
        auto r = row(QStringLiteral("select notify, orderer from custbank where lower(cust_id)=lower(:k)"), {{QStringLiteral("k"), id.trimmed()}});
        if (!r)
            return std::nullopt;
        return rules::CustomerBank{r->value(0).toString(), r->value(1).toString()};
    };
    ctx.customerAgent = [text](const QString &id) {
        // A customer may have several agents; the ordering makes the row with the lowest id the
        // answer.
        return text(QStringLiteral("select shipagent_id from custagent where lower(cust_id)=lower(:k) order by id"), {{QStringLiteral("k"), id.trimmed()}});
    };
    ctx.unitChinese = [text](const QString &unit) {
        return text(QStringLiteral("select unit_c from gunit where lower(unit_e)=lower(:u)"), {{QStringLiteral("u"), unit.trimmed()}});
    };
    // The settings row is read by line rules at every calculation: kept like the rates, its
    // columns by lower-case name (a record finds a column by comparing every name).
    using SettingsRow = std::shared_ptr<const QHash<QString, QVariant>>;
    // There is one settings row, so the constant key 0 is enough. A missing row is kept as a null
    // pointer, and setting then returns an invalid QVariant.
    auto settings = std::make_shared<ShortMemo<int, SettingsRow>>();
    ctx.setting = [row, settings](const QString &field) -> QVariant {
        const SettingsRow r = settings->get(0, [&]() -> SettingsRow {
            const auto rec = row(QStringLiteral("select * from yuqi"), {});
            if (!rec)
                return nullptr;
            auto columns = std::make_shared<QHash<QString, QVariant>>();
            for (int i = rec->count() - 1; i >= 0; --i) // the first of equal names wins
                columns->insert(rec->fieldName(i).toLower(), rec->value(i));
            return columns;
        });
        if (!r)
            return {};
        // Tries the name as given first, which spares the conversion for callers that already use
        // lower case. A name that is no column gives an invalid QVariant.
        if (const auto it = r->constFind(field); it != r->cend())
            return *it;
        return r->value(field.toLower());
    };
    // Captures the pointer to the handler, not the handler, so one installed or replaced after the
    // context was built is still the one called. Without a handler the message is dropped.
    ctx.message = [handler = messageHandler_](const QString &text) {
        if (*handler)
            (*handler)(text);
    };
    ctx.priceCode = [db]() -> std::optional<rules::PriceCode> {
        rules::PriceCode code;
        auto q = db.exec(QStringLiteral("select digit, zimu from mima order by id"));
        if (!q)
            return std::nullopt;
        while (q->next()) {
            const QString digit = q->value(0).toString().trimmed().toLower();
            // Only one-character keys are taken, and the first row by id wins over later
            // duplicates. If none qualifies, the result is nullopt rather than an empty code.
            if (digit.size() == 1 && !code.codes.contains(digit.at(0)))
                code.codes.insert(digit.at(0), q->value(1).toString().trimmed());
        }
        if (code.codes.isEmpty())
            return std::nullopt;
        if (auto s = db.exec(QStringLiteral("select ck1, ck2 from mimaset order by id")); s && s->next()) {
            code.ck1 = s->value(0).toBool();
            code.ck2 = s->value(1).toBool();
        }
        return code;
    };
    // The latest price of the item for the customer among its quotations, export contracts,
    // proforma invoices and shipments in the document's currency; undated prices count as the
    // oldest.
    ctx.latestPrice = [db](const QString &custId, const QString &gsitem, const QString &currency) {
        return LatestPrice(db, custId, gsitem, currency);
    };
    ctx.partner = [row](const QString &id) -> std::optional<rules::PartnerContact> {
        auto r = row(QStringLiteral("select address, tel, fax, zip, contactor, state, specialterms from customer"
                                    " where lower(cust_id)=lower(:k)"), {{QStringLiteral("k"), id.trimmed()}});
        if (!r)
            return std::nullopt;
        // The values are matched to the struct by position, and all are strings, so a change in
        // the order of the select list would compile and silently swap fields.
        return rules::PartnerContact{r->value(0).toString(), r->value(1).toString(), r->value(2).toString(),
                                     r->value(3).toString(), r->value(4).toString(), r->value(5).toString(),
                                     r->value(6).toString()};
    };
    ctx.countryChinese = [text](const QString &country) {
        return text(QStringLiteral("select gjmc from statename where lower(gjmc_e)=lower(:n)"), {{QStringLiteral("n"), country.trimmed()}});
    };
    return ctx;
}

void DataModule::setRuleMessageHandler(std::function<void(const QString &)> handler)
{
    *messageHandler_ = std::move(handler);
}

// Tells from the name whether a field is shown as money. Any part of the name may match, in any
// letter case, but "rate" rules it out: usdamt is an amount, usdrate is not.
bool isAmountField(const QString &name)
{
    static const QRegularExpression re(QStringLiteral(
        "(amount|amt|rmb|usd|cost|profit|income|fee|金额|人民币|美元|盈亏|利润|支出|佣金|货款|费用|成本)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch() && !name.contains(QLatin1String("rate"), Qt::CaseInsensitive);
}

} // namespace kv

#include "moc_datamodule.cpp"
