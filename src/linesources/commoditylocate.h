#pragma once
// The commodity search TfrmCommodityLocate ("查找商品") on the search dialogs' window and
// criterion model, with the commodity search's own parts: the four-level category cascade,
// "全部", the refusal of a search that narrows nothing, and two places for the result.
//
// On the commodity page (the page's Find, registered for module code 1) it narrows the
// page's list, with or without thumbnails as the page shows it, and closes:
//
//   TfrmCommodityLocate dlg(request, parent);   // request from the page's Find
//   dlg.exec();
//
// From a document editor it searches with the rights of "商品资料" read as a value (neither
// the editor's nor the page's rights change), fills the commodity library picker beside it
// and stays open, modal, so that the user searches and picks in turn; closing it closes the
// picker:
//
//   TfrmCommodityLocate dlg(lineTarget, editor);
//   dlg.exec();
#include "data/engine/db.h"
#include "linesources/commoditysearch.h"
#include "linesources/linetarget.h"
#include "lists/search/searchdialog.h"

class QCheckBox;
class QComboBox;

namespace kv::linesources {

class TfrmMyCommodity;

class TfrmCommodityLocate : public lists::search::SearchDialog {
    Q_OBJECT
public:
    TfrmCommodityLocate(const lists::RecordRequest &page, QWidget *parent = nullptr);
    TfrmCommodityLocate(LineTargetPtr target, QWidget *parent = nullptr);

    // "查找": a refusal or a value that does not convert gets a message and changes nothing.
    bool search() override;

    CommodityResult result() const { return result_; }
    // The rights the search is made with: the page's own, or those of "商品资料".
    const ItemRights &searchRights() const { return rights_; }
    QCheckBox *allBox() const { return allBox_; }
    // The lists of the category cascade (商品大类 … 商品细类).
    QList<QComboBox *> categoryLists() const;
    // The picker this search filled (null before the first search from an editor).
    TfrmMyCommodity *picker() const;

private:
    TfrmCommodityLocate(CommodityResult result, const lists::RecordRequest &request, LineTargetPtr target,
                        QWidget *parent);
    void buildCascade();
    void fillChildren(int level);

    CommodityResult result_;
    lists::RecordRequest request_;
    LineTargetPtr target_;
    ItemRights rights_;
    Db db_;
    QCheckBox *allBox_ = nullptr;
};

} // namespace kv::linesources
