#pragma once
// The program's start: the splash window and the preparation of the process (date format,
// program folder setting, dBase folder, database).
#include "data/engine/db.h"

#include <QWidget>

class QLabel;

namespace kv {

// Dates are shown and parsed as year-month-day with "-" between the parts.
inline constexpr const char *ShortDateFormat = "yyyy-MM-dd";

class TfrmStart : public QWidget {
    Q_OBJECT
public:
    explicit TfrmStart(QWidget *parent = nullptr);
    QLabel *Image1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override; // centres the window on the screen
};

// Process-wide settings made while the splash shows: date format, the "PATH" setting
// (the program folder) under Dravon/Korvalis, and the dBase folder dbf/.
void prepareProcess();

// Makes sure the business database exists and holds the current schema. A new embedded
// database needs the administrator's first password: from KORVALIS_ADMIN_PASSWORD, else
// `askPassword` is called (it returns an empty string to give up).
bool prepareDatabase(const std::function<QString()> &askPassword, DbError *err);

} // namespace kv
