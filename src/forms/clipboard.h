#pragma once
// The clipboard commands of an editor's "编辑" menu ("剪切", "复制", "粘贴", "撤消") on
// whatever has the focus: a text field (a line, text or plain-text edit, an editable combo or
// a spin box) does its own; a grid cell without an open editor copies its text, pastes into
// itself when it may be edited, and is emptied by "剪切" after the copy; "撤消" on a grid does
// nothing. False when the focus holds nothing these commands apply to.
class QWidget;

namespace kv::forms {

enum class ClipboardCommand { Cut, Copy, Paste, Undo };

bool runClipboardCommand(QWidget *focus, ClipboardCommand command);

} // namespace kv::forms
