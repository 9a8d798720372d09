// Detached OpenPGP signatures, checked by Debian's gpgv against a keyring file. gpgv trusts every key of the keyring
// and nothing else: no key server, no trust database, no keys of the user's own.
#pragma once

#include <QString>

namespace signature {

struct Verdict {
    bool holds = false;
    // Why not, for the log.
    QString problem;
};

// Whether `signatureFile` is a valid signature over the bytes of `file`, made by a key of `keyring` (the binary form
// that `gpg --export` writes).
Verdict checkDetached(const QString& file, const QString& signatureFile, const QString& keyring);

} // namespace signature
