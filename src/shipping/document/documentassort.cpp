// "配色配码" of the shipping-document editor: the colour and size assortment of a line in the
// assortment window's shipping mode, its rows kept with the document and written by its save.
#include "shipping/document/documentedit.h"

#include "contracts/order/assort.h"
#include "contracts/order/linesides.h"
#include "forms/messages.h"

namespace kv::shipping {

void TfrmDocument1::openAssortments()
{
    // A value still being typed in the grid is posted first, so that the checks, the save and the
    // defaults below see it.
    grid_->commitEdit();
    if (lines_->isEmpty() || lines_->recNo() < 0)
        return;
    // The columns are the document's size names.
    QStringList titles;
    bool named = false;
    // titles gets twelve entries in any case, so that position n - 1 stands for size n. With s1 =
    // "S" and s3 = "L" it starts "尺码搭配|S", "", "尺码搭配|L". One named size is enough to go on.
    for (int n = 1; n <= 12; ++n) {
        const QString name = document_->str(QStringLiteral("s%1").arg(n));
        named = named || !name.isEmpty();
        titles << (name.isEmpty() ? QString() : QStringLiteral("尺码搭配|") + name);
    }
    if (!named) {
        showMessage(this, messageTitle(), QStringLiteral("请先设置尺码！"));
        return;
    }
    // The line needs its id: what is pending is written first.
    if (isDirty() && !SaveData())
        return;
    const QVariant id = lines_->value(QStringLiteral("id"));
    const QString key = number();
    // The rows of the whole document are loaded once and reused for its other lines, which keeps
    // unsaved changes in them. They are loaded again only for another number or when the dataset
    // is closed.
    if (assortsOf_.compare(key, Qt::CaseInsensitive) != 0 || !assorts_->isOpen()) {
        assorts_->clearFilter();
        assorts_->setSql(QStringLiteral("select * from assort where category='发票' and id in (select id from details where invoice_id=:n)"
                                        " order by id, item"));
        assorts_->setParam(QStringLiteral("n"), key);
        DbError err;
        if (!assorts_->open(&err)) {
            showMessage(this, messageTitle(), err.message);
            return;
        }
        assorts_->fetchAll();
        // Set only after a successful open, so a failed load is not taken for this document's
        // rows.
        assortsOf_ = key;
    }
    contracts::showRows(*assorts_, QStringLiteral("id"), id);

    contracts::AssortContext c;
    c.mode = contracts::AssortContext::Mode::Shipping;
    c.rows = assorts_;
    c.sizeTitles = titles;
    const auto text = [](const QVariant &v) { return v.isNull() ? QString() : QString::number(v.toDouble()); };
    // Start values for a row added in the dialog. A line of 60, 40 and 35 gives measctn
    // "60X40X35"; a null width leaves its place empty, "60XX35".
    c.newRow = {{QStringLiteral("id"), id},
                {QStringLiteral("invoice_id"), key},
                {QStringLiteral("gsitem"), lines_->value(QStringLiteral("gsitem"))},
                {QStringLiteral("category"), QStringLiteral("发票")},
                {QStringLiteral("measctn"), text(lines_->value(QStringLiteral("length"))) + QLatin1Char('X') + text(lines_->value(QStringLiteral("width")))
                                                + QLatin1Char('X') + text(lines_->value(QStringLiteral("height")))}};
    // These fields are copied only when the line dataset has them.
    for (const char *f : {"description", "qtyctn", "grsctn", "netctn", "length", "width", "height", "客户订单"})
        if (lines_->hasField(QString::fromUtf8(f)))
            c.newRow.append({QString::fromUtf8(f), lines_->value(QString::fromUtf8(f))});
    c.gsitem = lines_->str(QStringLiteral("gsitem"));
    c.description = lines_->value(QStringLiteral("description")).toString();
    c.descriptionC = lines_->value(QStringLiteral("description_c")).toString();
    c.unit = lines_->str(QStringLiteral("unit"));
    c.quantity = lines_->num(QStringLiteral("quantity"));
    c.memoryOwner = this;
    c.document = key;
    c.readOnly = isReadOnly();
    contracts::TfrmAssort dialog(c, this);
    // The dialog works directly on assorts_ through c.rows, so nothing has to be copied back when
    // it closes.
    dialog.exec();
}

} // namespace kv::shipping
