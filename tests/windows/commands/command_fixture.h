// The whole program with three addresses, and short ways to work with them.
#pragma once

#include "controls/fields/text_fields.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "support/main_window_user.h"
#include "windows/shell/toolbar/main_toolbar.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class CommandTest : public MainWindowUser {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The order fixes the ids that tests count on: Meier gets 1, Meierhofer 2, Obermeier 3.
        // Each name contains "meier" in some case, so one search finds all three.
        for (const QString name : {"Meier", "Meierhofer", "Obermeier"})
            execute("INSERT INTO im_addresses (LastName, Linkbox, Label, EmailAddress) VALUES (?, ?, ?, ?)",
                    {name, name, name + "\rBern", name.toLower() + "@example.org"});
    }

    static Ref<MainToolbar> toolbar() { return Main::WindowMain->OSXMainToolbar; }
    // Ordered by id, so a renamed record keeps its place and one saved with the next id comes
    // last.
    static QStringList storedNames() { return rows("SELECT LastName FROM im_addresses ORDER BY id"); }

    static void selectAllAddresses()
    {
        // Added records that match are selected too: 1500 named Meiermann make 1503.
        search("meier");
        command(Qt::Key_A);
    }
};
