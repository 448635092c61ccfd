#pragma once
// What a list page is: one descriptor per module code says which dataset the page lists,
// with which SQL, view scope, period column and fixed conditions, which partner lists its
// lookup columns need, its columns with their captions and rules by rights, the commands it
// fixes after the refresh and its caption. The generic list page (listpage.h) loads any of
// them; adding a page is adding a descriptor (see docs/ARCHITECTURE.md).
#include "lists/listfigures.h"
#include "lists/listfilter.h"
#include "lists/thumbnailsource.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::lists {

// A partner list (or another pick list) that the page's lookup columns and editors use.
struct PartnerList {
    QString dataset;          // "TdtmdlBusiness.adodtstCustomer"
    QString select;           // fixed text up to the where clause: "select * from customer"
    QStringList conditions;   // fixed conditions ("fenlei='客户'")
    QString refItem;          // set: the person's reference scope for (refItem, refCategory)
    QString refCategory;      //      narrows the list (CheckRefrence)
    bool viewScope = false;   // the page's own view scope narrows the list
    QString tail;             // " order by cust_id"
    bool first = false;       // move to the first row after the open
    bool onlyWhenClosed = false; // opened with its own text, and only when it is closed
};

struct ColumnSpec {
    QString field;
    QString caption;
    ColumnRule rule = ColumnRule::Keep;
};

struct PageDescriptor {
    int code = 0;             // ModuleCode
    QString caption;          // navigation caption
    QString item;             // the CheckPermit item
    QString title;            // the caption over the commands ("当前功能：…")
    QString dataset;          // page dataset, "TdtmdlBusiness.adodtstPrice1"
    QString grid;             // grid name ("dxDBGrid3"): its column widths are kept by it
    QString keyField;         // the record key of the commands
    QString sql;              // page text; "{where}" is replaced by the page filter
    QVariantMap sqlParams;    // values of parameters that the page text itself names
    bool viewScope = true;    // false: every record whatever the person's scope
    QString scopeColumn;      // prefix of the scope and period columns ("a.")
    QString dateColumn;       // period column; empty: no period
    QStringList conditions;   // fixed conditions of the page
    QVariantMap conditionParams;
    bool onDay = false;       // the page lists one day (":d"), not a period
    bool categoryFilter = false; // the commodity category of the tree narrows the page
    QString contractType;     // the contract pages: loaded through ChoiceDataAll
    bool thumbnails = false;  // a picture column with the commodity's small photo
    bool hasThumbnailVariant = false; // the page comes twice, with and without thumbnails
    ThumbnailSource thumbnailSource; // where the thumbnails are (no fields: photo by keyField)
    // The page comes twice, chosen by a flag of the settings row yuqi (the order summary by
    // showgh): this descriptor is the one while the flag is `variantOn`.
    QString variantSetting;
    bool variantOn = false;
    QList<PartnerList> lists; // loaded before the page, in order
    QList<PartnerList> editorLists; // loaded before an editor of the page opens
    QStringList opens;        // datasets opened after the page (details of its current row)
    QList<ColumnSpec> columns;
    QStringList dateFields;   // computed columns that hold dates (shown as dates)
    QHash<QString, bool> commands; // command states fixed after the refresh
    QStringList sums;         // footer sums in statistics mode
    // Columns shown only while a column of the settings row yuqi holds a value (the
    // follow-up page's shipped and purchase amounts with chyue "按出货金额").
    struct SettingColumns {
        QString setting, value;
        QStringList fields;
    };
    QList<SettingColumns> settingColumns;
    // What the page does besides listing:
    bool searchable = true;   // "查找" opens a search dialog
    bool contractCosts = false; // the contracts' cost per dollar (CalAvgCost) in the footers
    bool exchangeCostFooter = false; // the cost sheets' exchange cost in the `usdcost` footer
    QString executionKey;     // "履约" opens the execution view by this field (empty: none)
    bool doubleClickExecutes = false; // a double click runs "履约" instead of "编辑"
    bool stockUpCommand = false; // "备货" is offered
    bool pictureCommand = false; // "图片" is offered (a picture source follows the page)
};

// Every list page, in module-code order of the navigation: the pages of the registered
// document kinds and the other pages.
QList<const PageDescriptor *> pageDescriptors();
// The descriptor of a navigation caption (nullptr when it has none). The commodity page has
// a variant with thumbnails (`pictures`) and one without.
const PageDescriptor *descriptorFor(const QString &caption, bool pictures = false);
const PageDescriptor *descriptorForCode(int code, bool pictures = false);
// Captions of every descriptor (each once).
QStringList pageCaptions();
// The descriptor of a module code in the form a setting chooses (`on`: the one whose
// variantOn is true); a page without such forms: its only descriptor.
const PageDescriptor *descriptorVariant(int code, bool on);

// Pieces for declaring pages (texts in UTF-8).
PageDescriptor makePage(int code, const char *caption, const char *title, const char *dataset, const char *grid,
                        const char *key, const char *sql);
PartnerList makeList(const char *dataset, const char *select, QStringList conditions = {}, const char *tail = "");
// A partner list narrowed by the person's reference scope of (item, category).
PartnerList makeRefList(const char *dataset, QStringList conditions, const char *item, const char *category);
// Command states fixed after the refresh: the space-separated commands off, then on.
QHash<QString, bool> fixedCommands(const char *off, const char *on = "");
void setColumnRule(PageDescriptor &d, const char *field, ColumnRule rule);

// What a load is given besides the descriptor.
struct PageLoad {
    int scopeLevel = ScopeMissing;
    bool periodOn = false;
    QDate periodStart, periodEnd;
    QDate day;                // onDay pages
    int categoryLevel = 0;    // 0: no category; 1 to 4: category, category1 … category3
    QString categoryText;
};

struct PageQuery : BoundQuery {
    BoundQuery filter;        // the page filter on its own
};
// The page query of a descriptor. The view scope, the period (unless off) and the fixed
// conditions form the filter; every value is bound.
PageQuery pageQuery(const PageDescriptor &d, const PageLoad &in);
// The query of a partner list: its fixed conditions, then the reference scope
// (`referenceScope`, used when the list names a reference pair) or the page's view scope.
PageQuery partnerListQuery(const PartnerList &l, const QString &referenceScope, int scopeLevel);

} // namespace kv::lists
