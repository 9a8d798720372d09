// PBKDF2 with HMAC-SHA1 (RFC 2898), the derivation by which the cipher engine turns a passphrase into a page key.
// The engine's own takes tens of milliseconds at each opening of a file, and the start of the program waits for one;
// this one takes a few.
// For use inside this folder only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace sql {

// Adds one 64-byte block to a SHA-1 state of five words.
using Sha1Compression = void (*)(std::uint32_t* state, const std::uint8_t* block);

// Runs on any processor.
void compressPortably(std::uint32_t* state, const std::uint8_t* block);
// The processor's SHA instructions where it has them, otherwise compressPortably.
Sha1Compression fastestCompression();

// `length` bytes. Each 20 of them are derived on a thread of their own. The result is key material: wipe it.
QByteArray pbkdf2HmacSha1(QByteArrayView passphrase, QByteArrayView salt, int iterations, int length,
                          Sha1Compression compress = fastestCompression());

// Overwrites the bytes in a way that the compiler cannot leave out as a store that nothing reads.
void wipe(QByteArray& bytes);

} // namespace sql
