/*
 * Carries out the steps that the journeys share, put together from single keys, clicks and drags.
 * A step that brings up a window, menu or file dialog queues its answer first and acts second.
 * Others look at the screen before they act, as what is in view depends on its size.
 */
#include "journey.h"

#include "controls/chrome/picture_button.h"
#include "controls/containers/box_buttons.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "platform/ui/controls/buttons.h"
#include "windows/main/window_layout.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/menu_editor/menu_editor_window.h"
#include "windows/shell/boxes/data/detail_scroller.h"
#include "windows/shell/toolbar/main_toolbar.h"

// The interceptor holds this fixture's address, so the destructor has to take it away again. A URL
// that is no local file is noted as an empty string.
Journey::Journey()
{
    desktop::interceptOpening([this](const QString& url) {
        opened << QUrl(url).toLocalFile();
        return true;
    });
}

Journey::~Journey()
{
    desktop::interceptOpening({});
}

void Journey::fillIn(std::initializer_list<std::pair<const char*, QString>> entries)
{
    for (const auto& [field, text] : entries)
        type(field, text);
}

// Key_I starts a record in whichever module is in front, so that must be the addresses. The save
// is not checked here: a script may veto it and leave the record in editing.
void Journey::addPerson(const QString& firstName, const QString& lastName, const QString& city)
{
    command(Qt::Key_I);
    fillIn({{"imTF_adr_FirstName", firstName}, {"imTF_adr_LastName", lastName}, {"imTF_adr_City", city}});
    command(Qt::Key_S);
}

void Journey::registerThroughLinkBox(const QString& query, const QString& event, const QString& lastName)
{
    ASSERT_NO_FATAL_FAILURE(showTagPane());
    search(query);
    ASSERT_TRUE(drags::dragAndDrop(row(event), Target(linkBox())));
    command(Qt::Key_1);
    search(lastName);
    answerWindow([] { click("Register"); });
    // Takes the link box's first row, so the event just dropped has to stand at its top.
    drags::dragAndDrop(lists::cell(linkBox(), 0, imLinkBox::kTextColumn), row(lastName));
    EXPECT_THAT(messages(), Contains(HasSubstr("1")));
}

Spot Journey::inView(const Target& target)
{
    const auto control = find(target);
    try {
        return {control, inSight(control)};
    } catch (const InvalidArgumentException&) {
        // inSight throws where no part of the control shows. After the scrolling it is asked once
        // more, and a second throw reaches the caller.
        scrollDetailTo(control, QRect(0, 0, control->Width(), control->Height()));
        return {control, inSight(control)};
    }
}

void Journey::scrollDetailTo(const Ref<DesktopControl>& control, const QRect& area)
{
    // From the control's coordinates to the data box's: with the control at y 340 in the window
    // and the box at y 100, an area at y 0 becomes y 240.
    dataBox().scroller().reveal(area.translated(control->originInWindow() - dataBox().originInWindow()));
    settle();
}

void Journey::chooseAt(const Spot& spot, const QString& item)
{
    answerMenu(item);
    rightClick(spot.control, spot.point);
}

void Journey::clickToolbarItem(const QString& identifier)
{
    const auto& toolbar = *window().OSXMainToolbar;
    if (toolbar.isItemVisible(identifier)) {
        click(identifier);
        return;
    }
    const auto item = toolbar.item(identifier);
    answerMenu(item->PaletteLabel.isEmpty() ? item->Label() : item->PaletteLabel);
    click("toolbarOverflow");
}

void Journey::showTagPane()
{
    // The pane's enum number serves as the segment's index too, so both have to keep the same
    // order.
    if (!imUI::isPaneOpen(imUI::Pane::tags))
        toolbars::clickSegment(Target("display"), int(imUI::Pane::tags));
    ASSERT_TRUE(imUI::isPaneOpen(imUI::Pane::tags));
}

void Journey::addScriptMenuEntry(const QString& entry, const QString& script)
{
    choose("ScriptMenuEdit");
    const auto menuEditor = existingWindow<WindowScriptMenuClass>();
    ASSERT_TRUE(menuEditor);
    // The window is higher than a small screen: the menu list's buttons, and those at its foot, lie below.
    const auto plus = menuEditor->imBoxButtonsMenus->button(imUI::imBoxButton::Plus);
    scrollTo(plus);
    click(plus);
    press(Qt::Key_Return);
    type(entry + "\n");

    scrollTo(menuEditor->pbEditScript);
    click(menuEditor->pbEditScript);
    const auto manager = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(manager);
    click("ScriptEditor");
    type(script);
    click("PushButtonScriptSave");
    // The manager has to be closed before the menu editor behind it can be scrolled and saved.
    command(Qt::Key_W);
    ASSERT_TRUE(manager->isClosed());
    scrollTo(menuEditor->pbSave);
    click(menuEditor->pbSave);
    ASSERT_TRUE(menuEditor->isClosed());
}

FolderItem Journey::exportChangedLayout(const QString& statement, const QVariantList& values)
{
    const FolderItem file(support::inHome("layout.rsd"));
    answerFile(file.NativePath());
    choose("AdminScreenFieldsExport");
    SQLiteDatabase layout;
    layout.DatabaseFile = file;
    layout.Connect();
    layout.ExecuteSQL(statement, values);
    // Closed before the file is handed on, so that the import finds the change written and no
    // connection open.
    layout.Close();
    return file;
}
