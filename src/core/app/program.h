// One run of the program: the desktop application, whose events it passes on to App().
#pragma once

#include "core/app/app.h"
#include "platform/ui/app/application.h"

class Program : public DesktopApplication {
public:
    explicit Program(KalvoraApp::Options options);
    // Lets go of the session and the settings, and leaves App() ready for another run.
    ~Program() override;

    void onOpening() override;
    void onDocumentCreated() override;
    void onDocumentOpened(const FolderItem& item) override;
    bool opensWhileBusy(const FolderItem& item) override;
    bool onCancelClosing() override;
    void onQuitCalledOff() override;
    void onClosing() override;
    bool onUnhandledException(const RuntimeException& error) override;

private:
    void deliver(const std::function<void()>& event);

    KalvoraApp::Options m_options;
    int m_deliveries = 0;
};
