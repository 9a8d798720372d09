#include "model/links/drag_payload.h"
#include "platform/ui/drag/drag_item.h"
#include "support/driver.h"

using dragPayload::Item;
using dragPayload::Kind;

TEST(DragPayload, KeepsItsFourForms)
{
    const std::pair<Item, QString> cases[] = {
        {{Kind::listRecord, imModul::address, "17", "Anna Miller"}, "address}{17}{Anna Miller}{#adr#"},
        {{Kind::linkBoxRecord, imModul::item, "4", "Mat"}, "4}{Mat}{£itm£"},
        {{Kind::linkBoxFolder, imModul::finance, "5", "Open"}, "5}{Open}{$fin$"},
        {{Kind::treeFolder, imModul::event, "6", "Spring"}, "6{evt}Spring"},
    };
    for (const auto& [item, text] : cases) {
        EXPECT_EQ(dragPayload::format(item), text);
        EXPECT_EQ(dragPayload::parse(text), item);
    }
}

TEST(DragPayload, IsNotMisledByAnyName)
{
    for (const QString name : {"", "Fin", "adr", "{evt}", "a}{b", "}{", "}{£loc£", "x}{$inf$", "#evt#", "7{adr}x"})
        for (const Kind kind : {Kind::listRecord, Kind::linkBoxRecord, Kind::linkBoxFolder, Kind::treeFolder})
            for (const ModuleInfo& info : modules()) {
                const Item item{kind, info.module, "12", name};
                EXPECT_EQ(dragPayload::parse(dragPayload::format(item)), item) << qPrintable(dragPayload::format(item));
            }
}

TEST(DragPayload, RefusesWhatIsMalformed)
{
    for (const QString text :
         {"", "{adr}Members", "1 OR 1=1{adr}x", "1) --}{x}{£adr£", "5£adr£", "5}{£adr£", "-5}{x}{$adr$", "0{adr}x",
          "99999999999999999999{adr}x", "event}{5}{x}{#adr#", "5}{x}{£xyz£", "see #adr# here"})
        EXPECT_EQ(dragPayload::parse(text), std::nullopt) << qPrintable(text);
}

TEST(DragPayload, ReadsOnlyTheProgramsOwnDrags)
{
    Driver::startToolkit();
    const std::vector<Item> items{{Kind::linkBoxRecord, imModul::event, "1", "Yoga"},
                                  {Kind::linkBoxFolder, imModul::address, "2", "Board"}};
    DragItem own;
    ASSERT_TRUE(dragPayload::write(own, items));
    EXPECT_EQ(dragPayload::read(own), items);

    DragItem foreign;
    foreign.SetText(own.Text());
    EXPECT_TRUE(dragPayload::read(foreign).empty());
}

// The first item tells a receiver which kinds and modules the drag holds, each once and only for items that read()
// finds, so that a box asks whether it takes any of a million rows without reading them all.
TEST(DragPayload, TellsTheKindsOfItsItemsWithoutReadingThemAll)
{
    Driver::startToolkit();
    const std::vector<Item> items{{Kind::listRecord, imModul::address, "1", "Anna"},
                                  {Kind::listRecord, imModul::address, "2", "Bert"},
                                  {Kind::linkBoxFolder, imModul::event, "0", "Not read"},
                                  {Kind::linkBoxRecord, imModul::item, "3", "Mat"},
                                  {Kind::listRecord, imModul::address, "4", "Cleo"}};
    DragItem own;
    ASSERT_TRUE(dragPayload::write(own, items));
    using Kinds = std::vector<std::pair<Kind, imModul>>;
    EXPECT_EQ(dragPayload::kinds(own),
              Kinds({{Kind::listRecord, imModul::address}, {Kind::linkBoxRecord, imModul::item}}));
    EXPECT_EQ(dragPayload::read(own).size(), 4);
    EXPECT_EQ(own.ItemCount(), 5);

    DragItem foreign;
    foreign.SetText(own.Text());
    foreign.SetPrivateRawData("application/x-kalvora-box-item", "");
    EXPECT_TRUE(dragPayload::kinds(foreign).empty());
}
