// The whole program with three addresses, and short ways to work with them.
#pragma once

#include "controls/fields/lists/list_field.h"
#include "controls/fields/text_fields.h"
#include "db/session/session.h"
#include "model/state/edit_state.h"
#include "support/driver_lists.h"
#include "support/program_fixture.h"
#include "windows/main/boxes/data_box.h"
#include "windows/main/main_window.h"
#include "windows/main/toolbar/main_toolbar.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class CommandTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (const QString name : {"Meier", "Meierhofer", "Obermeier"})
            execute("INSERT INTO im_addresses (LastName, Linkbox, Label, EmailAddress) VALUES (?, ?, ?, ?)",
                    {name, name, name + "\rBern", name.toLower() + "@example.org"});
    }

    static Ref<imDataBox> box() { return Main::WindowMain->imDataBox1; }
    static Ref<imListbox> list() { return box()->imGetActiveListbox(); }
    static Ref<MainToolbar> toolbar() { return Main::WindowMain->OSXMainToolbar; }
    static QString lastName() { return find<imTextField>("imTF_adr_LastName")->Text(); }
    static QStringList storedNames() { return rows("SELECT LastName FROM im_addresses ORDER BY id"); }

    static void command(Qt::Key key) { press(key, Qt::ControlModifier); }
    static void search(const QString& text) { type("searchfield", text + "\n"); }
    static void selectAllAddresses()
    {
        search("meier");
        command(Qt::Key_A);
    }
};
