#include "forms/windowsready.h"

#include "forms/firstpaint.h"
#include "platform/rtf/rtfcodepage.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QStyle>
#include <QTextLayout>

namespace kv::forms {

namespace {

// The characters a window's text mostly is: printable ASCII and the 3,755 common Chinese
// characters (level 1 of GB 2312: rows 0xB0 to 0xD7 of the code, the last row ending at 0xF9).
QString commonCharacters()
{
    QByteArray text;
    for (char c = 0x21; c < 0x7F; ++c)
        text.append(c);
    for (int row = 0xB0; row <= 0xD7; ++row)
        for (int cell = 0xA1; cell <= 0xFE && !(row == 0xD7 && cell > 0xF9); ++cell)
            text.append(char(row)).append(char(cell));
    return rtf::fromGbk(text);
}

} // namespace

void prepareWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Every dialog and window opened from now on has its backing store's pages asked for at
    // once, as the editors do for theirs.
    prepareEveryFirstPaint();
    // The icons every tool bar and grid asks the style for: their pictures read through the
    // image readers, which loads the format plugins once.
    QStyle *style = QApplication::style();
    for (QStyle::StandardPixmap icon : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        style->standardIcon(icon).pixmap(16);
    // The application's font and the Chinese face it falls back on, plain and bold (grid
    // headers measure their titles in bold): the font files opened and the common characters'
    // glyphs measured (each glyph a text first shows is read from the font, some 10 us a
    // glyph), laid out as a label or an edit lays its text out.
    const QString characters = commonCharacters();
    for (bool bold : {false, true}) {
        QFont font = QApplication::font();
        font.setBold(bold);
        for (qsizetype at = 0; at < characters.size(); at += 256) {
            QTextLayout layout(characters.mid(at, 256), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
        }
    }
    // The program's settings file, read by the grids' column settings of every editor.
    QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).contains(QStringLiteral("PATH"));
}

} // namespace kv::forms
