// Starts the program inside the test's process, as main() does, and ends it with the scope. Needs a Driver, which
// answers the dialogs of the start-up. It can be done any number of times; the folders under HOME stay in between.
//
//     const support::RunningApp app;                               // a plain launch, without the helper
//     const support::RunningApp app({.documents = {file}, .helper = true});
#pragma once

#include "core/app/app_windows.h"
#include "platform/base/files/folder_item.h"

#include <QStringList>

#include <memory>

class Program;

namespace support {

struct Launch {
    std::vector<FolderItem> documents = {};
    QStringList arguments = {};
    // Starts the real helper program, which then must not be asked for a restart: it would start the real program.
    bool helper = false;
    // Stand-ins for the program's windows.
    std::unique_ptr<AppWindows> windows = {};
};

class RunningApp {
public:
    explicit RunningApp(Launch launch = {});
    // Closes what is still open without asking.
    ~RunningApp();

    // As if the desktop handed the file to the running program.
    void open(const FolderItem& document) const;
    // Whether the program has quit, once the waiting events are handled.
    bool hasEnded() const;
    // The status that the program's run returns, once it has ended.
    int exitCode() const;

private:
    std::unique_ptr<Program> m_program;
};

} // namespace support
