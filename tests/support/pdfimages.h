#pragma once
// The pictures of a PDF file as poppler's pdfimages lists them: each placement on a page and
// the distinct picture objects placed.
#include <QProcess>
#include <QSet>
#include <QStringList>

namespace kvtest {

struct PdfImages {
    int placements = 0;
    int objects = 0;
    QStringList sizes; // "width x height" in pixels of each placement, in page order
};

// Runs "pdfimages -list"; a finished run with nothing listed gives zeros.
inline PdfImages listPdfImages(const QString &pdf)
{
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    list.waitForFinished(30000);
    PdfImages out;
    QSet<QString> objects;
    for (const QString &line : QString::fromLatin1(list.readAllStandardOutput()).split(u'\n').mid(2)) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() > 11) {
            ++out.placements;
            objects << f[10];
            out.sizes << f[3] + u'x' + f[4];
        }
    }
    out.objects = int(objects.size());
    return out;
}

} // namespace kvtest
