/*
 * Holds back the reads of page rows until a page shows or code asks for the rows. Each pending
 * entry pairs a dataset with the function that reads it and leaves the list before that function
 * runs, so one deferral leads to one read at most.
 */
#include "forms/deferredreads.h"

#include "data/engine/dataset.h"

#include <algorithm>

namespace kv::forms {

void DeferredReads::defer(int page, Dataset *d, std::function<void()> read)
{
    std::erase_if(waiting_, [d](const Entry &e) { return e.dataset == d || !e.dataset; });
    if (d && d->isOpen())
        d->close();
    waiting_.push_back({page, d, std::move(read)});
}

void DeferredReads::run(std::size_t at) const
{
    // Taken out first: a read that asks for its own rows again finds them read.
    const std::function<void()> read = std::move(waiting_[at].read);
    // Tested before the erase below destroys the entry; a dataset deleted while it waited loses
    // its entry without a read.
    const bool alive = !waiting_[at].dataset.isNull();
    waiting_.erase(waiting_.begin() + std::ptrdiff_t(at));
    if (alive && read)
        read();
}

Dataset *DeferredReads::need(Dataset *d) const
{
    for (std::size_t i = 0; i < waiting_.size(); ++i)
        if (waiting_[i].dataset == d) {
            run(i);
            break;
        }
    return d;
}

void DeferredReads::pageShown(int page) const
{
    for (std::size_t i = 0; i < waiting_.size();)
        if (waiting_[i].page == page)
            run(i);
        else
            ++i;
}

void DeferredReads::readAll() const
{
    while (!waiting_.empty())
        run(0);
}

bool DeferredReads::waiting(const Dataset *d) const
{
    return std::any_of(waiting_.begin(), waiting_.end(), [d](const Entry &e) { return e.dataset == d; });
}

} // namespace kv::forms
