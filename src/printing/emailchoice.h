#pragma once
// `TfrmEmailChoice` ("请选择EMAIL附件格式"): the prepared report of a record written in the
// format the user picks (Word, Excel, HTML, report file, PDF — PDF checked) to a file the
// user names, then handed to the user's mail client as an attachment (platform/mail) with the
// kind's subject to the partner's address, asked for when the record has none.
//
// A cancelled save dialog does nothing; a failed export shows its message and the cause and
// sends nothing; an empty or cancelled address answer shows "收件人EMAIL地址不正确." and sends
// nothing; a failed hand-off shows why and opens the file's folder.
#include "platform/report/reportpages.h"
#include "printing/reportoutput.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <functional>
#include <optional>

class QRadioButton;
class QPushButton;
class QLabel;

namespace kv {

class TfrmEmailChoice : public QDialog {
    Q_OBJECT
public:
    // `pages`: the report just prepared; `address`: the partner's e-mail as stored; `subject`:
    // the kind's ("QUOTATION"; empty: none); `name`: the file name offered.
    TfrmEmailChoice(report::PreparedReport pages, const QString &address, const QString &subject, const QString &name,
                    QWidget *parent = nullptr);

    printing::FileFormat format() const;
    // OK: writes and hands over; true when the mail client got the file.
    bool send();
    QString writtenFile() const { return written_; }

    QRadioButton *button(printing::FileFormat f) const;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *statusNote = nullptr;    // says when a stored link's query part was dropped

    // Who a record's mail goes to when the caller knows it (a factory, several partners): the
    // dialog's address, the subject (none given: the kind's) and further recipients.
    struct Recipients {
        QString address;
        std::optional<QString> subject = {};
        QStringList alsoTo = {};
    };
    // A record's mail: the request's report prepared (a failure shown under `title`), then the
    // dialog with `to`, or else the partner's address the hub read and the kind's subject.
    // True when sent.
    static bool mailRequest(QWidget *parent, const QString &title, const lists::PrintRequest &request,
                            const std::optional<Recipients> &to = std::nullopt);

    // Further recipients after the dialog's address (a notice to the customer and the factory).
    void setAlsoTo(const QStringList &addresses) { alsoTo_ = addresses; }

    // The checked addresses of a stored address, asked for when it is empty ("请输入收件人EMAIL
    // 地址"); none (after "收件人EMAIL地址不正确.") when the answer holds no address.
    static QStringList recipients(QWidget *parent, const QString &stored);
    // Asks for the recipient (tests answer through the hook); nullopt when cancelled.
    static void setAddressHook(std::function<std::optional<QString>()> hook);

private:
    report::PreparedReport pages_;
    QString address_, subject_, name_, written_;
    QStringList alsoTo_;
    QList<QPair<printing::FileFormat, QRadioButton *>> buttons_;
};

} // namespace kv
