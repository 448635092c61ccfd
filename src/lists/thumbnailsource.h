#pragma once
// Where the small photo of a list row is kept: `table` rows whose `keys` columns equal the
// row's `fields` (by default the commodity's photo, `photo` by `bianhao`).
#include <QString>
#include <QStringList>

namespace kv::lists {

struct ThumbnailSource {
    QString table = QStringLiteral("photo");
    QStringList keys = {QStringLiteral("bianhao")};
    QStringList fields; // the list's fields, one per key
};

} // namespace kv::lists
