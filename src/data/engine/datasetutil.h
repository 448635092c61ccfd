#pragma once
// Small helpers for code that reads and writes through datasets and lists of rows.
#include "data/engine/dataset.h"

#include <bit>
#include <cstddef>

namespace kv {

// Opens a dataset, or reads it again when it is open and holds no changes not yet written
// (a window opened anew shows what other users changed meanwhile).
inline void readAgain(Dataset *d)
{
    if (!d)
        return;
    if (!d->isOpen())
        d->open();
    else if (!d->hasPendingChanges())
        d->requery();
}

// The rows that the next SQLite VALUES list of a grouped write takes, `left` rows remaining
// (at least one): `most`, the rest in lists of a power of two rows, so that a few texts serve
// every number of rows and each is prepared once.
constexpr std::size_t valuesListRows(std::size_t left, std::size_t most)
{
    return left >= most ? most : std::bit_floor(left);
}

} // namespace kv
