#pragma once
// A switch of the company's settings row (`yuqi`) that a window turns on or off by itself
// ("显示此编辑窗口", "重新生成单证"): written at once, alone; a failure puts the row back and
// says why in `error`.
#include <QString>

namespace kv {
class Dataset;
}

namespace kv::forms {

bool storeSettingFlag(Dataset &settings, const QString &field, bool on, QString *error);

} // namespace kv::forms
