// Authenticated encryption of short values: AES-256-GCM with a random nonce, from nettle. A sealed value is the nonce,
// the cipher text and the tag; opening it fails if a single bit of it, or of what it was bound to, has changed.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace sealing {

inline constexpr int kKeySize = 32;
inline constexpr int kNonceSize = 12;
inline constexpr int kTagSize = 16;

// A key for one purpose only, from a secret of any length (HKDF with SHA-256). Keys for different purposes tell nothing
// of each other or of the secret.
QByteArray derivedKey(QByteArrayView secret, QByteArrayView purpose);

// `associated` is not enciphered, but opening needs the same bytes: it binds the value to where it is used.
QByteArray seal(QByteArrayView key, QByteArrayView plain, QByteArrayView associated = {});
// Nothing if the value was sealed under another key or bound to other bytes, or has been changed.
std::optional<QByteArray> open(QByteArrayView key, QByteArrayView sealed, QByteArrayView associated = {});

} // namespace sealing
