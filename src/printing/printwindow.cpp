/*
 * Keeps one print request at a time in a small modeless window and turns it into a preview on
 * demand. showFor stores the request and fits the window to its document kind, printReport lays
 * out a copy of it, and leave hides the window and runs the request's reopen callback. The stored
 * request survives printing, so the same record can be printed again.
 */
#include "printing/printwindow.h"

#include "forms/messages.h"
#include "lists/documentkind.h"
#include "printing/reportoutput.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

TfrmPrint *TfrmPrint::instance()
{
    // The QPointer turns null when the window is deleted, so the next call builds a new one
    // instead of returning a dangling pointer.
    static QPointer<TfrmPrint> one;
    if (!one)
        one = new TfrmPrint;
    return one;
}

TfrmPrint::TfrmPrint(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmPrint"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    label = new QLabel(QStringLiteral("系统打印已启动，可以开始打印."), this);
    layout->addWidget(label);
    auto *choice = new QGroupBox(this);
    choice->setAccessibleName(QStringLiteral("打印方式"));
    auto *row = new QHBoxLayout(choice);
    fullButton = new QRadioButton(QStringLiteral("全打"), choice);
    overlayButton = new QRadioButton(QStringLiteral("套打"), choice);
    fullButton->setChecked(true);
    row->addWidget(fullButton);
    row->addWidget(overlayButton);
    layout->addWidget(choice);
    auto *buttons = new QHBoxLayout;
    printButton = new QPushButton(QStringLiteral("打印"), this);
    printButton->setObjectName(QStringLiteral("Button1"));
    exitButton = new QPushButton(QStringLiteral("退出"), this);
    exitButton->setObjectName(QStringLiteral("Button2"));
    printButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);
    connect(printButton, &QPushButton::clicked, this, [this] { printReport(); });
    connect(exitButton, &QPushButton::clicked, this, &TfrmPrint::leave);
    setTabOrder(fullButton, overlayButton);
    setTabOrder(overlayButton, printButton);
    setTabOrder(printButton, exitButton);
    setMinimumWidth(320);
}

void TfrmPrint::showFor(lists::PrintRequest request)
{
    request_ = std::move(request);
    const lists::DocumentKind *kind = lists::kindFor(request_.moduleCode);
    const bool choice = kind && kind->print.fullOverlay;
    fullButton->parentWidget()->setVisible(choice);
    if (kind)
        setWindowTitle(kind->print.caption + request_.key.trimmed());
    adjustSize();
    show();
    raise();
    activateWindow();
}

bool TfrmPrint::printReport()
{
    lists::PrintRequest r = request_;
    r.full = fullButton->isChecked();
    // The copy drops the callback while request_ keeps it, so leave can still run it after several
    // prints.
    r.reopen = nullptr;
    QString error;
    if (!printing::showReport(r, report::ReportPreview::Mode::Full, nullptr, &error)) {
        showMessage(this, windowTitle(), error);
        return false;
    }
    return true;
}

void TfrmPrint::leave()
{
    hide();
    // The editor that closed itself to print opens again, once.
    auto reopen = std::move(request_.reopen);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly, and before
    // the call, since reopen could store a new request here.
    request_.reopen = nullptr;
    if (reopen)
        reopen();
}

void TfrmPrint::closeEvent(QCloseEvent *e)
{
    // The close is refused and leave runs instead, so closing by keyboard also brings the editor
    // back and the instance stays alive.
    e->ignore();
    leave();
}

} // namespace kv

#include "moc_printwindow.cpp"
