/*
 * Answers questions about the account, the system and its network addresses, and passes messages
 * to the system log; both host name lookups share the same test for literals and the same choice
 * of the first address.
 */
#include "platform/system/host.h"

#include "platform/base/guard.h"
#include "platform/system/system_log.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkInterface>

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

namespace host {

namespace {

QString firstAddress(const QHostInfo& info)
{
    // A failed lookup has no addresses, which is how callers come to get an empty string.
    return info.addresses().isEmpty() ? QString() : info.addresses().constFirst().toString();
}

bool isLiteral(const QString& hostName)
{
    return !QHostAddress(hostName).isNull();
}

} // namespace

QString userName()
{
    // A user id without an entry in the account database gives null.
    const passwd* account = ::getpwuid(::getuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : qEnvironmentVariable("USER");
}

QString systemDescription()
{
    return QSysInfo::prettyProductName();
}

QString interfaceAddress()
{
    // IPv6 addresses are passed over, so a machine that has no others gets an empty answer.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    return {};
}

QString LookupIPAddress(const QString& hostName)
{
    return isLiteral(hostName) ? hostName : firstAddress(QHostInfo::fromName(hostName));
}

void lookupIPAddressLater(const QString& hostName, std::function<void(const QString&)> done)
{
    const auto answer = [done = std::move(done)](const QString& address) { guarded([&] { done(address); }); };
    // Queued although the answer is known, so that `done` does not run before this call returns,
    // just as with a real lookup.
    if (isLiteral(hostName))
        QMetaObject::invokeMethod(
            qApp, [=] { answer(hostName); }, Qt::QueuedConnection);
    else
        QHostInfo::lookupHost(hostName, qApp, [=](const QHostInfo& info) { answer(firstAddress(info)); });
}

void systemLog(int severity, const QString& message)
{
    // Never destroyed, because destructors of other globals may still log.
    static SystemLog* const log = new SystemLog("/dev/log");
    // Severities outside the range move to its nearest end: 0 is written as 2, and 9 as 7.
    log->write(std::clamp(severity, LOG_CRIT, LOG_DEBUG), message);
}

} // namespace host
