// A publisher's key of its own for a test: a fresh OpenPGP key in a temporary folder, its public keyring, and detached
// signatures made with it. Needs gpg.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace support {

class Signer {
public:
    Signer();
    // Stops the agent that gpg started for the key.
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    // The public key, in the binary form that gpgv reads.
    QString keyring() const;
    // The detached, binary signature of the file's bytes.
    QByteArray sign(const QString& file) const;

private:
    QByteArray gpg(const QStringList& arguments) const;

    QTemporaryDir m_home;
};

} // namespace support
