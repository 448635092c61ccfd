#pragma once
// A report printed as the program prints it, for the benchmarks: the template loaded, the
// links bound, laid out and written as PDF; one line with the layout's and the PDF's times and
// the memory the whole takes over `residentBefore` (call bench::resetPeakMemory() before the
// print data is read).
//
//   bench::resetPeakMemory();  const double before = bench::residentMiB();
//   …read the print data into links…
//   bool ok = bench::layOutPdf(KORVALIS_TEMPLATE_DIR "/report/mailadv.xml", links, before);
#include "benchdb.h"

#include "lists/printentry.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportrender.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace bench {

inline bool layOutPdf(const QString &templateFile, const kv::lists::ReportLinks &links, double residentBefore)
{
    kv::report::ReportEngine engine;
    QString error;
    bool ok = engine.loadTemplate(templateFile, &error);
    for (const auto &[link, rows] : links)
        engine.bind(link, rows);
    QTemporaryDir out;
    kv::report::PreparedReport pages;
    QElapsedTimer t;
    t.start();
    ok = ok && engine.prepare(&pages, &error);
    const double layoutMs = t.nsecsElapsed() / 1e6;
    t.restart();
    ok = ok && kv::report::writePdf(pages, out.filePath(QStringLiteral("report.pdf")), &error);
    printf("  %-50s %9.1f ms, PDF %.1f ms   peak memory %.1f MiB over the %.1f MiB before%s\n",
           qPrintable(QStringLiteral("layout (%1 pages)").arg(pages.pageCount())), layoutMs, t.nsecsElapsed() / 1e6,
           peakMemoryMiB() - residentBefore, residentBefore, ok ? "" : qPrintable(QStringLiteral(" FAILED: ") + error));
    return ok;
}

} // namespace bench
