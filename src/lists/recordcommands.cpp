#include "lists/recordcommands.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "lists/bianhao.h"

#include <QHash>
#include <QSet>
#include <map>

namespace kv::lists {

bool NewRecordMode = false;
bool PickForSearch = false;
QString DialogMode;
QString PrintKey;

namespace {

std::map<std::pair<int, int>, RecordOpener> &views()
{
    static std::map<std::pair<int, int>, RecordOpener> v;
    return v;
}

NumberDialog &numberDialog()
{
    static NumberDialog d;
    return d;
}

KeyedLoad keyed(const char *dataset, const char *table, const char *keyColumn, const QVariant &key)
{
    return {QString::fromLatin1(dataset),
            QStringLiteral("select * from %1 where %2=:key").arg(QLatin1String(table), QLatin1String(keyColumn)),
            {{QStringLiteral("key"), key}}};
}

KeyedLoad reopen(const char *dataset)
{
    return {QString::fromLatin1(dataset), {}, {}};
}

} // namespace

void registerRecordView(RecordView kind, int moduleCode, RecordOpener opener)
{
    const auto k = std::make_pair(int(kind), moduleCode);
    if (opener)
        views()[k] = std::move(opener);
    else
        views().erase(k);
}

static QSet<int> &selfLoadingEditors()
{
    static QSet<int> codes;
    return codes;
}

void registerEditor(int moduleCode, RecordOpener opener, EditorLoad load)
{
    if (opener && load == EditorLoad::ByEditor)
        selfLoadingEditors().insert(moduleCode);
    else
        selfLoadingEditors().remove(moduleCode);
    registerRecordView(RecordView::Editor, moduleCode, std::move(opener));
}

bool editorLoadsRecord(int moduleCode) { return selfLoadingEditors().contains(moduleCode); }

bool hasRecordView(RecordView kind, int moduleCode)
{
    return views().count(std::make_pair(int(kind), moduleCode)) > 0;
}

bool openRecordView(RecordView kind, const RecordRequest &request)
{
    const auto it = views().find(std::make_pair(int(kind), request.moduleCode));
    if (it == views().end())
        return false;
    // A copy: the window may register or replace views while it runs.
    const RecordOpener opener = it->second;
    opener(request);
    return true;
}

void setNumberDialog(NumberDialog dialog) { numberDialog() = std::move(dialog); }

std::optional<QString> runNumberDialog(QWidget *parent, int moduleCode)
{
    if (numberDialog())
        return numberDialog()(parent, moduleCode);
    return showNumberDialog(parent, moduleCode);
}

QString noNewRightText() { return QStringLiteral("您没有新建资料的权限."); }
QString noViewRightText() { return QStringLiteral("您没有查看的权限"); }
QString noEditorText() { return QStringLiteral("该资料的编辑窗口尚未安装，暂时不能打开。"); }

bool createsWithoutNumber(int moduleCode)
{
    return moduleCode == 14 || moduleCode == 55 || moduleCode == 82 || moduleCode == 304 || moduleCode == 305;
}

QList<KeyedLoad> editLoads(int code, const QVariant &key)
{
    switch (code) {
    case 1:
        // The commodity editor loads the record itself, after an open editor has settled
        // its unsaved changes.
        return {};
    case 2:
    case 20:
        return {keyed("TdtmdlBusiness.adodtstPrice", "price", "pricelist_id", key),
                reopen("TdtmdlBusiness.adodtstPricelst"),
                {QStringLiteral("TdtmdlBusiness.adodtstPriceattch"),
                 QStringLiteral("select * from priceatch where pricelist_id=:key and category='报价'"),
                 {{QStringLiteral("key"), key}}}};
    case 3: case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 41:
        return {keyed("TdtmdlBusiness.adodtstCustomer", "customer", "cust_id", key)};
    case 4:
    case 5:
    case 7:
    case 13:
    case 83:
        return {keyed("TdtmdlBusiness.adodtstContract", "contract", "cntr_id", key), reopen("TdtmdlBusiness.adodtstCdetails")};
    case 6:
        return {keyed("TdtmdlBusiness.adodtstContract", "contract", "cntr_id", key)};
    case 14:
        return {{QStringLiteral("TdtmdlDocument.adodtstPayment"), QStringLiteral("select * from sfmx where id=:n"),
                 {{QStringLiteral("n"), key}}}};
    case 18:
    case 19:
        return {keyed("TdtmdlDocument.adodtstDocument", "document", "invoice_id", key),
                {QStringLiteral("TdtmdlDocument.adodtstDetails"),
                 QStringLiteral("select * from details where invoice_id=:key order by item"), {{QStringLiteral("key"), key}}}};
    case 80:
        return {keyed("TdtmdlDocument.adodtstFax", "fax", "ref", key)};
    default:
        return {};
    }
}

std::optional<QString> editRefusal(int code, const ItemRights &rights)
{
    if (code == 15 && !rights.price)
        return noViewRightText();
    return std::nullopt;
}

QList<KeyedLoad> executionLoads(int code, const QVariant &key)
{
    switch (code) {
    case 4:
        return {{QStringLiteral("TdtmdlBusiness.adodtstCntrExecute"), {}, {{QStringLiteral("cntr_id"), key}}},
                keyed("TdtmdlBusiness.adodtstContract", "contract", "cntr_id", key)};
    case 83:
        return {{QStringLiteral("TdtmdlBusiness.adodtstCntrExecute"), {}, {{QStringLiteral("cntr_id"), key}}}};
    case 15:
        return {keyed("TdtmdlDocument.adodtstDocument", "document", "invoice_id", key),
                {QStringLiteral("TdtmdlDocument.adodtstDetails"), QStringLiteral("select * from details where invoice_id=:key"),
                 {{QStringLiteral("key"), key}}}};
    default:
        return {};
    }
}

bool runLoads(const QList<KeyedLoad> &loads, DbError *err)
{
    for (const KeyedLoad &l : loads) {
        Dataset *ds = DataModule::find(l.dataset);
        if (!ds) {
            if (err)
                *err = {QStringLiteral("无法打开数据集 %1。").arg(l.dataset), {}};
            return false;
        }
        if (l.cancelPending) {
            ds->cancel();
            ds->cancelBatch();
        }
        if (!l.sql.isEmpty())
            ds->setSql(l.sql);
        for (auto it = l.params.constBegin(); it != l.params.constEnd(); ++it)
            ds->setParam(it.key(), it.value());
        if (!ds->open(err))
            return false;
    }
    return true;
}

} // namespace kv::lists
