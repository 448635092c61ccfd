#pragma once
// Local dates and times made from their parts.
#include <QDateTime>

namespace kv {

// The local date and time of `day` at `time`, as QDateTime(day, time) makes it. Making one asks
// the system's time zone (a look at its file) every time; the last few made on this thread are
// kept, as the rows of a large read share few dates.
QDateTime localDateTime(QDate day, QTime time);

} // namespace kv
