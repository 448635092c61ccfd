#include "forms/firstpaint.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kv::forms {

namespace {

int prepared = 0;

// Asks the system for every page of `bytes` from `at` in one call (the pages already there
// stay as they are).
void populate(uchar *at, qsizetype bytes)
{
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14; older kernels refuse it and nothing happens
#endif
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr from = quintptr(at) & ~(page - 1);
    const quintptr to = (quintptr(at) + quintptr(bytes) + page - 1) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(at);
    Q_UNUSED(bytes);
#endif
}

// Watches the window's first expose: the backing store is sized then (as the paint that
// follows would size it) and its pages asked for, and the filter goes.
class FirstExpose : public QObject {
public:
    FirstExpose(QWidget *window, QWindow *handle) : QObject(handle), window_(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            auto *handle = static_cast<QWindow *>(watched);
            if (handle->isExposed()) {
                ready();
                handle->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }

private:
    void ready()
    {
        QBackingStore *store = window_ ? window_->backingStore() : nullptr;
        if (!store || window_->size().isEmpty())
            return;
        if (store->size() != window_->size())
            store->resize(window_->size());
        QPaintDevice *device = store->paintDevice();
        if (!device || device->devType() != QInternal::Image)
            return;
        auto *image = static_cast<QImage *>(device);
        if (image->isNull())
            return;
        populate(image->bits(), image->sizeInBytes());
        ++prepared;
        // The whole window is painted at its first expose; said again here, since the store no
        // longer differs in size from the window when the paint comes.
        window_->update();
    }

    QPointer<QWidget> window_;
};

// Readies each window and dialog of the application as it is shown.
class EveryShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                prepareFirstPaint(w);
        }
        return false;
    }
};

} // namespace

void prepareEveryFirstPaint()
{
    static EveryShow *watcher = nullptr;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new EveryShow(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

void prepareFirstPaint(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    QWindow *handle = window->windowHandle();
    if (!handle || handle->isExposed() || handle->findChild<FirstExpose *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    handle->installEventFilter(new FirstExpose(window, handle));
}

int preparedFirstPaints() { return prepared; }

} // namespace kv::forms
