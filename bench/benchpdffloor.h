#pragma once
// The library floor of a PDF output: QPdfWriter alone drawing the items of the prepared
// pages (texts in their rectangles with the program's fonts and alignment, lines, frames, filled
// backgrounds, pictures) at the resolution the program writes at, with nothing of the report
// engine's drawing in between. Pictures that the pages name by reference are read and
// decoded as the program's pass over the pages does (PicturePass), so the floor holds the
// same pictures. An output benchmark prints it beside the program's time:
//
//   report::PreparedReport pages = …;
//   const double took = …writePdf(pages, file)…;
//   const double floor = bench::pdfFloorMs(pages, dir.filePath("floor.pdf"));
//   bench::printOutput("PDF", took, floor);
#include "platform/report/reportpages.h"

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>
#include <cstdio>

namespace bench {

// QPdfWriter drawing the items of every page into `path`; the milliseconds it took.
inline double pdfFloorMs(const kv::report::PreparedReport &r, const QString &path)
{
    using kv::report::ItemKind;
    QElapsedTimer t;
    t.start();
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    pdf.setPageSize(QPageSize(r.paperMm, QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    kv::report::PicturePass pictures(r, [&r] {
        QList<int> all;
        for (int i = 0; i < r.pageCount(); ++i)
            all << i;
        return all;
    }());
    QHash<QString, QFont> fonts;
    QString fontKey;
    const double dots = pdf.resolution() / 25.4; // device dots per mm
    auto rect = [dots](const QRectF &mm) {
        return QRectF(mm.x() * dots, mm.y() * dots, mm.width() * dots, mm.height() * dots);
    };
    for (int i = 0; i < r.pageCount(); ++i) {
        if (i > 0)
            pdf.newPage();
        const kv::report::Page page = pictures.next();
        for (const kv::report::PageItem &it : page.items) {
            const QRectF box = rect(it.rect);
            if (it.background.isValid())
                p.fillRect(box, it.background);
            p.setPen(QPen(it.color, it.lineWidth * dots));
            switch (it.kind) {
            case ItemKind::Line:
                p.drawLine(box.topLeft(), box.bottomRight());
                break;
            case ItemKind::Rect:
                p.drawRect(box);
                break;
            case ItemKind::Picture:
                if (const QImage image = pictures.image(it); !image.isNull())
                    p.drawImage(box, image);
                break;
            default: {
                // The fonts the program prints with (Latin before CJK, so that digits stay text),
                // each made once and set only when it changes, as a program drawing these pages
                // straight would: each setFont resolves the font again.
                const QString key = it.family + QString::number(it.fontSize) + QChar(it.bold ? 'b' : '-')
                    + QChar(it.italic ? 'i' : '-') + QChar(it.underline ? 'u' : '-');
                if (key != fontKey) {
                    auto f = fonts.find(key);
                    if (f == fonts.end())
                        f = fonts.insert(key, kv::report::reportFont(it.family, it.fontSize, it.bold, it.italic, it.underline));
                    p.setFont(*f);
                    fontKey = key;
                }
                QTextOption o(Qt::Alignment(it.align));
                o.setWrapMode(it.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
                p.drawText(box, it.kind == ItemKind::RichText ? it.plainText() : it.text, o);
                break;
            }
            }
            // Frame sides as the item names them: left, top, right, bottom.
            if (it.frame & 1) p.drawLine(box.topLeft(), box.bottomLeft());
            if (it.frame & 2) p.drawLine(box.topLeft(), box.topRight());
            if (it.frame & 4) p.drawLine(box.topRight(), box.bottomRight());
            if (it.frame & 8) p.drawLine(box.bottomLeft(), box.bottomRight());
        }
    }
    p.end();
    return double(t.nsecsElapsed()) / 1e6;
}

// One output's line: what it took, its library floor and the ratio.
inline void printOutput(const char *what, double took, double floor, const char *library = "QPdfWriter")
{
    printf("  %-44s %9.1f ms   floor (%s alone, the same items) %8.1f ms   %.2fx\n", what, took, library, floor,
           floor > 0 ? took / floor : 0.0);
}

} // namespace bench
