#pragma once
// Drives a modal dialog that a command opens: `step` runs on it from the event loop once it
// is the active modal window, before the command returns. A failed check inside `step`
// leaves the dialog open; it is then closed, so that the test ends.
//
//   kvtest::whenModal<TfrmCol>([&](TfrmCol *d) { d->setChosen(3, false); QTest::mouseClick(d->okButton, Qt::LeftButton); });
//   editor->commandAction(id)->trigger();
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

namespace kvtest {

template <class T>
void whenModal(const std::function<void(T *)> &step)
{
    QTimer::singleShot(0, [step] {
        T *d = nullptr;
        // Up to 10 s: on a loaded machine a dialog that reads its data first takes a while.
        for (int i = 0; i < 500 && !d; ++i) {
            d = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!d)
                QTest::qWait(20);
        }
        QVERIFY(d);
        step(d);
        if (d->isVisible())
            static_cast<QDialog *>(d)->reject(); // a dialog may narrow its reject() to protected
    });
}

} // namespace kvtest
