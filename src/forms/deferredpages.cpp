/*
 * Adds empty tab pages at once and fills each one the first time need() asks for it. The builder
 * is stored with its page under the tab's index, and later calls return the content already made.
 */
#include "forms/deferredpages.h"

#include "forms/bandedpaint.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::forms {

int DeferredPages::add(QTabWidget *tabs, const QString &caption, std::function<QWidget *(QWidget *page)> build)
{
    auto *page = new QWidget(tabs);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    const int index = tabs->addTab(page, caption);
    pages_[index] = {page, nullptr, std::move(build)};
    return index;
}

QWidget *DeferredPages::need(int index)
{
    const auto it = pages_.find(index);
    if (it == pages_.end() || !it->second.page)
        return nullptr;
    Page &p = it->second;
    // The builder is taken out before it runs, so it runs at most once, even if it calls need()
    // for its own page or returns null.
    if (!p.content && p.build) {
        const auto build = std::move(p.build);
        p.build = nullptr;
        p.content = build(p.page);
        if (p.content) {
            p.page->layout()->addWidget(p.content);
            paintInBands(p.content); // as the window's own panels
            p.content->show(); // a child added to a page on screen shows only when told
        }
    }
    return p.content;
}

// Only looks; it never triggers the building.
bool DeferredPages::built(int index) const
{
    const auto it = pages_.find(index);
    return it != pages_.end() && it->second.content;
}

} // namespace kv::forms
