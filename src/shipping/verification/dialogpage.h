#pragma once
// A verification page of every form that opens its dialog once it has loaded ("核销报盘",
// "查询统计").
#include "lists/listpage.h"

#include <functional>

namespace kv::shipping::vwidgets {

class DialogPage : public kv::lists::GenericListPage {
public:
    DialogPage(const QString &caption, std::function<void(DialogPage *page)> openDialog, QWidget *parent);
    void load(const PageContext &ctx) override;

private:
    std::function<void(DialogPage *)> openDialog_;
};

} // namespace kv::shipping::vwidgets
