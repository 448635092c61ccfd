#pragma once
// Qt's own texts (the buttons of message boxes and dialogs: 确定, 取消, 是, 否, the context
// menus of line edits, the file dialog) in Chinese, from the translations that come with Qt.
namespace kv {

// Installs Qt's Chinese translation for the whole process; false when it is not installed
// on this machine (Qt's texts then stay English).
bool loadQtTranslation();

} // namespace kv
