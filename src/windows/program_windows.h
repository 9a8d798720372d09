// The program's own windows, as the application object sees them. installProgramWindows hands them, the main window as
// its face, and the script engine that field controls run their scripts with, to the floors below; main() calls it
// first.
#pragma once

#include "core/app/app_windows.h"

class ProgramWindows : public AppWindows {
public:
    void createSharedParts() override;
    void closeSharedParts() override;

    bool hasMain() const override;
    bool mainIsVisible() const override;
    void showMain() override;
    bool closeMain() override;
    void stopConnectionTimer() override;
    void clearMainDetails() override;
    Mode mode() const override;

    bool hasLogin() const override;
    bool loginIsVisible() const override;
    void createLogin() override;
    void openLogin() override;
    void showLogin() override;
    void closeLogin() override;
    void createFirstDatabase() override;
    void offerDatabase(const QString& name) override;

    bool editsMayBeDiscarded() override;
    bool scriptWindowsLetGo() override;
    void closeLink() override;
    void reopenAfterCalledOffQuit() override;

    bool attachFile(const FolderItem& file) override;
    bool composesMail() const override;
    void editNewScript(const QString& code) override;
    std::optional<bool> askWhetherScriptsOfFileRun(const FolderItem& file, qint64 count) override;
    void runBehindWheel(const QString& message, const std::function<void()>& work) override;
};

void installProgramWindows();
