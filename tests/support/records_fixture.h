// The whole program, with short ways to list, open and save records.
#pragma once

#include "controls/fields/lists/list_field.h"
#include "controls/fields/text_fields.h"
#include "controls/state/edit_state.h"
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/session/session.h"
#include "platform/sql/database.h"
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

    // The search index of the addresses takes the records that the triggers noted, as the program has it do behind
    // the window once the list has rested after a write.
    static void takeTheNotedAddresses()
    {
        for (bool moreLeft = true; moreLeft;) {
            const auto part = imDB::searchIndexUpkeep(imDB::Schema(imDB::connection(), imDB::prefix()), "addresses");
            for (const QString& statement : part.statements)
                execute(statement);
            moreLeft = part.moreLeft;
        }
    }

    // Where another connection has committed to the file, the rests compare the search index of the addresses with
    // the records first, in parts, which leaves the notes of the triggers waiting; until then a search looks into every
    // record.
    static void compareTheIndexWithTheAddresses()
    {
        const auto comparisonsAwaited = [] { return count("im_search_addresses_changed WHERE rowid <= 0"); };
        for (int part = 0; part == 0 || comparisonsAwaited() > 0; ++part) {
            ASSERT_LT(part, 100);
            for (const QString& statement :
                 imDB::searchIndexUpkeep(imDB::Schema(imDB::connection(), imDB::prefix()), "addresses").statements)
                execute(statement);
        }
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

    // The address 1, Meier of Bern, is read and then saved as "Mine" while `other`, another user's connection,
    // commits a change of the city: before the edit began, while it went on, or where the change was under way at the
    // read. Each save is refused with a warning, and the other user's city stays.
    void expectChangesAfterTheReadToBeKept(Database& other)
    {
        enum class Commit { beforeTheEdit, duringTheEdit, underWayAtTheRead };
        const std::pair<Commit, QString> cases[] = {
            {Commit::beforeTheEdit, "Chur"}, {Commit::duringTheEdit, "Sion"}, {Commit::underWayAtTheRead, "Thun"}};
        for (const auto& [when, theirs] : cases) {
            SCOPED_TRACE(theirs.toStdString());
            const auto change = [&other, theirs = theirs] {
                other.ExecuteSQL("UPDATE im_addresses SET City = ?, LastEditedBy = 'anna' WHERE id = 1", {theirs});
            };
            if (when == Commit::underWayAtTheRead) {
                other.BeginTransaction();
                change();
            }
            controller().FillListboxForID("1");
            controller().FillDetail("1");
            settle();
            ASSERT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), "Meier");
            if (when == Commit::underWayAtTheRead)
                other.CommitTransaction();
            if (when == Commit::beforeTheEdit)
                change();
            imMenuToolbarActions::imEditModify();
            settle();
            find<imTextField>("imTF_adr_LastName")->SetText("Mine");
            if (when == Commit::duringTheEdit)
                change();
            save();
            EXPECT_THAT(messages(), testing::ElementsAre(testing::AllOf(testing::HasSubstr("has not been saved"),
                                                                        testing::HasSubstr("anna"))));
            EXPECT_THAT(rows("SELECT LastName, City FROM im_addresses WHERE id = 1"),
                        testing::ElementsAre("Meier|" + theirs));
            EXPECT_EQ(find<imTextField>("imTF_adr_City")->Text(), theirs);
            EXPECT_TRUE(imUI::isBrowsing());
        }
    }

    imModul module = imModul::address;
};
