#include "forms/windowsready.h"

#include "forms/firstpaint.h"
#include "platform/rtf/rtfcodepage.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QStyle>
#include <QTextLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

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

// The heap memory a window is made of, its backing store among it, asked of the system once
// now and kept: each page the process first writes costs a trap into the kernel (20-50 us on
// some virtual machines; the first editor writes some 2,000 new pages, each one opened after it
// a new backing store of some 900). The allocator then hands out blocks up to 32 MB from this
// heap and keeps up to 64 MB of it free rather than giving it back, so a closed window's
// memory, its backing store too, serves the next without new pages.
void keepWindowMemory()
{
#if defined(__GLIBC__)
    constexpr int kLargestFromHeap = 32 << 20;
    constexpr int kKeptFree = 64 << 20;
    constexpr size_t kPrepared = 16u << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
    mallopt(M_TRIM_THRESHOLD, kKeptFree);
    if (void *block = malloc(kPrepared)) {
#ifndef MADV_POPULATE_WRITE
        constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14; older kernels refuse it
#endif
        const auto page = quintptr(sysconf(_SC_PAGESIZE));
        const quintptr from = (quintptr(block) + page - 1) & ~(page - 1);
        const quintptr to = (quintptr(block) + kPrepared) & ~(page - 1);
        // All the pages in one call; where the kernel refuses that, one write to each.
        if (to <= from || madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) != 0)
            for (quintptr at = from; at < to; at += page)
                *reinterpret_cast<volatile char *>(at) = 0;
        free(block);
    }
#endif
}

} // namespace

void prepareWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    keepWindowMemory();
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
