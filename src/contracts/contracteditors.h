#pragma once
// The export contract editor and the purchase contract editor work on the same datasets of
// the main data module (the contract, its lines): before one of them loads a contract, the
// other settles its changes (save, discard or stay) and closes.
class QWidget;

namespace kv::contracts {

// Closes every open contract editor but `keep` (the opener's own window, may be null) after
// it settled its changes; false when the user stays with one (nothing is loaded then).
bool closeOtherContractEditors(const QWidget *keep);

} // namespace kv::contracts
