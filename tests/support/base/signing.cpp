/*
 * Drives gpg on a temporary home, so the user's own keys stay out of it; a failed call fails the
 * test but still returns what was written.
 */
#include "support/base/signing.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace support {

Signer::Signer()
{
    QFile::setPermissions(m_home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The empty passphrase lets later signatures be made without a prompt, which nobody could
    // answer.
    gpg({"--passphrase", "", "--quick-gen-key", "Kalvora Test <test@example.org>", "ed25519", "sign", "never"});
    QFile keyring(this->keyring());
    keyring.open(QIODevice::WriteOnly);
    keyring.write(gpg({"--export"}));
}

Signer::~Signer()
{
    // The folder is a member and is removed only after this body, so the agent can still be found
    // through it.
    QProcess::execute("gpgconf", {"--homedir", m_home.path(), "--kill", "gpg-agent"});
}

QString Signer::keyring() const
{
    return m_home.filePath("publisher.gpg");
}

QByteArray Signer::sign(const QString& file) const
{
    return gpg({"--detach-sign", "--output", "-", file});
}

QByteArray Signer::gpg(const QStringList& arguments) const
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start("gpg", QStringList{"--batch", "--quiet", "--homedir", m_home.path()} + arguments);
    const bool done = process.waitForFinished(30'000) && process.exitCode() == 0;
    EXPECT_TRUE(done) << "gpg " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

} // namespace support
