// The running program, with short ways to the main window's parts.
#pragma once

#include "controls/containers/window_splitter.h"
#include "controls/fields/lists/list_field.h"
#include "db/session/session.h"
#include "model/records/module_controller.h"
#include "model/state/aspect_settings.h"
#include "model/state/view_state.h"
#include "support/driver_lists.h"
#include "support/program_fixture.h"
#include "windows/main/boxes/data_box.h"
#include "windows/main/main_window.h"

// Gives tests of the running program static shortcuts to its global objects. Each accessor looks
// its global up again on every call and dereferences it unchecked, so it may be called only while
// the main window exists.
class MainWindowFixture : public ProgramTest {
protected:
    static WindowMainClass& window() { return *Main::WindowMain; }
    static imDataBox& dataBox() { return *window().imDataBox1; }
    static imUI::imAspectSettings& aspects() { return *imUI::imAspectSettings1; }

    // Shows the list view with three addresses, whose ids are 1 to 3.
    static Ref<imListbox> listAddresses()
    {
        for (const QString name : {"Adler", "Berger", "Conrad"})
            execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES (?, ?)", {name, name});
        // The call toggles between the two views, so making it while the list is already showing
        // would leave it.
        if (!dataBox().imIsListView())
            imUI::imSwitchDetailAndListView();
        // The ids are written out, so they match the new rows only if the table has handed out no
        // id before.
        imDB::moduleControllers[imModul::address]->FillListboxForID("1,2,3");
        settle();
        return dataBox().lists[imModul::address];
    }
};
