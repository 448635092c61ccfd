/*
 * Decides from plain flags whether a command may run and words its progress and closing messages.
 * It keeps no state and touches no widgets, so the answers depend on the arguments alone.
 */
#include "masterdata/catalogue/pagecommands.h"

#include <QtGlobal>

namespace kv::catalogue {

// The order of the checks decides which message wins when both fail: an export without right and
// selection reports the right, a print reports the selection. Cases that break go on to the shared
// selection check at the end; the others return their own answer.
std::optional<QString> selectionRefusal(PageCommand command, bool hasSelection, bool exportRight, bool updatePrice)
{
    const QString pickFirst = QStringLiteral("请先选定商品");
    switch (command) {
    case PageCommand::ExportSelected:
    case PageCommand::ExportText:
        if (!exportRight)
            return QStringLiteral("您没有导出的权限.");
        break;
    case PageCommand::Print:
        if (!hasSelection)
            return pickFirst;
        if (!exportRight)
            return QStringLiteral("您没有打印资料的权限.");
        return std::nullopt;
    // An empty selection is let through here.
    case PageCommand::PrintOptions:
        if (!exportRight)
            return QStringLiteral("您没有打印资料的权限.");
        return std::nullopt;
    case PageCommand::UpdatePrices:
        if (!updatePrice)
            return QStringLiteral("您没有更新商品价格的权限.");
        break;
    case PageCommand::SavePictures:
        if (!hasSelection)
            return QStringLiteral("请先选定要导出图片的商品");
        return std::nullopt;
    case PageCommand::FitPictures:
    case PageCommand::Thumbnails:
        break;
    }
    if (!hasSelection)
        return pickFirst;
    return std::nullopt;
}

// Saving pictures shows the finished count, the others the item in work: done = 2 of 10 gives 2\10
// against 3/10. The cap holds the last step at 10/10.
QString progressText(PageCommand command, int done, int count)
{
    switch (command) {
    case PageCommand::SavePictures:
        return QString::number(done) + QLatin1Char('\\') + QString::number(count);
    case PageCommand::FitPictures:
    case PageCommand::Thumbnails:
        return QStringLiteral("正在生成:%1/%2").arg(qMin(done + 1, count)).arg(count);
    default:
        return QStringLiteral("正在导出:%1/%2").arg(qMin(done + 1, count)).arg(count);
    }
}

QString closingText(PageCommand command)
{
    switch (command) {
    case PageCommand::SavePictures:
        return QStringLiteral("图片已保存在指定的文件夹内");
    case PageCommand::FitPictures:
        return QStringLiteral("图片调整完毕.");
    case PageCommand::Thumbnails:
        return QStringLiteral("小图生成完毕.");
    default:
        return QStringLiteral("导出完成.");
    }
}

} // namespace kv::catalogue
