// The cryptography of the CubeSQL login and of an encrypted session: SHA-1, the session key and AES chained with a
// random lead block and ciphertext stealing, so that L bytes of plain text always become 16 + L bytes.
#pragma once

#include <QByteArray>

namespace cubesql {

QByteArray sha1(const QByteArray& bytes);
// Lowercase hexadecimal.
QByteArray hexOf(const QByteArray& bytes);
// From the system's cryptographic generator.
QByteArray randomBytes(int count);

// The key of a session in mode 2, 3 or 4, from H(H(password)) and the two random numbers of the login. The layouts of
// the longer keys are the protocol's own and must be kept byte for byte.
QByteArray sessionKey(int mode, const QByteArray& doubleHash, const QByteArray& x, const QByteArray& y);

// `key` is 16, 24 or 32 bytes; `lead` is 16 bytes, random unless a test fixes it.
QByteArray encrypt(const QByteArray& key, const QByteArray& plain, const QByteArray& lead = randomBytes(16));
// Throws DatabaseException when `wire` is shorter than its lead block.
QByteArray decrypt(const QByteArray& key, const QByteArray& wire);

} // namespace cubesql
