// One check for a newer version, from the question to the update server to the hand-over of the downloaded package:
//
//     const auto checker = makeRef<imUpdateChecker>();
//     checker->AutomaticCheck = false;
//     checker->Run();
//
// The checker keeps itself alive until it is done. Without an update server or the publisher's key (see
// core/app/web_addresses.h) it contacts nobody: an automatic check does nothing, and a manual one says so. A package
// is handed over only with a valid signature by that key, which is fetched from beside it (its address and ".sig").
#pragma once

#include "platform/base/timer.h"
#include "platform/system/url_connection.h"
#include "windows/update/version_file.h"

#include <optional>

class WindowUpdateProgressBar;

class imUpdateChecker : public Object {
public:
    imUpdateChecker();

    void Run();
    // Abandons whatever is under way.
    void CleanUp();

    // An automatic check says nothing when the program is up to date.
    bool AutomaticCheck = true;
    // Milliseconds between Run and the request. By default an automatic check waits a while and a manual one does not.
    std::optional<int> TimerPeriod;

private:
    // Each step runs from the event loop, so that no dialog opens inside an event of the connection.
    void continueWith(std::function<void()> step, int delay = 0);
    void requestVersionFile();
    void evaluate(int status, const QString& content);
    void askUpgrade();
    QString announcement() const;
    void download();
    void checkDownload(const FolderItem& package);
    void checkSignature(const FolderItem& signature);
    void discardDownload();
    void offerInstallation(const FolderItem& package);
    void install(const FolderItem& package);
    void closeProgress();
    void imFail(const QString& message);

    URLConnection m_connection;
    VersionFile m_newest;
    // Once it has arrived, while its signature is fetched.
    FolderItem m_package;
    Ref<WindowUpdateProgressBar> m_progress;
    PendingCall m_nextStep;
    Ref<imUpdateChecker> m_selfWhileActive;
};
