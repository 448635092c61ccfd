#pragma once
// Small pieces shared by the verification windows: a labelled row (the label is the
// control's buddy and its accessible name), a date edit shown as yyyy-MM-dd, and Enter
// moving the focus to the next control as Tab does.
#include "data/verificationforms.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QDateEdit;
class QDialog;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kv::report {
class DataSource;
struct PreparedReport;
}

namespace kv::shipping::vwidgets {

// The trimmed texts of the first column of a query's rows (a pick list); empty on failure.
QStringList firstColumn(const kv::Db &db, const QString &sql);

void addRow(QFormLayout *form, const QString &caption, QWidget *control);
QDateEdit *dateEdit(const QDate &date);
// Enter or Return in one of `controls` moves the focus to the next control of `window`.
void enterMovesFocus(QWidget *window, const QList<QWidget *> &controls);

// The rows "核销单起始号" and "核销单末尾号" of a range dialog.
void addRangeRows(QFormLayout *form, QLineEdit *&start, QLineEdit *&end);
// The range typed into them; nullopt after the message (the focus goes to the start number).
std::optional<kv::verification::FormRange> typedRange(QWidget *parent, QLineEdit *start, QLineEdit *end);
// Lays out a small dialog: the form over a row of `act` and `cancel`; `act` closes the dialog
// when `run` returns true, `cancel` rejects it; Enter moves through `chain`.
void layOutDialog(QDialog *dialog, QFormLayout *form, QPushButton *act, QPushButton *cancel, std::function<bool()> run,
                  const QList<QWidget *> &chain);

// Lays the report folder's template `name` out on `sources` (link → rows) with `variables` and
// shows it in a preview of its own under `title`; *laidOut keeps the pages. False after a
// message naming what failed (a missing or broken template).
struct ReportSource {
    QString link;
    std::shared_ptr<kv::report::DataSource> rows;
};
bool previewTemplate(QWidget *parent, const QString &name, const QList<ReportSource> &sources, const QVariantMap &variables,
                     const QString &title, kv::report::PreparedReport *laidOut);

} // namespace kv::shipping::vwidgets
