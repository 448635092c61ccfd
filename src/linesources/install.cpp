#include "linesources/install.h"

#include "forms/picktarget.h"
#include "linesources/comupdatedialog.h"
#include "linesources/commoditylocate.h"
#include "linesources/commoditypicker.h"
#include "linesources/datachoice.h"
#include "linesources/documentlistwindow.h"
#include "linesources/excelwindow.h"
#include "linesources/mycontract.h"
#include "linesources/myinvoice.h"
#include "linesources/myprice.h"
#include "data/databusiness.h"
#include "linesources/fromtext.h"
#include "lists/listpage.h"
#include "lists/pagemenu.h"
#include "lists/recordcommands.h"
#include "forms/pagegrid.h"
#include "data/engine/dataset.h"
#include "linesources/pricecomupdate.h"
#include "forms/messages.h"

namespace kv::linesources {

namespace {

// "更新产品资料" of the goods lists: the chosen rows, in the order they were chosen, into the
// catalogue; the page reads its rows again when the update wrote.
void updateCatalogueFromList(lists::GenericListPage *page)
{
    const int code = page->descriptor().code;
    const QString title = QStringLiteral("更新选项");
    if (!listUpdatesCatalogue(code)) {
        showMessage(page, title, QStringLiteral("该列表不能更新商品资料。"));
        return;
    }
    Dataset *ds = page->dataset();
    PageGrid *grid = page->grid();
    QList<QVariantMap> rows;
    for (int row : grid ? grid->selectionOrder() : QList<int>{}) {
        QVariantMap values;
        for (int i = 0; ds && i < ds->fieldCount(); ++i)
            values.insert(ds->fieldDef(i).name, ds->valueAt(row, i));
        rows << values;
    }
    if (rows.isEmpty()) {
        showMessage(page, title, QStringLiteral("请先选定商品"));
        return;
    }
    TfrmPriceComUpdate dlg(ds->db(), code, rows, page);
    if (dlg.exec() == QDialog::Accepted)
        page->reload();
}

} // namespace

void installLineSources()
{
    for (int code : {101, 102, 103, 104, 105, 300, 301, 600})
        lists::registerPageMenuItem(code, {.caption = QStringLiteral("更新产品资料"), .run = updateCatalogueFromList});
    lists::registerSearchDialog(1, [](const lists::RecordRequest &r) {
        TfrmCommodityLocate dlg(r, r.parent);
        dlg.exec();
    });
    // An editor opens the commodity library with its line target: by default the search
    // with the picker beside it; with {"mode": "picker"} the picker alone on the last rows.
    forms::registerPicker(QStringLiteral("TfrmMyCommodity"),
                          [](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &options) {
                              auto lines = std::dynamic_pointer_cast<LineTarget>(target);
                              if (!lines) {
                                  showMessage(parent, QStringLiteral("我的商品库"),
                                              QStringLiteral("商品库只能把商品导入单据的明细。"));
                                  return;
                              }
                              if (options.value(QStringLiteral("mode")).toString() == QLatin1String("picker"))
                                  openCommodityPicker(parent, lines);
                              else
                                  openCommoditySearch(parent, lines);
                          });
    // A collector's text file into the lines of the opener's document ({"file": path}).
    forms::registerPicker(QStringLiteral("TfrmFromText"), [](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &options) {
        auto lines = std::dynamic_pointer_cast<LineTarget>(target);
        if (!lines) {
            showMessage(parent, QStringLiteral("从文本文件导入资料"), QStringLiteral("文本文件只能导入单据的明细。"));
            return;
        }
        TfrmFromText::openFile(parent, lines, options.value(QStringLiteral("file")).toString());
    });
    // An earlier contract's lines into the target's contract ("出口合同", "进口合同").
    forms::registerPicker(QStringLiteral("TfrmMyContract"), [](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &) {
        auto lines = std::dynamic_pointer_cast<LineTarget>(target);
        if (!lines || !lines->lines() || lines->kind() == LineKind::Quotation) {
            showMessage(parent, QStringLiteral("我的合同"), QStringLiteral("合同明细只能导入合同、出运单据、进出仓单或样品。"));
            return;
        }
        TfrmMyContract dlg(lines->lines()->db(), lines, parent);
        dlg.exec();
    });
    // An export invoice's lines into the target's purchase or processing contract ("外销发票").
    forms::registerPicker(QStringLiteral("TfrmMyInvoice"), [](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &) {
        auto lines = std::dynamic_pointer_cast<LineTarget>(target);
        if (!lines || !lines->lines() || (lines->kind() != LineKind::Contract && lines->kind() != LineKind::Warehouse)) {
            showMessage(parent, QStringLiteral("我的外销发票"), QStringLiteral("外销发票的明细只能导入购货合同、委托加工合同或进出仓单。"));
            return;
        }
        TfrmMyInvoice dlg(lines->lines()->db(), lines, parent);
        dlg.exec();
    });
    // The catalogue update from the lines of the opener's document.
    forms::registerPicker(QStringLiteral("TfrmComUpdate"), [](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &) {
        auto lines = std::dynamic_pointer_cast<LineTarget>(target);
        if (!lines || !lines->lines()) {
            showMessage(parent, QStringLiteral("更新选项"), QStringLiteral("只能把单据的明细更新到商品库。"));
            return;
        }
        TfrmComUpdate dlg(lines, parent);
        dlg.exec();
    });
    // The line-source chooser of an editor, over the editor's line target.
    forms::registerPicker(QStringLiteral("TfrmDataChoice"), [](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &) {
        auto lines = std::dynamic_pointer_cast<LineTarget>(target);
        if (!lines) {
            showMessage(parent, QStringLiteral("数据来自..."), QStringLiteral("只能把数据导入单据的明细。"));
            return;
        }
        TfrmDataChoice dlg(lines, parent);
        dlg.exec();
    });
    // The commodity lists of earlier documents, into the lines of the opener's document.
    for (const DocumentList which : {DocumentList::Contract, DocumentList::Shipped, DocumentList::Quoted})
        forms::registerPicker(documentListPicker(which), [which](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &) {
            auto lines = std::dynamic_pointer_cast<LineTarget>(target);
            if (!lines || !lines->lines()) {
                showMessage(parent, documentListCaption(which), QStringLiteral("只能把商品导入单据的明细。"));
                return;
            }
            openDocumentList(which, parent, lines);
        });
    // Lines from a worksheet into the lines of the opener's document.
    forms::registerPicker(QStringLiteral("TfrmExcel"), [](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &) {
        auto lines = std::dynamic_pointer_cast<LineTarget>(target);
        if (!lines || !lines->lines()) {
            showMessage(parent, QStringLiteral("从EXCEL中导入商品资料"), QStringLiteral("只能把EXCEL中的资料导入单据的明细。"));
            return;
        }
        TfrmExcel dlg(lines->lines()->db(), lines, parent);
        dlg.exec();
    });
    // A quotation (an inquiry for purchase and processing contracts) taken whole into the
    // target's document; without a target ({"module": code}) it only shows the list.
    forms::registerPicker(QStringLiteral("TfrmMyPrice"), [](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &options) {
        auto lines = std::dynamic_pointer_cast<LineTarget>(target);
        const Db db = lines && lines->lines() ? lines->lines()->db() : dtmdlBusiness->ADOConnection1;
        TfrmMyPrice dlg(db, lines, options.value(QStringLiteral("module")).toInt(), parent);
        dlg.exec();
    });
}

} // namespace kv::linesources
