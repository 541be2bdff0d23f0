#pragma once

#include <QString>

// Operator passwords are kept as argon2id hashes (libsodium). A value that is
// not a hash is a password from before hashing, stored in plain text.
namespace Passwords {
QString hash(const QString& password);
bool isHash(const QString& stored);
// Whether the stored value should be replaced by a hash made now: a plain
// value, or a hash with other settings than the program's.
bool needsRehash(const QString& stored);
// Plain values compare after trimming the stored value, the typed one exactly.
bool verify(const QString& stored, const QString& typed);
}  // namespace Passwords
