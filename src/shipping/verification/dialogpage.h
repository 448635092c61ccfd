#pragma once
// A verification page of every form that opens its dialog once it has loaded ("核销报盘",
// "查询统计").
#include "lists/listpage.h"

#include <functional>

namespace kv {
class Db;
}

namespace kv::shipping::vwidgets {

class DialogPage : public kv::lists::GenericListPage {
public:
    DialogPage(const QString &caption, std::function<void(DialogPage *page)> openDialog, QWidget *parent);
    void load(const PageContext &ctx) override;

private:
    std::function<void(DialogPage *)> openDialog_;
};

// Registers the page of `caption` as a DialogPage whose dialog `openDialog` gets the document
// module's connection (nothing opens without the module).
void registerDialogPage(const QString &caption, std::function<void(const kv::Db &db, DialogPage *page)> openDialog);

} // namespace kv::shipping::vwidgets
