/*
 * Sets up two bare windows, one main and one link, and fills them with detail screens described by
 * rows of the temporary table screen_fields. SetUp empties the table and makes the edit state and
 * the windows; the rows are then added, and build() has the screens created, so a row has to be in
 * before it. The edit state is shared through imUI::imState and lasts until TearDown.
 */
#include "support/screen_fixture.h"

#include "controls/fields/container_fields.h"
#include "controls/screens/detail_screens.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/db/session/session.h"
#include "core/modules.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/drag/drag_item.h"

namespace support {

constexpr int kDataBoxPageCount = 12;

BareScreenWindow::BareScreenWindow(Kind kind) : ScreenWindow(kind, {.size = {900, 620}})
{
    if (isMain()) {
        const auto dataBox = add<DesktopContainer>({"imDataBox1", {100, 50, 800, 570}}, 800, 570);
        m_root = dataBox->add<imPagePanel>({"PagePanelTop", {0, imUI::imTabBarHeight, 800, 550}}, kDataBoxPageCount);
        // The page of the module that addField names by default is in front from the start.
        m_root->SetSelectedPanelIndex(moduleInfo(imModul::address).detailPage);
    } else {
        m_root = add<imPagePanel>({"imPagePanelLink", {200, 30, 600, 500}}, kLinkKindCount);
    }
}

void BareScreenWindow::startEditing()
{
    // Without allowsEditing neither branch runs and the state stays as it was.
    if (allowsEditing && isMain())
        imUI::imState->SetEditMode(imUI::imBox::dataBox, true);
    else if (allowsEditing)
        imUI::imState->SetLinkMode(true);
}

void NotedScripts::run(FieldControl& field, const ScriptRun& run)
{
    // A field "a" run by trigger 3 that starts editing is noted as "a on 3 editing"; without a
    // trigger it is "a editing".
    m_runs.push_back(field.imName.toStdString() + (run.trigger ? " on " + std::to_string(int(*run.trigger)) : "") +
                     (run.startsEditing ? " editing" : ""));
}

void NotedScripts::edit(FieldControl& field)
{
    m_runs.push_back("edit " + field.imName.toStdString());
}

void ScreenFixture::SetUp()
{
    SessionFixture::SetUp();
    imDB::imTempTables->ExecuteSQL("DELETE FROM screen_fields");
    imUI::imState = makeRef<imUI::imEditState>();
    mainWindow = makeWindow<BareScreenWindow>(ScreenWindow::Kind::main);
    linkWindow = makeWindow<BareScreenWindow>(ScreenWindow::Kind::link);
    // Taken from the main window's page panel, so the window has to be made first.
    imUI::SetimDataBoxPanelWidth(mainWindow->screenRoot()->Width());
    imUI::SetimDataBoxPanelHeight(mainWindow->screenRoot()->Height());
}

void ScreenFixture::TearDown()
{
    // The windows close while the edit state and the session are still there.
    linkWindow->Close();
    mainWindow->Close();
    imUI::imState = nullptr;
    SessionFixture::TearDown();
}

void ScreenFixture::addField(const QString& controlType, const QString& name, const QRect& bounds,
                             const DatabaseRow& columns)
{
    DatabaseRow row{{"GUID", "guid-" + name},
                    {"ControlType", controlType},
                    {"ScreenFieldName", name},
                    {"Caption", name},
                    {"WindowName", "WindowMain"},
                    {"Modul", "address"},
                    {"ParentName", "imDataBox1"},
                    {"PagePanelIdx", kAddressPage},
                    {"X", bounds.x()},
                    {"Y", bounds.y()},
                    {"Width", bounds.width()},
                    {"Height", bounds.height()},
                    {"Visible", true},
                    {"Editable", true},
                    {"ReadOnly", false},
                    {"Length", 0},
                    {"LeftAlign", 0}};
    // Set last, so that a column given by the caller replaces the default: {"Width", 50} wins over
    // the width of the bounds.
    for (const QString& column : columns.ColumnNames())
        row.Set(column, columns.Column(column).Value());
    imDB::imTempTables->AddRow("screen_fields", row);
}

void ScreenFixture::addLinkField(const QString& controlType, const QString& name, const QRect& bounds,
                                 DatabaseRow columns)
{
    const DatabaseRow onLink{
        {"WindowName", "WindowLink"}, {"Modul", "link_adr_adr"}, {"ParentName", "WindowLink"}, {"PagePanelIdx", 0}};
    // Fills in just what the caller left out or gave as null; addField then lays it over its own
    // defaults, so Modul ends as "link_adr_adr" and not "address".
    for (const QString& column : onLink.ColumnNames())
        if (columns.Column(column).IsNull())
            columns.Set(column, onLink.Column(column).Value());
    addField(controlType, name, bounds, columns);
}

void ScreenFixture::build()
{
    imUI::imDetailScreens().imCreateDetailScreen();
    mainWindow->Show();
    settle();
}

void ScreenFixture::startEditing()
{
    // Sets the mode directly, whatever a window's allowsEditing says.
    imUI::imState->SetEditMode(imUI::imBox::dataBox, true);
}

void ScreenFixture::stopEditing()
{
    imUI::imState->SetEditMode(imUI::imBox::dataBox, false);
}

void ScreenFixture::drop(const Target& target, DragItem item)
{
    // The handler is called without a mouse drag, so the item is put on its first entry here.
    item.FirstItem();
    find(target)->onDropObject(item, DragItem::DragActionCopy);
    settle();
}

void ScreenFixture::chooseFromMenu(const Target& target, const QString& item, Qt::KeyboardModifiers modifiers,
                                   QPoint point)
{
    // The answer has to be waiting before the press that can open the menu.
    answerMenu(item);
    mouseDown(target, point, Qt::RightButton, modifiers);
    mouseUp(target, point, Qt::RightButton, modifiers);
}

} // namespace support
