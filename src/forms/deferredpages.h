#pragma once
// Pages of an editor that the window does not show when it opens (a contract's attachments,
// stocking and suppliers, a quotation's follow-ups): the tab is there from the open, its widgets
// are made the first time the page shows or code asks for them. What a page binds is the
// editor's datasets, which hold their rows (and their edits) whether the page is built or not.
//
//   stockingPage_ = pageBuilds_.add(pages_, "备货数量", [this](QWidget *page) { return buildStockingPage(page, stocking_); });
//   connect(pages_, &QTabWidget::currentChanged, this, [this](int page) { pageBuilds_.need(page); });
//   pageBuilds_.need(stockingPage_); // built now if it was not yet
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QTabWidget;

namespace kv::forms {

class DeferredPages {
public:
    // Adds a page to `tabs` under `caption` and returns its index; `build` makes its content on
    // the page it is given (which lays it out to fill the page) when it is first needed.
    int add(QTabWidget *tabs, const QString &caption, std::function<QWidget *(QWidget *page)> build);
    // The content of page `index`, built now if it was not yet; nullptr for a page not added here.
    QWidget *need(int index);
    bool built(int index) const;

private:
    struct Page {
        QPointer<QWidget> page;
        QPointer<QWidget> content;
        std::function<QWidget *(QWidget *)> build;
    };
    std::map<int, Page> pages_;
};

} // namespace kv::forms
