#pragma once

namespace kv::linesources {

// The commodity search on the commodity page's Find, and the commodity library picker by
// its name "TfrmMyCommodity" for the document editors.
void installLineSources();

} // namespace kv::linesources
