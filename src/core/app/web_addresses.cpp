#include "core/app/web_addresses.h"

#include "core/app/app.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/text.h"
#include "platform/system/desktop.h"

namespace {

QString shippedKeyring()
{
    const FolderItem keyring = SpecialFolder::Resources().Child("update-keyring.gpg");
    return keyring.Exists() ? keyring.NativePath() : QString();
}

} // namespace

WebAddresses& webAddresses()
{
    static WebAddresses addresses{KALVORA_UPDATE_SERVER, KALVORA_HOME_PAGE, KALVORA_SUPPORT, KALVORA_TRADE_MARK,
                                  shippedKeyring()};
    return addresses;
}

QString whyNoUpdateIsOffered()
{
    if (webAddresses().updateServer.isEmpty())
        return imStrings::imUpdateNoServer();
    return webAddresses().updateKeyring.isEmpty() ? imStrings::imUpdateNoKey() : QString();
}

bool isWebAddress(const QString& address)
{
    return text::startsWith(address, "https://") || text::startsWith(address, "http://");
}

void openWebAddress(const QString& address)
{
    if (address.isEmpty()) {
        im::imMessageBox(imStrings::imWebAddressMissing());
        return;
    }
    // The window goes on while the desktop looks for the browser; the message comes from the event loop.
    const auto failed = [address] {
        if (!App().imQuitHasBeenCalled)
            im::imMessageBox(imStrings::imWebAddressFailed().replace("{address}", address));
    };
    if (isWebAddress(address))
        desktop::GotoURLAside(address, failed);
    else
        failed();
}
