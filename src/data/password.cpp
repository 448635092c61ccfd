/*
 * Turns plain passwords into self-describing hash strings through libsodium and checks passwords
 * against them; hash and needsRehash share one pair of cost limits, and each function first makes
 * sure the library is initialised.
 */
#include "data/password.h"

#include <sodium.h>

namespace kv {
namespace password {

namespace {

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Interactive limits: about a tenth of a second and 64 MiB per login on a desktop.
constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

} // namespace

QString hash(const QString &plain)
{
    if (!ready())
        return {};
    QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, utf8.constData(), size_t(utf8.size()), kOps, kMem);
    // Wiped before rc is looked at, so the failure return leaves no UTF-8 copy either.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (rc != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verify(const QString &stored, const QString &plain)
{
    if (!ready() || stored.isEmpty())
        return false;
    const QByteArray h = stored.toLatin1();
    // STRBYTES includes the terminating zero, so a string this long cannot be one of ours.
    if (h.size() >= crypto_pwhash_STRBYTES)
        return false;
    QByteArray utf8 = plain.toUtf8();
    const bool ok = crypto_pwhash_str_verify(h.constData(), utf8.constData(), size_t(utf8.size())) == 0;
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return ok;
}

bool needsRehash(const QString &stored)
{
    if (!ready())
        return false;
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(h.constData(), kOps, kMem) != 0;
}

} // namespace password
} // namespace kv
