/*
 * Turns address text from a record into a URL that may be opened and hands it to the desktop.
 * openAddress is the way in: it asks addressUrl for a checked URL, adds the program's subject to a
 * mail link, then opens it through the hook or QDesktopServices, or shows a message when there is
 * no URL. Mail text is taken apart by mailAddresses and rebuilt from the accepted addresses; web
 * text must parse strictly as http or https with a host.
 */
#include "forms/openaddress.h"

#include "forms/messages.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrlQuery>

namespace kv {

namespace {
std::function<void(const QUrl &)> &openHook()
{
    static std::function<void(const QUrl &)> hook;
    return hook;
}
} // namespace

namespace {

// One mail address as a mail program takes it: a local part of letters, digits and
// . _ + - ' (no query or list characters), an "@", and a domain of labels of letters, digits
// and hyphens with at least one dot.
bool isMailAddress(const QString &a)
{
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != a.lastIndexOf(QLatin1Char('@')) || at == a.size() - 1 || a.size() > 254)
        return false;
    const QStringView local = QStringView(a).left(at), domain = QStringView(a).mid(at + 1);
    if (local.size() > 64 || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.'))
        || local.contains(QLatin1String("..")))
        return false;
    for (const QChar c : local)
        if (!c.isLetterOrNumber() && !QStringView(u"._+-'").contains(c))
            return false;
    // The split keeps empty parts, so "a@b..cn" yields an empty label that the loop refuses;
    // "a@localhost" has one label and fails the count.
    const QList<QStringView> labels = domain.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    for (const QStringView label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
                return false;
    }
    return true;
}

} // namespace

QStringList mailAddresses(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        t = t.mid(7);
    // What a stored text adds to its addresses (a query: ?cc=, ?attach=, ?body=) is dropped.
    if (const qsizetype query = t.indexOf(QLatin1Char('?')); query >= 0)
        t.truncate(query);
    // Decoded after the query is cut and before the split, so an encoded comma (%2C) still
    // separates two addresses, while an encoded "?" becomes a character that isMailAddress
    // refuses.
    t = QUrl::fromPercentEncoding(t.toUtf8());
    QStringList out;
    static const QRegularExpression separators(QStringLiteral("[,;，；\\s]+"));
    for (QString part : t.split(separators, Qt::SkipEmptyParts)) {
        // "张三 <a@b.cn>" as well as a bare address.
        if (const qsizetype open = part.indexOf(QLatin1Char('<')); open >= 0)
            part = part.mid(open + 1);
        part.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
        // Duplicates are compared without case, and the first spelling is the one kept.
        if (isMailAddress(part) && !out.contains(part, Qt::CaseInsensitive))
            out << part;
    }
    return out;
}

std::optional<QUrl> addressUrl(const QString &text, AddressKind kind)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (kind == AddressKind::Mail) {
        // Only the addresses, each checked; nothing else of the stored text goes to the mail
        // program.
        const QStringList addresses = mailAddresses(t);
        if (addresses.isEmpty())
            return std::nullopt;
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(addresses.join(QLatin1Char(',')));
        return url;
    }
    if (!t.contains(QStringLiteral("://")))
        t = QStringLiteral("http://") + t;
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void openAddress(QWidget *parent, const QString &text, AddressKind kind, const QString &mailSubject)
{
    if (text.trimmed().isEmpty())
        return;
    auto url = addressUrl(text, kind);
    // The subject is added after the check, to a URL whose stored query was already dropped, so it
    // is the one query item of the link.
    if (url && kind == AddressKind::Mail && !mailSubject.isEmpty()) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("subject"), mailSubject);
        url->setQuery(q);
    }
    if (!url) {
        showMessage(parent, QStringLiteral("提示"),
                    QStringLiteral("地址“%1”不是电子邮件或网址，不能打开。").arg(text.trimmed()));
        return;
    }
    if (openHook())
        openHook()(*url);
    else
        QDesktopServices::openUrl(*url);
}

void mailRecordAddress(QWidget *parent, const QString &title, const QString &address, const QString &missing,
                       const QString &mailSubject)
{
    if (address.isEmpty()) {
        showMessage(parent, title, missing);
        return;
    }
    openAddress(parent, address, AddressKind::Mail, mailSubject);
}

void setOpenUrlHook(std::function<void(const QUrl &)> hook) { openHook() = std::move(hook); }

} // namespace kv
