// The maker's addresses. They are build settings (-DKALVORA_UPDATE_SERVER=..., see src/CMakeLists.txt) and empty by
// default; with none, the program contacts nobody. So is the publisher's key, with which update packages are signed
// (-DKALVORA_UPDATE_KEYRING=..., see resources/application.cmake); without it, no update is offered.
#pragma once

#include <QString>

struct WebAddresses {
    // A host name, with a port if need be. It is always asked over https.
    QString updateServer;
    QString homePage;
    QString support;
    // The entry in the public register.
    QString tradeMark;
    // The keyring file that holds the publisher's public key; empty if the program was built without one.
    QString updateKeyring;
};

// Only tests change them.
WebAddresses& webAddresses();

// Why this copy offers no update: empty if it has an update server and the publisher's key.
QString whyNoUpdateIsOffered();

// Whether it is an http or https address.
bool isWebAddress(const QString& address);
// Shows the page in the browser. If the address is empty or no web address, or the browser fails, the user is told.
void openWebAddress(const QString& address);
