#pragma once
// The main window: navigation tree, page area and menus.
#include <QMainWindow>

namespace kv {

class TfrmBusiness : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmBusiness(QWidget *parent = nullptr);
};

extern TfrmBusiness *frmBusiness;

} // namespace kv
