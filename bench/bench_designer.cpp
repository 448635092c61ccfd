// Report designer speed: opens the designer on the largest shipped template and on a generated
// template of 300 objects, drags an object across the page (each mouse move painted, as frames
// per second), moves it by key (a change read again by the engine) and saves; beside each the
// engine's own load of the same file and the write of its text.
//
//   bench_designer
#include "platform/report/designcanvas.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reporttemplate.h"
#include "platform/report/templatedesign.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cstdio>

using namespace kv::report;

namespace {

// Lays the texts out in six columns, 31 apart, with rows 5.4 apart. For 300 objects the last, i =
// 299, stands at x = 155 and y = 49 * 5.4 = 264.6 and ends at 269.6, just inside the band height
// of 270. More objects need a higher band.
QString generated(int objects)
{
    QString xml = QStringLiteral("<report name=\"bench300\" fontSize=\"9\">\n  <page size=\"A4\" margins=\"10,10,10,10\"/>\n"
                                 "  <reportTitle height=\"270\">\n");
    for (int i = 0; i < objects; ++i)
        xml += QStringLiteral("    <text x=\"%1\" y=\"%2\" width=\"30\" height=\"5\" frame=\"all\">字段 %3 [DATE]</text>\n")
                   .arg((i % 6) * 31).arg((i / 6) * 5.4, 0, 'f', 1).arg(i);
    return xml + QStringLiteral("  </reportTitle>\n</report>\n");
}

double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// Writes two files beside path, with .engine and .designer added to its name, so path must lie in
// a directory that may be written to.
void run(const QString &name, const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    QElapsedTimer t;
    t.start();
    QString err;
    auto engineTemplate = loadTemplateFile(path, &err);
    const double engineLoad = ms(t);
    t.restart();
    saveTemplateText(text, path + QStringLiteral(".engine"), &err);
    const double engineSave = ms(t);

    // The designer's opening time covers construction, loading, showing and the first events.
    t.restart();
    ReportDesigner d;
    d.resize(1400, 900);
    d.load(text, path);
    d.show();
    QApplication::processEvents();
    const double open = ms(t);
    DesignCanvas *c = d.canvas();
    int objects = 0;
    ObjRef first;
    for (int b = 0; b < int(d.design().bands().size()); ++b) {
        objects += int(d.design().bands()[b].band->objects.size());
        // Picks the first object of the first band that has one. The test relies on a new ObjRef
        // having a negative band.
        if (first.band < 0 && !d.design().bands()[b].band->objects.empty())
            first = {b, 0};
    }
    // A drag of 200 mouse moves, each painted at once.
    const QPointF centre = d.design().objectRect(first).center() + c->bandOrigin(first.band);
    // Scrolls first, because the viewport position computed next depends on the scroll offset.
    c->ensureVisible(QRectF(centre, QSizeF(60, 10)));
    const QPoint from = c->viewportPoint(centre);
    QTest::mousePress(c->viewport(), Qt::LeftButton, {}, from);
    constexpr int kMoves = 200;
    t.restart();
    for (int i = 1; i <= kMoves; ++i) {
        QTest::mouseMove(c->viewport(), from + QPoint(i * 2, i % 7));
        // repaint() paints at once, whereas update() could merge several moves into one frame. The
        // path goes 400 pixels to the right and wavers by up to 6 pixels vertically.
        c->viewport()->repaint();
    }
    const double drag = ms(t);
    QTest::mouseRelease(c->viewport(), Qt::LeftButton, {}, from + QPoint(kMoves * 2, 0));
    t.restart();
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Right);
    const double keyMove = ms(t);
    t.restart();
    // Producing the text from the design is part of this time, while the engine's save above
    // writes a text it already has.
    saveTemplateText(d.text(), path + QStringLiteral(".designer"), &err);
    const double save = ms(t);
    // For example, 200 moves in 1,000 ms are 200 frames/s at 5 ms a frame.
    std::printf("%-16s %5d objects  engine load %7.1f ms  save %5.1f ms | designer open %7.1f ms  drag %6.1f frames/s "
                "(%5.2f ms a frame)  key move %6.1f ms  save %5.1f ms\n",
                qPrintable(name), objects, engineLoad, engineSave, open, kMoves * 1000.0 / drag, drag / kMoves, keyMove, save);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QDir templates(QStringLiteral(KORVALIS_TEMPLATE_DIR "/report"));
    QString largest;
    qint64 size = -1;
    for (const QFileInfo &fi : templates.entryInfoList({QStringLiteral("*.xml")}, QDir::Files))
        if (fi.size() > size) {
            size = fi.size();
            largest = fi.absoluteFilePath();
        }
    const QString copy = tmp.filePath(QFileInfo(largest).fileName());
    // Works on a copy, so that the files run() writes land in the temporary directory and not
    // among the templates.
    QFile::copy(largest, copy);
    run(QFileInfo(largest).fileName(), copy);
    const QString gen = tmp.filePath(QStringLiteral("bench300.xml"));
    QFile g(gen);
    g.open(QIODevice::WriteOnly);
    g.write(generated(300).toUtf8());
    // Closing flushes the text to disk before run() reads the file again.
    g.close();
    run(QStringLiteral("generated 300"), gen);
    return 0;
}
