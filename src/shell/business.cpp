#include "shell/business.h"

#include <QLabel>
#include <QStatusBar>

namespace kv {

TfrmBusiness *frmBusiness = nullptr;

TfrmBusiness::TfrmBusiness(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TfrmBusiness"));
    setWindowTitle(QStringLiteral("Korvalis"));
    auto *label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}

} // namespace kv
