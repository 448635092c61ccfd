/*
 * Supplies picture sizes for Excel templates from an INI file of named sections. A table in code
 * gives the default text, which is written only to a path where nothing stands yet. Each size
 * lookup loads the file afresh, so an edited size counts from the next call.
 */
#include "platform/excel/excelini.h"

#include "platform/ini/gbkini.h"

#include <QDir>
#include <QFileInfo>

namespace kv::excel {

namespace {
// Writer and reader share these two keys; a changed spelling would leave the values in existing
// files unfound and bring the fallback sizes.
const QString kWidth = QStringLiteral("产品图片宽");
const QString kHeight = QStringLiteral("产品图片高");
} // namespace

QString defaultExcelIniText()
{
    struct Section {
        const char *name;
        int width, height;
    };
    static const Section sections[] = {
        {"报价单1", 230, 100}, {"报价单2", 80, 50},   {"报价单3", 300, 200}, {"双列报价单", 230, 100},
        {"询价单1", 230, 100}, {"询价单2", 80, 50},   {"询价单3", 300, 200}, {"双列询价单", 230, 100},
        {"出口合同1", 230, 100}, {"出口合同2", 230, 100}, {"出口合同3", 230, 100}, {"出口合同4", 230, 100},
        {"订单细节", 230, 100}, {"形式发票1", 230, 100}, {"形式发票2", 230, 100},
        {"购货合同1", 230, 100}, {"购货合同2", 230, 100}, {"购货合同3", 230, 100}, {"购货合同4", 230, 100},
        {"产品目录1", 230, 100}, {"产品目录2", 230, 100},
    };
    ini::GbkIni file;
    for (const Section &s : sections) {
        const QString name = QString::fromUtf8(s.name);
        file.setValue(name, kWidth, QString::number(s.width));
        file.setValue(name, kHeight, QString::number(s.height));
    }
    return file.text() + QStringLiteral("\r\n");
}

bool ensureExcelIni(const QString &path, QString *error)
{
    // Existence alone decides and the content is not looked at, so edited sizes survive.
    if (QFileInfo::exists(path))
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("不能建立文件夹“%1”。").arg(QFileInfo(path).absolutePath());
        return false;
    }
    return ini::writeGbkText(path, defaultExcelIniText(), error);
}

QSize pictureBox(const QString &iniPath, const QString &section)
{
    ini::GbkIni file;
    if (!file.load(iniPath))
        return kDefaultPictureBox;
    // For example, a width of 0 with a height of 60 gives 230 × 60.
    auto side = [&](const QString &key, int fallback) {
        const auto v = file.intValue(section, key);
        return v && *v > 0 ? *v : fallback;
    };
    return {side(kWidth, kDefaultPictureBox.width()), side(kHeight, kDefaultPictureBox.height())};
}

} // namespace kv::excel
