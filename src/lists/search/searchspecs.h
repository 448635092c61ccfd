#pragma once
// The record searches of the list pages, declared: one SearchDialogSpec per dialog (window
// class, caption, the pages it serves, base query, criteria, fixed kind or state condition).
#include "lists/search/searchmodel.h"

namespace kv::lists::search {

// Every record search, in the order of the pages.
const QList<SearchDialogSpec> &searchDialogs();
// The search of a window class ("TfrmContractLocate"); nullptr when there is none.
const SearchDialogSpec *searchDialog(const QString &windowClass);
// The search a page's Find opens; nullptr when the page has none here.
const SearchDialogSpec *searchDialogFor(int moduleCode);

} // namespace kv::lists::search
