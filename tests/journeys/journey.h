// An organiser at work in a new database. Everything goes in by keys and mouse, with the settings of a first start;
// SQL only looks at the outcome.
#pragma once

#include "support/main_window_user.h"

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class Journey : public MainWindowUser {
protected:
    Journey();
    ~Journey() override;

    // Types into fields, given by name, of the record that is being edited.
    static void fillIn(std::initializer_list<std::pair<const char*, QString>> entries);
    static void addPerson(const QString& firstName, const QString& lastName, const QString& city = {});
    // From the event list: the event that `query` finds goes into the link box, and dragged from there onto the
    // person in the address list, registers them. Call it inside ASSERT_NO_FATAL_FAILURE.
    void registerThroughLinkBox(const QString& query, const QString& event, const QString& lastName);

    // The part of that control of the detail screen in view, also in layout mode, where the screen shows only some of
    // it; the screen is scrolled to the control first where it shows none of it.
    static Spot inView(const Target& target);
    // Scrolls the detail screen as its bars do, as little as it takes to show that area of the control, counted from
    // it.
    static void scrollDetailTo(const Ref<DesktopControl>& control, const QRect& area);
    // From the contextual menu at that spot.
    void chooseAt(const Spot& spot, const QString& item);
    // The main toolbar's item with that identifier, or its entry in the menu of the items that a narrow window has no
    // room for, as on a small screen at double size.
    void clickToolbarItem(const QString& identifier);
    // Opens the pane of the folders and the link box by its toolbar segment where a small screen has closed it.
    static void showTagPane();
    // Makes an entry of the main window's Script menu in the script menu editor, writes its script in the script
    // manager and saves both. Call it inside ASSERT_NO_FATAL_FAILURE.
    void addScriptMenuEntry(const QString& entry, const QString& script);
    // Exports the layout to a file in the home folder and runs the statement on that file, ready to be imported.
    FolderItem exportChangedLayout(const QString& statement, const QVariantList& values = {});

    // The files and folders that were handed to the desktop.
    QStringList opened;
};
