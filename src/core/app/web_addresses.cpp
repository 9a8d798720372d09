#include "core/app/web_addresses.h"

#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/text.h"
#include "platform/system/desktop.h"

WebAddresses& webAddresses()
{
    static WebAddresses addresses{KALVORA_UPDATE_SERVER, KALVORA_HOME_PAGE, KALVORA_SUPPORT, KALVORA_TRADE_MARK};
    return addresses;
}

bool isWebAddress(const QString& address)
{
    return text::startsWith(address, "https://") || text::startsWith(address, "http://");
}

void openWebAddress(const QString& address)
{
    if (address.isEmpty())
        im::imMessageBox(imStrings::imWebAddressMissing());
    else if (!isWebAddress(address) || !desktop::GotoURL(address))
        im::imMessageBox(imStrings::imWebAddressFailed().replace("{address}", address));
}
