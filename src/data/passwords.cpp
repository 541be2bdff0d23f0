#include "data/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace {
void initSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}
// argon2id with 12 MiB and three passes, one of the settings OWASP gives as
// equal in strength to 19 MiB and two or 46 MiB and one; libsodium's
// "interactive" 64 MiB doubled the program's memory for the moment of
// hashing (the built-in account's first password is hashed before the login
// window). Hashes made with other settings still verify, and are made again
// with these at their next login.
constexpr unsigned long long kPasses = 3;
constexpr std::size_t kMemoryBytes = 12u * 1024 * 1024;

}  // namespace

namespace Passwords {

QString hash(const QString& password) {
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          kPasses, kMemoryBytes) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored) {
    return stored.trimmed().startsWith(QLatin1String("$argon2"));
}

bool needsRehash(const QString& stored) {
    if (!isHash(stored)) return true;
    initSodium();
    return crypto_pwhash_str_needs_rehash(stored.trimmed().toLatin1().constData(), kPasses,
                                          kMemoryBytes) != 0;
}

bool verify(const QString& stored, const QString& typed) {
    if (!isHash(stored)) return stored.trimmed() == typed;
    initSodium();
    const QByteArray hashed = stored.trimmed().toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hashed.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

}  // namespace Passwords
