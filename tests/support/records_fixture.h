// The whole program, with short ways to list, open and save records.
#pragma once

#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "support/driver_lists.h"
#include "support/program_fixture.h"
#include "windows/lists/list_selection.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"

#include <QSet>

#include <gmock/gmock.h>

class RecordsTest : public ProgramTest {
protected:
    imUI_ToSQL& controller() const { return *imDB::moduleControllers[module]; }
    Ref<imListbox> list() const { return controller().pListBox(); }
    std::vector<std::string> column(int index = 0) const { return lists::column(list(), index); }

    void showModule(imModul shown)
    {
        module = shown;
        imMenuToolbarActions::imViewModul(module);
        settle();
    }

    // With the ids 1, 2, 3 and so on.
    static void addAddresses(const QStringList& lastNames)
    {
        for (const QString& name : lastNames)
            execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES (?, ?)", {name, name});
    }

    void listAll() const
    {
        if (!Main::WindowMain->imDataBox1->imIsListView())
            imMenuToolbarActions::imSwitchDetailAndListView();
        controller().FillListboxWithSearchResult("%");
    }

    // Each of `ids` is listed once, and nothing else is.
    void expectEachListedOnce(QSet<QString> ids) const
    {
        QStringList doubled;
        for (const QString& id : lists::allIds(*list())) {
            if (!ids.remove(id))
                doubled << id;
        }
        EXPECT_THAT(doubled, testing::IsEmpty());
        EXPECT_THAT(ids, testing::IsEmpty()) << "not listed";
    }

    void edit(qint64 id) const
    {
        controller().FillListboxForID(QString::number(id));
        controller().DoListEdit();
        settle();
    }

    static void save()
    {
        imMenuToolbarActions::imEditSave();
        settle();
    }

    imModul module = imModul::address;
};
