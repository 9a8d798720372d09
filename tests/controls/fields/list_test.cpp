#include "controls/fields/lists/list_column_properties.h"
#include "controls/fields/lists/list_field.h"
#include "core/app/app.h"
#include "platform/system/desktop.h"
#include "support/base/event_loop.h"
#include "support/base/paths.h"
#include "support/progress_counts.h"
#include "support/screen_fixture.h"
#include "support/ui/accessibility_events.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// A list with a column of texts and one of check boxes.
class ListFields : public support::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        addField("listbox", "Guests", {20, 40, 300, 200},
                 {{"Value1", 2},
                  {"Bool2", true},
                  {"Text3", "1"},
                  {"HasScript", true},
                  {"DefaultValue", "Name\tPaid"},
                  {"Text2", R"({"Columns":{"Column0":{"ColumnType":7},"Column1":{"ColumnType":"2"}}})"}});
        build();
        list = find<imListbox>("Guests");
    }

    Ref<imListbox> list;
};

TEST_F(ListFields, ContentsAreReadFromBothStoredForms)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Anna{*FLD*}1{*REC*}Bert{*FLD*}true{*FLD*}extra{*REC*}", R"([["Anna","1"],["Bert","0"]])"},
        {"x{*REC*}{*REC*}unfinished", R"([["x","0"],["","0"]])"},
        {"[[Anna]]{*REC*}", R"([["[[Anna]]","0"]])"},
        {R"([["Anna",1],[7],"no row",["Cora"]])", R"([["Anna","1"],["7","0"]])"},
        {R"([["Anna"],{"Name":"Bert"},["Cora"]])", R"([["Anna","0"]])"},
        {"[[broken", "{}"},
        {"", "{}"},
    };
    for (const auto& [stored, json] : cases) {
        list->setContents(stored);
        EXPECT_EQ(list->imListboxToJSON(), json) << stored;
        list->imListboxContentsPopulate(list->imListboxContentsRetrieve());
        EXPECT_EQ(list->imListboxToJSON(), json) << stored;
    }
}

TEST_F(ListFields, ColumnsSortByTheirValuesWithTheRestLast)
{
    using Type = imListColumnProperties::SortType;
    const std::tuple<Type, const char*, const char*> cases[] = {
        {Type::Number, "12,abc,3,", "3,12,,abc"},
        {Type::Date, "2024-02-30,2024-03-01 08:00,2024-03-01", "2024-03-01,2024-03-01 08:00,2024-02-30"},
        {Type::Boolean, "yes,TRUE,0", "0,TRUE,yes"},
        {Type::Default, "b,12,3,A", "12,3,A,b"},
    };
    for (const auto& [type, cells, sorted] : cases) {
        list->DeleteAllRows();
        for (const QString& cell : QString(cells).split(','))
            list->AddRow(cell);
        list->imSetColumnBehavior(0, type);
        list->SetHeadingIndex(-1);
        list->SetColumnSortDirectionAt(0, ListSortDirection::Ascending);
        click(list, list->headerBounds(0).center());
        EXPECT_EQ(list->CellTextAt(DesktopListBox::AllRows, 0).split('\n').join(','), sorted);
    }

    list->IsSortable = false;
    click(list, list->headerBounds(0).center());
    EXPECT_EQ(list->CellTextAt(0), "12");
    EXPECT_EQ(list->HeadingIndex(), -1);
}

TEST_F(ListFields, SelectingAndTickingHaveTheirOwnTriggers)
{
    list->setContents(R"([["Anna","0"],["Bert","0"]])");
    click(list, list->cellBounds(1, 0).center());
    EXPECT_THAT(scripts.take(), ElementsAre("Guests on 1"));
    click(list, list->cellBounds(1, 1).topLeft() + QPoint(10, 8));
    EXPECT_THAT(scripts.take(), ElementsAre("Guests on 2"));

    // Such a list is only being filled.
    list->WindowName = "WindowLink";
    EXPECT_TRUE(list->imRemoveFromList("ANNA", 0));
    EXPECT_THAT(scripts.take(), IsEmpty());
    EXPECT_EQ(list->imListboxToJSON(), R"([["Bert","1"]])");
}

TEST_F(ListFields, AnExportReplacesItsTargetOrSaysWhyNot)
{
    QStringList opened;
    desktop::interceptOpening([&](const QString& url) { return (opened << url).size() > 0; });
    const ScopeExit restore([] { desktop::interceptOpening({}); });
    list->AddRow({"Änna", "x"});
    const FolderItem target(support::inHome("guests.txt"));
    target.writeText("older");

    answerFile(target.NativePath());
    list->imListboxExportTabDelimited();
    EXPECT_EQ(target.readText(), "Name\tPaid\nÄnna\tx\n");

    answerFile(support::inHome("missing/guests.txt"));
    list->imListboxExportTabDelimited();
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Failed to save file.")));
    EXPECT_THAT(opened, ElementsAre(target.URLPath()));
}

// The desktop may take seconds to find no program for the file. The export does not wait for it, and what the user
// did meanwhile, such as a quit, is not taken away by a message that the export would show.
TEST_F(ListFields, AnExportThatNoProgramOpensSaysSoFromTheEventLoop)
{
    desktop::interceptOpening([](const QString&) { return false; });
    const ScopeExit restore([] { desktop::interceptOpening({}); });
    list->AddRow({"Anna", "x"});
    const FolderItem target(support::inHome("guests.txt"));
    answerFile(target.NativePath());
    list->imListboxExportTabDelimited();
    EXPECT_EQ(target.readText(), "Name\tPaid\nAnna\tx\n");
    EXPECT_THAT(messages(), IsEmpty());
    settle();
    // The export worked, which the message says first.
    EXPECT_THAT(messages(), ElementsAre("The file is saved as " + target.NativePath().toStdString() +
                                        ". No program was found to open it."));

    // A quit asked for meanwhile goes on without it.
    answerFile(target.NativePath());
    list->imListboxExportTabDelimited();
    const ScopedValue quitting(App().imQuitHasBeenCalled, true);
    settle();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(unhandledExceptions(), IsEmpty());
}

// The desktop's launcher may run the program that opens the file until that program ends, and ends with its status:
// a program that stays open past the launcher's moment has taken the file, whatever it ends with. That the file is
// saved is told at once, before any program answers.
TEST_F(ListFields, AnExportIsToldAtOnceAndAProgramThatEndsBadlyLaterIsNoMissingProgram)
{
    const FolderItem tools(support::inHome("tools"));
    tools.CreateFolder();
    const FolderItem launcher = tools.Child("xdg-open");
    const FolderItem ended(support::inHome("launcher-ended"));
    launcher.writeText("#!/bin/sh\n/bin/sleep 4\n: > '" + ended.NativePath() + "'\nexit 4\n");
    QFile::setPermissions(launcher.NativePath(), QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.NativePath().toUtf8());
    const ScopeExit restore([&] { qputenv("PATH", path); });

    list->AddRow({"Anna", "x"});
    const FolderItem target(support::inHome("guests.txt"));
    answerFile(target.NativePath());
    HeardEvents heard;
    list->imListboxExportTabDelimited();
    EXPECT_THAT(heard.told(), ElementsAre("The file is saved as " + target.NativePath().toStdString() + "."));
    ASSERT_TRUE(support::eventually([&] { return ended.Exists(); }, 30'000));
    // The launcher's end is heard on a thread of its own once it has ended, which a moment's events let through.
    support::processEventsFor(500);
    EXPECT_THAT(messages(), IsEmpty());
}

// A list of more than 20,000 rows is saved behind a window that counts the rows, some thousands at a time, so that
// the program answers meanwhile; its button stops the export, and the file is then left as it was. A file that cannot
// be written is told of before any row is counted.
TEST_F(ListFields, ALongListIsExportedBehindAWindowThatCanStopIt)
{
    desktop::interceptOpening([](const QString&) { return true; });
    const ScopeExit restore([] { desktop::interceptOpening({}); });
    QString expected = "Name\tPaid\n";
    for (int row = 0; row < 25'000; ++row) {
        const QString name = "Guest " + QString::number(row);
        list->AddRow({name, "x"});
        expected += name + "\tx\n";
    }
    const FolderItem target(support::inHome("guests.txt"));
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "stopped" : "whole");
        target.writeText("older");
        const auto counts = support::followProgress(*this, cancel);
        answerFile(target.NativePath());
        list->imListboxExportTabDelimited();
        ASSERT_FALSE(counts->empty());
        EXPECT_EQ(counts->back(), cancel ? counts->front() : "Rows saved: 25000 of 25000");
        EXPECT_EQ(target.readText(), cancel ? "older" : expected);
    }
    EXPECT_THAT(messages(), IsEmpty());

    answerFile(support::inHome("missing/guests.txt"));
    list->imListboxExportTabDelimited();
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Failed to save file.")));
    EXPECT_EQ(target.readText(), expected);
}

TEST(ColumnSettings, AnUnusableMemberKeepsItsDefaultAndTheOthersAreRead)
{
    struct Case {
        const char* json;
        int column;
        const char* caption;
        int alignment, offset, type, behavior;
    };
    const Case cases[] = {
        {R"({"Columns":{"Column1":{"Caption":"Paid","ColumnType":2,"ColumnAlignment":3,"ColumnAlignmentOffset":-5,)"
         R"("ColumnBehavior":2}}})",
         1, "Paid", 3, -5, 2, 2},
        {R"({"Columns":{"Column10":{"ColumnType":"3","ColumnAlignment":7,"ColumnBehavior":4}}})", 10, "", 0, 0, 3, 0},
        {R"({"Columns":{"Column0":{"Caption":"Name","ColumnAlignmentOffset":"wide","ColumnBehavior":" 1 "}}})", 0,
         "Name", 0, 0, 0, 1},
        {R"({"Columns":{"Column0":{"Caption":"Name"}}})", 1, "", 0, 0, 0, 0},
        {R"({"Columns":{"Column0":7}})", 0, "", 0, 0, 0, 0},
        {R"({"Columns":{"Column0":{"Caption":"Name"}}})", -1, "", 0, 0, 0, 0},
        {"{\"Columns\":", 0, "", 0, 0, 0, 0},
        {"", 0, "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto read = imListColumnProperties::ReadColumn(c.json, c.column);
        EXPECT_EQ(read.Caption, c.caption) << c.json;
        EXPECT_EQ(int(read.ColumnAlignment), c.alignment) << c.json;
        EXPECT_EQ(read.ColumnAlignmentOffset, c.offset) << c.json;
        EXPECT_EQ(int(read.ColumnType), c.type) << c.json;
        EXPECT_EQ(int(read.ColumnBehavior), c.behavior) << c.json;
    }
}
