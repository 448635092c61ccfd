#pragma once
// Person passwords: stored only as a salted, deliberately slow hash (libsodium's Argon2id
// string format, which carries its own salt and cost). Plain passwords are never stored,
// shown or logged.
#include <QString>

namespace kv {
namespace password {

// The hash string to store in `person.pwhash`; empty when hashing failed (out of memory).
QString hash(const QString &plain);
// True when `plain` is the password that `stored` was made from. An empty or malformed
// stored hash never verifies.
bool verify(const QString &stored, const QString &plain);
// True when `stored` was made with weaker settings than hash() uses now (rehash at login).
bool needsRehash(const QString &stored);

} // namespace password
} // namespace kv
