#pragma once
// The rules of the commodity page's selection commands, without windows: which command is
// refused when, and the texts of the progress panel and the closing messages.
#include <QString>
#include <optional>

namespace kv::catalogue {

enum class PageCommand {
    SavePictures,    // "保存图片"
    ExportSelected,  // "导出所选商品"
    ExportText,      // "导出为文本文件"
    FitPictures,     // "调整图片大小"
    Thumbnails,      // "生成小图片"
    UpdatePrices,    // "更新选定产品价格"
    Print,           // "打印", "打印所选商品"
    PrintOptions,    // "打印选项"
};

// The refusal of a command, or nullopt when it may run, in the order the checks are made:
//   导出所选商品, 导出为文本文件: the export right ("您没有导出的权限."), then a selection;
//   打印, 打印所选商品: a selection ("请先选定商品"), then the export right ("您没有打印资料的权限.");
//   打印选项: the export right ("您没有打印资料的权限."); the dialog asks for a selection itself;
//   更新选定产品价格: the flag 更新商品价格 ("您没有更新商品价格的权限."), then a selection;
//   保存图片 ("请先选定要导出图片的商品"), 调整图片大小, 生成小图片 ("请先选定商品"): a selection.
std::optional<QString> selectionRefusal(PageCommand command, bool hasSelection, bool exportRight, bool updatePrice);

// The progress panel's text after `done` of `count` commodities ("正在导出:3/10").
QString progressText(PageCommand command, int done, int count);
// The closing message of a run that went through.
QString closingText(PageCommand command);

} // namespace kv::catalogue
