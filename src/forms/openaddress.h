#pragma once
// Opening an address taken from a record (a partner's or supplier's e-mail or web address):
// only mail, web and secure web addresses, always through QDesktopServices, never through a
// command line.
//
//   openAddress(this, row.str("email"), AddressKind::Mail);   // "mailto:" + the address
//   openAddress(this, row.str("webadd"), AddressKind::Web);   // "http://" added when missing
//   openAddress(this, email, AddressKind::Mail, "QUOTATION:Q1"); // a message with its subject
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace kv {

enum class AddressKind { Mail, Web };

// The mail addresses of a stored text, each checked as an address: separated by commas,
// semicolons or blanks, "name <address>" taken as its address, a "mailto:" in front and
// anything from a "?" on (cc=, body=, attach=) dropped, parts that are no address left out.
QStringList mailAddresses(const QString &text);
// The address as a URL that may be opened: "mailto:" + the checked mail addresses and nothing
// else, or an http or https address ("http://" put in front of one without a scheme).
// nullopt for an empty text and for anything else (file:, javascript:, a program's path).
std::optional<QUrl> addressUrl(const QString &text, AddressKind kind);
// Opens the address, or says in a message why it cannot; nothing for an empty text. A mail
// link carries the addresses and, when given, the program's own subject, nothing more.
void openAddress(QWidget *parent, const QString &text, AddressKind kind, const QString &mailSubject = {});
// Writes a mail to the address a record holds, with the program's subject; a record without
// one gets `missing` ("该客户没有电子邮件地址。") in a message titled `title`.
void mailRecordAddress(QWidget *parent, const QString &title, const QString &address, const QString &missing,
                       const QString &mailSubject);
// Replaces the opening (tests); an empty function restores QDesktopServices::openUrl.
void setOpenUrlHook(std::function<void(const QUrl &)> hook);

} // namespace kv
