/*
 * Checks how a dragged record or folder is written as text, and how one drag carries several of
 * them. The first tests turn single items into text and back, and try texts that must give no item
 * at all. The later ones put items into a DragItem, with write() or piece by piece through a
 * Writer that ends with finish(), and get them back through read(), readCurrent(), kinds() and
 * readIds(). Those tests start the toolkit before they make a DragItem. Where items are added
 * later, a counter in the callback shows when they are really made.
 */
#include "model/links/drag_payload.h"
#include "platform/ui/drag/drag_item.h"
#include "support/driver.h"

using dragPayload::Item;
using dragPayload::Kind;

TEST(DragPayload, KeepsItsFourForms)
{
    // The short code of the module closes the first three forms, and the sign around it tells the
    // kind: # for a list record, £ for a link box record, $ for a link box folder. A tree folder
    // has its code in braces between id and name.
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
    // These names hold pieces of the forms themselves. A link box record of an address named
    // x}{$inf$ becomes 12}{x}{$inf$}{£adr£, where only the last mark counts. A tree folder of that
    // name becomes 12{adr}x}{$inf$ and ends like a link box folder, so there the beginning has to
    // decide.
    for (const QString name : {"", "Fin", "adr", "{evt}", "a}{b", "}{", "}{£loc£", "x}{$inf$", "#evt#", "7{adr}x"})
        for (const Kind kind : {Kind::listRecord, Kind::linkBoxRecord, Kind::linkBoxFolder, Kind::treeFolder})
            for (const ModuleInfo& info : modules()) {
                const Item item{kind, info.module, "12", name};
                EXPECT_EQ(dragPayload::parse(dragPayload::format(item)), item) << qPrintable(dragPayload::format(item));
            }
}

TEST(DragPayload, RefusesWhatIsMalformed)
{
    // Refused are ids that are missing, zero, negative, followed by other text or too large for 64
    // bits, an unknown module code, a missing name part, a mark in the midst of a sentence, and a
    // list record whose word (event) and code (adr) name different modules.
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
    // The text is the same as in the drag that was read above, so well-formed text alone is not
    // enough for read() to take a drag.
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
    // The folder with id 0 stays in the drag as an item, but read() passes over it: five items are
    // carried and four are read.
    EXPECT_EQ(dragPayload::read(own).size(), 4);
    EXPECT_EQ(own.ItemCount(), 5);

    DragItem foreign;
    foreign.SetText(own.Text());
    foreign.SetPrivateRawData("application/x-kalvora-box-item", "");
    EXPECT_TRUE(dragPayload::kinds(foreign).empty());
}

// Items added later are made once, when a receiver first reads past the first: what a box asks before the drop (the
// kinds, the first item, whether there is text) needs none of them, and they come after the first in their order.
TEST(DragPayload, MakesTheItemsAddedLaterOnceWhenAReceiverReadsPastTheFirst)
{
    Driver::startToolkit();
    const Item first{Kind::listRecord, imModul::address, "1", "Anna"};
    const std::vector<Item> later{{Kind::listRecord, imModul::address, "2", "Bert"},
                                  {Kind::listRecord, imModul::address, "3", "Cleo"}};
    // Two ways of reading past the first item, which must give the same result: read() takes the
    // whole drag, the other steps on with NextItem(). The plus turns each lambda into a function
    // pointer; without it the two would have different types and could not stand in one list.
    const auto reads = {+[](DragItem& drag) { return dragPayload::read(drag); },
                        +[](DragItem& drag) {
                            std::vector<Item> items{*dragPayload::readCurrent(drag)};
                            while (drag.NextItem())
                                items.push_back(*dragPayload::readCurrent(drag));
                            return items;
                        }};
    for (const auto read : reads) {
        DragItem drag;
        int made = 0;
        dragPayload::Writer writer(drag, 1);
        writer.add(first);
        // The callback does not run here but when the drag is read, so what it holds by reference
        // must still exist then. The number given equals the number of items it adds.
        writer.addLater(Kind::listRecord, imModul::address, 2, [&](const dragPayload::Writer::Adder& add) {
            ++made;
            for (const Item& item : later)
                add(item);
        });
        ASSERT_TRUE(writer.finish());
        // Set before the later items are made, so that the check after the reading shows that
        // making them does not move the drop position.
        drag.placeAt({30, 40});

        using Kinds = std::vector<std::pair<Kind, imModul>>;
        EXPECT_EQ(dragPayload::kinds(drag), Kinds({{Kind::listRecord, imModul::address}}));
        EXPECT_EQ(dragPayload::readCurrent(drag), first);
        EXPECT_TRUE(drag.contents().text);
        EXPECT_EQ(made, 0);

        // This first reading makes both later items. The next read() gives three items again while
        // the counter stays at 1, so they are kept in the drag and not made anew.
        EXPECT_EQ(read(drag), std::vector<Item>({first, later[0], later[1]}));
        EXPECT_EQ(std::pair(drag.DropLeft(), drag.DropTop()), std::pair(30, 40));
        EXPECT_EQ(dragPayload::read(drag).size(), 3);
        EXPECT_EQ(drag.ItemCount(), 3);
        EXPECT_EQ(made, 1);
    }
}

// A receiver that needs only the ids, as a folder does, reads those of the rows still to come as numbers: none of
// their items is made, a receiver that reads the items later still has them all, and a drag without such ids has its
// items made for it.
TEST(DragPayload, GivesTheIdsOfTheItemsStillToComeWithoutMakingThem)
{
    Driver::startToolkit();
    const Item first{Kind::listRecord, imModul::address, "1", "Anna"};
    // The middle item has no number as its id. The list of ids below gives 0 in its place, and
    // both ways leave it out: readIds() gives 1, 2 and 30, and read() gives the items with those
    // ids.
    const std::vector<Item> later{{Kind::listRecord, imModul::address, "2", "Bert"},
                                  {Kind::listRecord, imModul::address, "x", "No number"},
                                  {Kind::listRecord, imModul::address, "30", "Cleo"}};
    const auto takesAddresses = [](Kind, imModul module) { return module == imModul::address; };
    // With ids the first readIds() answers without the callback, and the counter is 0; without
    // them it has to run the callback, and the counter is 1. After read() it is 1 in both rounds.
    for (const bool withIds : {true, false}) {
        SCOPED_TRACE(withIds);
        DragItem drag;
        int made = 0;
        dragPayload::Writer writer(drag, 1);
        writer.add(first);
        writer.addLater(
            Kind::listRecord, imModul::address, 3,
            [&](const dragPayload::Writer::Adder& add) {
                ++made;
                for (const Item& item : later)
                    add(item);
            },
            withIds ? std::function<void(const dragPayload::Writer::IdAdder&)>(
                          [](const dragPayload::Writer::IdAdder& addId) {
                              for (const quint64 id : {2, 0, 30})
                                  addId(id);
                          })
                    : nullptr);
        ASSERT_TRUE(writer.finish());

        const auto taken = dragPayload::readIds(drag, takesAddresses);
        EXPECT_EQ(taken.ids, std::vector<qint64>({1, 2, 30}));
        EXPECT_EQ(taken.first, first);
        EXPECT_EQ(made, withIds ? 0 : 1);
        // The filter decides by kind and module alone, so a receiver that takes none of them gets
        // no ids. Asking uses nothing up: the same drag is read again below.
        EXPECT_TRUE(dragPayload::readIds(drag, [](Kind, imModul) { return false; }).ids.empty());

        EXPECT_EQ(dragPayload::read(drag), std::vector<Item>({first, later[0], later[2]}));
        EXPECT_EQ(dragPayload::readIds(drag, takesAddresses).ids, std::vector<qint64>({1, 2, 30}));
        EXPECT_EQ(made, 1);
    }
}
