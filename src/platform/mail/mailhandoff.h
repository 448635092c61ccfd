#pragma once
// Hands a file to the user's own mail client as an attachment: `xdg-email` (xdg-utils) run
// with an argument list, never through a shell, so a subject, address or file name cannot
// become a command.
//
//   MailResult r = sendAttachment({.to = {"buyer@example.com"}, .subject = "QUOTATION", .file = path});
//   if (!r.ok) → show r.error and open the file's folder
#include <QString>
#include <QStringList>

namespace kv::mail {

struct MailMessage {
    QStringList to;    // checked addresses (each a separate argument), never a stored link
    QString subject;   // empty: none
    QString file;      // the attachment
    QStringList alsoTo;// further addresses after `to`, each one address
    QStringList files; // further attachments after `file`, in their order (one hand-off)
};

struct MailResult {
    bool ok = false;
    QString error;     // a missing program or a failed run, in Chinese
};

// Runs `xdg-email [--subject S] --attach FILE... ADDRESS...` found on PATH and waits for it. An
// address that starts like an option or holds a link's characters (: ? & = or a line break)
// is not handed over: the mail program would take it for more than an address.
MailResult sendAttachment(const MailMessage &message);
// The argument list given to xdg-email.
QStringList mailArguments(const MailMessage &message);

} // namespace kv::mail
