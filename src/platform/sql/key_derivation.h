// PBKDF2 with HMAC-SHA1 (RFC 2898), the derivation by which the cipher engine turns a passphrase into a page key.
// The engine's own takes tens of milliseconds at each opening of a file, and the start of the program waits for one;
// nettle's hash, with the processor's SHA instructions, takes fewer, and the two blocks of a page key are derived side
// by side on the calling thread. For use inside this folder only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace sql {

// `length` bytes. The result is key material: wipe it.
QByteArray pbkdf2HmacSha1(QByteArrayView passphrase, QByteArrayView salt, int iterations, int length);

// Overwrites the bytes in a way that the compiler cannot leave out as a store that nothing reads.
void wipe(QByteArray& bytes);

} // namespace sql
