#pragma once
// The declarations that the shipping-document editor (TfrmDocument1) and the read-only view
// (TfrmDocument) share: the header fields of the pages "主要信息", "商品信息" and "报关及船务", the
// line columns, the purchase records', payments' and attachment pages' columns. Each window
// hands its own lists and commands; a button whose command the window does not hand is left
// out, so a view shows no button that does nothing.
#include "forms/form.h"
#include "forms/linegrid.h"

#include <QStringList>
#include <functional>

class QBoxLayout;
class QRadioButton;
class QScrollArea;

namespace kv {
class Dataset;
namespace lists {
struct PrintRequest;
}
}

namespace kv::shipping {

// The lists and commands of the header fields.
struct HeaderHooks {
    Dataset *customers = nullptr;
    Dataset *forwarders = nullptr;
    Dataset *countries = nullptr;
    std::function<void()> pickCustomer, pickTerms, pickLoadPort, pickDestPort, showForwarder, sortLines;
};

QList<forms::FieldSpec> mainPageFields(const HeaderHooks &h);
QList<forms::FieldSpec> shippingPageFields(const HeaderHooks &h);
QList<forms::FieldSpec> goodsPageFields(const HeaderHooks &h);

// The commands of the line columns' buttons.
struct LineHooks {
    std::function<void(int)> catalogue, hsCode, assortment, packingList;
};
// The editor's line columns (before the sights are applied).
QList<forms::LineColumn> documentLineColumns(const LineHooks &h);
// The purchase records' columns (each field once).
QList<forms::LineColumn> purchaseRecordColumns();
// The payments page's columns.
QList<forms::LineColumn> documentPaymentColumns();
// The payments grid of the payments page (read-only, its columns) with the notice shown in its
// place to a person who may not see payments ("PaymentsHidden"), both added to `layout`.
forms::LineGrid *addPaymentsGrid(QWidget *host, QBoxLayout *layout, Dataset *rows);
// Shows the payments grid, or the notice in its place.
void showPaymentsGrid(forms::LineGrid *grid, bool visible);
// The settled-price format of the header's `prcsize` ("" for none or 5 and 6: the format
// stays as it was).
QString documentPriceFormat(const Dataset &header);
// The inspection (0) and claims (1) pages' columns.
QList<forms::LineColumn> attachmentColumns(int which);

// A page that scrolls when the window is small (Enter moves on in it).
QScrollArea *scrollPage(QWidget *parent, QWidget *content);
// The template source of "打印单证": "系统默认单证摸版" (checked) and "用户自定义单证摸版".
QWidget *templateSourceBox(QWidget *parent, QRadioButton **system, QRadioButton **custom);
// A template file of the user's own for the request; false when the choice was cancelled.
bool pickOwnTemplate(QWidget *parent, lists::PrintRequest &r);

// The fields of `all` named in `fields`, in the order of `fields`.
QList<forms::FieldSpec> selectFields(const QList<forms::FieldSpec> &all, const QStringList &fields);
// The columns of `all` named in `fields`, in the order of `fields`; a field with no column in
// `all` is left out.
QList<forms::LineColumn> selectColumns(const QList<forms::LineColumn> &all, const QStringList &fields);

} // namespace kv::shipping
