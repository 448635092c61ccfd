// The windows' one-time set-up (forms/windowsready.h) leaves the heap ready for the windows that
// follow: the pixels of an editor's backing store, and then of the next window's once the first
// is gone, are written without a page the process had not had (each such page is a trap into
// the kernel while the user waits).
#include "forms/windowsready.h"

#include <QImage>
#include <QTest>

#include <sys/resource.h>

namespace {

// Pages the process has taken from the system so far (minor faults: first writes of a page).
long pagesTaken()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The pages that making and painting an editor's backing store (1180 × 780, as the raster
// engine keeps it) takes.
long pagesOfOneStore()
{
    const long before = pagesTaken();
    {
        QImage store(1180, 780, QImage::Format_ARGB32_Premultiplied);
        store.fill(Qt::white);
    }
    return pagesTaken() - before;
}

} // namespace

class TestWindowsReady : public QObject {
    Q_OBJECT
private slots:
    void storesTakeNoNewPages()
    {
        kv::forms::prepareWindows();
        // A store is some 900 pages of 4 kB; a few pages of bookkeeping may still come.
        for (const char *which : {"the first window", "the next window"}) {
            const long pages = pagesOfOneStore();
            QVERIFY2(pages < 40, qPrintable(QStringLiteral("%1: %2 new pages").arg(QLatin1String(which)).arg(pages)));
        }
    }
};

QTEST_MAIN(TestWindowsReady)
#include "test_windowsready.moc"
