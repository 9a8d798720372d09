/*
 * Checks detached signatures against a keyring file: one matching set of package, signature and
 * keyring holds, and six sets with one part exchanged or missing are refused with a reason.
 */
#include "platform/system/signature.h"
#include "support/base/paths.h"
#include "support/base/signing.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The file is flushed and closed when it goes out of scope on return, so the path handed back
// names complete content.
QString written(const QString& name, const QByteArray& content)
{
    const QString path = support::inHome(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

} // namespace

TEST(Signature, HoldsOnlyForTheSignedBytesAndAKeyOfTheKeyring)
{
    const support::Signer publisher;
    const support::Signer stranger;
    const QString package = written("kalvora.deb", "!<arch>\ndebian-binary 2.0\n");
    const QString good = written("kalvora.deb.sig", publisher.sign(package));
    const QString foreign = written("foreign.sig", stranger.sign(package));
    // Differs from the signed package in its last digit alone, 2.1 against 2.0.
    const QString tampered = written("tampered.deb", "!<arch>\ndebian-binary 2.1\n");
    const QString junk = written("junk.sig", "-----BEGIN PGP SIGNATURE-----\nnone\n");
    const QString emptyKeyring = written("empty.gpg", "");

    EXPECT_TRUE(signature::checkDetached(package, good, publisher.keyring()).holds);
    // Each row changes one of the three inputs of the check that holds, so a refusal can be traced
    // to that input.
    const struct {
        const char* what;
        QString file, signature, keyring;
    } refused[] = {
        {"another key", package, foreign, publisher.keyring()},
        {"other bytes", tampered, good, publisher.keyring()},
        {"no signature", package, junk, publisher.keyring()},
        {"an empty keyring", package, good, emptyKeyring},
        {"a missing keyring", package, good, support::inHome("none.gpg")},
        {"a missing signature", package, support::inHome("none.sig"), publisher.keyring()},
    };
    for (const auto& test : refused) {
        const auto verdict = signature::checkDetached(test.file, test.signature, test.keyring);
        EXPECT_FALSE(verdict.holds) << test.what;
        EXPECT_FALSE(verdict.problem.isEmpty()) << test.what;
    }
}
