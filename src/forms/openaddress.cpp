#include "forms/openaddress.h"

#include "forms/messages.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace kv {

namespace {
std::function<void(const QUrl &)> &openHook()
{
    static std::function<void(const QUrl &)> hook;
    return hook;
}
} // namespace

std::optional<QUrl> addressUrl(const QString &text, AddressKind kind)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QUrl url;
    if (kind == AddressKind::Mail) {
        if (t.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
            t = t.mid(7);
        url = QUrl(QStringLiteral("mailto:") + t, QUrl::StrictMode);
    } else {
        if (!t.contains(QStringLiteral("://")))
            t = QStringLiteral("http://") + t;
        url = QUrl(t, QUrl::StrictMode);
    }
    const QString scheme = url.scheme().toLower();
    const bool allowed = kind == AddressKind::Mail ? scheme == QLatin1String("mailto")
                                                   : (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    if (!url.isValid() || !allowed || (kind == AddressKind::Web && url.host().isEmpty()))
        return std::nullopt;
    return url;
}

void openAddress(QWidget *parent, const QString &text, AddressKind kind, const QString &mailSubject)
{
    if (text.trimmed().isEmpty())
        return;
    auto url = addressUrl(text, kind);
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

void setOpenUrlHook(std::function<void(const QUrl &)> hook) { openHook() = std::move(hook); }

} // namespace kv
