#pragma once
// Rows of an editor's pages that the window does not show when it opens (a partner's histories,
// a contract's stocking, a shipping document's inspection records): each is read when its page
// first shows, or when code asks for it (a print over every page, a command that works on its
// rows), never at the open. A page not read holds nothing to save: its dataset stays closed, and
// the editor's save writes a page's rows only when they were read.
//
//   reads_.defer(kStockingPage, stocking_, [this] { openStocking(*stocking_, number(), &err); });
//   connect(pages_, &QTabWidget::currentChanged, this, [this](int page) { reads_.pageShown(page); });
//   Dataset *rows = reads_.need(stocking_); // read now if it was not yet
#include <QPointer>

#include <functional>
#include <vector>

namespace kv {
class Dataset;
}

namespace kv::forms {

class DeferredReads {
public:
    // `read` reads `d`, the rows of page `page`, the first time a call below needs them.
    // Deferring a dataset again (the editor shows another record, its changes settled) replaces
    // what was pending for it and closes the rows it holds, so that nothing shows or saves them
    // for the other record.
    void defer(int page, Dataset *d, std::function<void()> read);
    // `d`, read now if it was not yet.
    Dataset *need(Dataset *d) const;
    // The rows of page `page`, read now if they were not yet.
    void pageShown(int page) const;
    // Every dataset still waiting.
    void readAll() const;
    bool waiting(const Dataset *d) const;

private:
    struct Entry {
        int page;
        QPointer<Dataset> dataset;
        std::function<void()> read;
    };
    void run(std::size_t at) const;
    mutable std::vector<Entry> waiting_;
};

} // namespace kv::forms
