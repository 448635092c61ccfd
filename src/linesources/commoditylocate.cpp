/*
 * Builds the commodity search dialog and carries its result to one of two places. The constructors
 * settle what kind of result is wanted, whose rights apply and which connection is read;
 * buildCascade then links the category lists so that a choice in one refills those below. search()
 * turns the entries into a bound query and either hands it to the request's showSearchResult and
 * closes, or fills the picker window and stays open. A refusal or a failed query shows a message
 * and returns false, leaving the dialog open.
 */
#include "linesources/commoditylocate.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "linesources/commoditylines.h"
#include "linesources/commoditypicker.h"
#include "forms/messages.h"
#include "forms/screenfit.h"
#include "forms/waitcursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QVBoxLayout>

namespace kv::linesources {

namespace {


// The target's lines come first, so a search from an editor reads the database of its own
// document; then the page's list, then the business module, and an empty Db if there is none of
// them.
Db connectionFor(const lists::RecordRequest &r, const LineTargetPtr &target)
{
    if (target && target->lines())
        return target->lines()->db();
    if (r.list)
        return r.list->db();
    return dtmdlBusiness ? dtmdlBusiness->connection() : Db();
}

// The page lists with thumbnails through adodtstCommodity1, without through adodtstCommodity2.
CommodityResult pageResult(const lists::RecordRequest &r)
{
    return r.list && r.list->name() == QLatin1String("adodtstCommodity1") ? CommodityResult::PageThumbnails
                                                                           : CommodityResult::Page;
}

// The request of a search opened from an editor: the rights of "商品资料" as a value.
lists::RecordRequest editorRequest(const LineTargetPtr &target, QWidget *parent)
{
    lists::RecordRequest r;
    r.moduleCode = target ? target->documentKind() : 0;
    r.parent = parent;
    r.rights = permitFor(connectionFor(r, target), QStringLiteral("商品资料"));
    return r;
}

} // namespace

TfrmCommodityLocate::TfrmCommodityLocate(const lists::RecordRequest &page, QWidget *parent)
    : TfrmCommodityLocate(pageResult(page), page, nullptr, parent)
{
}

TfrmCommodityLocate::TfrmCommodityLocate(LineTargetPtr target, QWidget *parent)
    : TfrmCommodityLocate(CommodityResult::Picker, editorRequest(target, parent), target, parent)
{
}

// db_ has to be worked out from target_, not from the parameter, which the move has emptied; this
// relies on target_ being declared before db_ in the class, since members are initialised in that
// order.
TfrmCommodityLocate::TfrmCommodityLocate(CommodityResult result, const lists::RecordRequest &request,
                                         LineTargetPtr target, QWidget *parent)
    : SearchDialog(commoditySearch(result), request, parent),
      result_(result),
      request_(request),
      target_(std::move(target)),
      rights_(request.rights),
      db_(connectionFor(request, target_))
{
    setObjectName(QStringLiteral("frmCommodityLocate"));
    allBox_ = new QCheckBox(QStringLiteral("全部"), this);
    allBox_->setObjectName(QStringLiteral("CheckBox22"));
    // Above the buttons.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(box->count() - 1, allBox_);
    buildCascade();
}

QList<QComboBox *> TfrmCommodityLocate::categoryLists() const
{
    QList<QComboBox *> out;
    for (int i : categoryCriteria())
        out << qobject_cast<QComboBox *>(entries(i).value(0));
    return out;
}

// There is one picker at a time, so it counts as this search's own only when the dialog is its
// parent.
TfrmMyCommodity *TfrmCommodityLocate::picker() const
{
    TfrmMyCommodity *p = TfrmMyCommodity::existing();
    return p && p->parent() == this ? p : nullptr;
}

void TfrmCommodityLocate::buildCascade()
{
    const QList<QComboBox *> lists = categoryLists();
    for (int level = 0; level < lists.size(); ++level) {
        if (!lists[level])
            return;
        // Choosing an entry shows its children in the list below, by its key.
        if (level + 1 < lists.size())
            connect(lists[level], &QComboBox::currentTextChanged, this, [this, level] { fillChildren(level + 1); });
    }
    fillChildren(0);
}

// Refills one list and, by calling itself, those below it. With four lists, a choice in list 1
// queries the children of its text for list 2; list 2 ends up blank, so list 3 is cleared without
// a query, and level 4 ends the recursion. A query that fails leaves its list empty.
void TfrmCommodityLocate::fillChildren(int level)
{
    const QList<QComboBox *> lists = categoryLists();
    if (level >= lists.size() || !lists[level])
        return;
    QStringList items;
    const QString parent = level == 0 ? QString() : lists[level - 1]->currentText().trimmed();
    if (level == 0 || !parent.isEmpty()) {
        const QString sql = level == 0 ? QStringLiteral("select item from commoditycategory where category=:c order by item")
                                       : QStringLiteral("select item from commoditycategory where parent=:c order by item");
        if (auto q = db_.exec(sql, {{QStringLiteral("c"), level == 0 ? QStringLiteral("大类") : parent}}))
            while (q->next())
                items << q->value(0).toString().trimmed();
    }
    QComboBox *box = lists[level];
    {
        // These changes can emit currentTextChanged, which is connected to fillChildren for the
        // next level; with signals blocked, the lists below are refilled once, by the call at the
        // end.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    fillChildren(level + 1); // the lists further down follow
}

bool TfrmCommodityLocate::search()
{
    if (result_ == CommodityResult::Picker) {
        if (!target_ || !target_->alive()) {
            showMessage(this, windowTitle(), targetGoneText());
            return false;
        }
        if (const auto refusal = catalogueRightsRefusal(rights_)) {
            showMessage(this, windowTitle(), *refusal);
            return false;
        }
    }
    CommoditySearchInput in;
    in.result = result_;
    in.scopeLevel = rights_.viewScope;
    in.all = allBox_->isChecked();
    in.dbKind = db_.isValid() ? db_.kind() : DatabaseKind;
    in.entries = readEntries();
    const lists::search::SearchBuild b = buildCommoditySearch(in);
    if (!b.query) {
        showMessage(this, windowTitle(), b.error);
        return false;
    }
    QString error;
    if (result_ != CommodityResult::Picker) {
        bool shown = false;
        if (request_.showSearchResult) {
            WaitCursor wait;
            shown = request_.showSearchResult(b.query->sql, b.query->params, &error);
        } else {
            error = QStringLiteral("这里打开的查找不能显示结果。");
        }
        if (!shown) {
            showMessage(this, windowTitle(), QStringLiteral("查找出错，列表保持原样。\n") + error);
            return false;
        }
        accept();
        return true;
    }
    // From an editor: the picker beside the search shows the result; the search stays open.
    const bool fresh = !TfrmMyCommodity::existing();
    // instance() may create the window, so fresh had to be read before this line. Only a new
    // window is placed; one the user has moved stays where it is.
    TfrmMyCommodity *p = TfrmMyCommodity::instance(this, target_, rights_);
    // A frame at x 100 and 400 wide has its right edge at 499, so the picker starts at 507.
    if (fresh)
        p->move(frameGeometry().topRight() + QPoint(8, 0));
    if (!p->showRows(b.query->sql, b.query->params, &error)) {
        showMessage(this, windowTitle(), QStringLiteral("查找出错，商品列表保持原样。\n") + error);
        return false;
    }
    p->show();
    if (fresh)
        forms::placeOnScreen(p); // beside the search, but never off the screen
    p->raise();
    return true;
}

} // namespace kv::linesources

#include "moc_commoditylocate.cpp"
