// The running program, with short ways to the main window's parts.
#pragma once

#include "controls/containers/window_splitter.h"
#include "core/db/session/session.h"
#include "support/main_window_user.h"
#include "windows/records/detail_view.h"
#include "windows/records/module_controller.h"
#include "windows/state/aspect_settings.h"
#include "windows/state/view_state.h"

class MainWindowFixture : public MainWindowUser {
protected:
    static imUI::imAspectSettings& aspects() { return *imUI::imAspectSettings1; }

    // Shows the list view with three addresses, whose ids are 1 to 3.
    static Ref<imListbox> listAddresses()
    {
        for (const QString name : {"Adler", "Berger", "Conrad"})
            execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES (?, ?)", {name, name});
        if (!dataBox().imIsListView())
            imUI::imSwitchDetailAndListView();
        imDB::moduleControllers[imModul::address]->FillListboxForID("1,2,3");
        settle();
        return dataBox().lists[imModul::address];
    }
};
