/*
 * Drives the shown login window by the names of its controls to enter a server's details, and
 * polls the download folder for the one file that a download should leave there.
 */
#include "support/server_login.h"

#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "support/driver.h"
#include "windows/login/login_window.h"

namespace support {

void fillInServerLogin(const ServerDetails& details)
{
    Main::WindowLogin->showTab(WindowLoginClass::Tab::Details);
    Driver::pick("imPM_DBType", details.type);
    Driver::type("imTF_Host", details.host);
    Driver::type("imTF_Port", QString::number(details.port));
    Driver::type("imTF_DatabaseName", details.database);
    if (!details.prefix.isEmpty())
        Driver::type("imTF_Prefix", details.prefix);
    Driver::type("imTF_UserName", details.user);
    Driver::type("imTF_Password", details.password);
}

FolderItem awaitDownloadedDatabase()
{
    const auto downloads = [] {
        QStringList names;
        for (const FolderItem& file : App().vFolderDownload.Children())
            names << file.Name();
        return names;
    };
    // Both conditions must hold in the same look: two files, or a single one with another ending,
    // keep the wait going until the 60,000 ms are over.
    const bool arrived =
        Driver::waitUntil([&] { return downloads().size() == 1 && downloads()[0].endsWith(".kvadb"); }, 60'000);
    EXPECT_TRUE(arrived) << downloads().join(',').toStdString();
    return arrived ? App().vFolderDownload.Child(downloads()[0]) : FolderItem();
}

} // namespace support
