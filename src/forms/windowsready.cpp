#include "forms/windowsready.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QSettings>
#include <QStyle>
#include <QTextLayout>

namespace kv::forms {

void prepareWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The icons every tool bar and grid asks the style for: their pictures read through the
    // image readers, which loads the format plugins once.
    QStyle *style = QApplication::style();
    for (QStyle::StandardPixmap icon : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        style->standardIcon(icon).pixmap(16);
    // The application's font, its bold face and the Chinese face it falls back on: a line
    // of both scripts laid out as a label or an edit lays its text out.
    for (bool bold : {false, true}) {
        QFont font = QApplication::font();
        font.setBold(bold);
        QTextLayout layout(QStringLiteral("合同编辑 保存 Aa0.,-"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QFontMetrics(font).horizontalAdvance(QStringLiteral("合同 Aa0"));
    }
    // The program's settings file, read by the grids' column settings of every editor.
    QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).contains(QStringLiteral("PATH"));
}

} // namespace kv::forms
