/*
 * Gives the random run errands with a purpose, where single random clicks would rarely get far.
 * runErrand() looks at the window and the state of the program, then does one errand or reports
 * that it had none. From the main window it lists records, which carryRows() may then drag between
 * the lists and trees. Layout mode, scripts, links and mails have errands of their own, and
 * commands go through chooseIfOffered(), so a command that is not on offer is skipped.
 */
#include "abuse/monkey.h"

#include "controls/fields/lists/list_field.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "model/folders/folder_tree.h"
#include "model/links/linked_data/linked_data_list.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"
#include "windows/mail/send_mail_window.h"
#include "windows/main/main_window.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"

#include <QApplication>

namespace {

// Asked anew at each use, because the active list box can change when another module is opened.
Ref<imListbox> records()
{
    return Main::WindowMain->imDataBox1->imGetActiveListbox();
}

// The result tells whether the command was on offer, not whether it achieved anything.
bool chooseIfOffered(const QString& command)
{
    const bool isOffered = Driver::canChoose(command);
    if (isOffered)
        Driver::choose(command);
    return isOffered;
}

} // namespace

// The order of the tests matters. Mail comes before the test for a modal widget, which would
// otherwise turn the compose window away, and layout mode comes before the errands of the single
// windows.
bool Monkey::runErrand(const Window& window)
{
    // The compose window is modal.
    if (const auto mail = window.as<WindowSendMailClass>()) {
        workOnMail(mail);
        return true;
    }
    if (!App().imSessionReady || QApplication::activeModalWidget())
        return false;
    if (imUI::isLayouting() || m_dice.percent(5)) {
        workOnLayout(window);
        return true;
    }
    if (const auto scripts = window.as<WindowScriptClass>(); scripts && m_dice.percent(90)) {
        workOnScript(scripts);
        return true;
    }
    if (window.get() == Main::WindowMain.get() && m_dice.percent(12)) {
        say("errand: open the script manager");
        return chooseIfOffered("ScriptManageScripts");
    }
    if (window.get() == Main::WindowLink.get() && m_dice.percent(70)) {
        workOnLinks();
        return true;
    }
    // Script and link windows whose rolls failed above arrive here too, and are closed like other
    // side windows.
    if (window.get() != Main::WindowMain.get())
        return close(window);
    // That EditCancel is on offer serves as the sign of an open edit. It is ended first, by saving
    // in 70 percent of the cases, before records are listed.
    if (const QString end = m_dice.percent(70) ? "EditSave" : "EditCancel"; Driver::canChoose("EditCancel")) {
        say("errand: " + end);
        return chooseIfOffered(end);
    }
    if (m_dice.percent(30)) {
        const QString arrangement = m_dice.percent(70) ? "ViewRestore1" : "ViewRestore3";
        say("errand: " + arrangement);
        chooseIfOffered(arrangement);
    }
    // Still counts as an errand done, since the module has been switched by then.
    if (!listRecords())
        return true;
    // The session is tested before each drag, as the one before may have changed the state of the
    // program.
    for (int drags = m_dice.below(3); drags > 0 && App().imSessionReady; --drags)
        carryRows();
    if (m_dice.percent(20))
        chooseIfOffered(m_dice.percent(50) ? "EditRegister" : "EditShowRegistrations");
    return true;
}

// Of some module, and selects a few of them.
bool Monkey::listRecords()
{
    const int module = m_dice.between(1, kModuleCount);
    say(QString("errand: list the records of module %1").arg(module));
    // The digit keys follow each other in Qt, so module 3 gives Key_3. This holds up to module 9.
    Driver::press(Qt::Key(Qt::Key_0 + module), Qt::ControlModifier);
    if (!chooseIfOffered("EditFind"))
        return false;
    // Selects what the field holds, so that the typed text replaces it.
    Driver::press(Qt::Key_A, Qt::ControlModifier);
    Driver::type("%\n");
    // The row numbers below are drawn from RowCount(), so an empty list must be left out here.
    if (records()->RowCount() == 0 || !records()->isShown())
        return false;
    lists::clickCell(records(), m_dice.below(records()->RowCount()));
    if (m_dice.percent(40))
        lists::clickCell(records(), m_dice.below(records()->RowCount()), -1, Qt::ShiftModifier);
    return true;
}

// Between the lists and trees whose drags mean something.
void Monkey::carryRows()
{
    const WindowMainClass& main = *Main::WindowMain;
    const Ref<DesktopControl> linkBox = main.imLinkBox1->ListboxLinkBox;
    const Ref<DesktopControl> linked = main.imLinkedDataBox1->imGetActiveListbox();
    const Ref<DesktopControl> folders = main.imTreeViewBox1->imGetActiveTreeView();
    const Ref<DesktopControl> list = records();
    // The first way stands twice, so dragging from the list to the link box gets 2 of the 11
    // chances.
    const std::pair<Ref<DesktopControl>, Ref<DesktopControl>> ways[] = {
        {list, linkBox},    {list, linkBox},    {list, folders},   {folders, list},
        {linkBox, list},    {linkBox, linked},  {linked, linkBox}, {linked, folders},
        {linkBox, folders}, {folders, linkBox}, {list, linked}};
    const auto [from, to] = m_dice.among(ways);
    // A hidden end costs this drag; no other way is drawn in its place.
    if (!from->isShown() || !to->isShown())
        return;
    say("errand: drag from " + from->designedName() + " to " + to->designedName());
    drags::dragAndDrop({from, somePointIn(from)}, {to, somePointIn(to)}, someModifiers());
}

// Enters layout mode, or in it adds, deletes and changes fields, moves, resizes, selects, undoes and redoes at random,
// and now and then saves or cancels.
void Monkey::workOnLayout(const Window& window)
{
    // Entering is the whole errand; the fields are worked on when the next errand finds layout
    // mode on.
    if (!imUI::isLayouting()) {
        say("errand: enter layout mode");
        chooseIfOffered("AdminModifyScreenLayoutEdit");
        return;
    }
    const auto overlays = window->controlsOf<LayoutOverlay>();
    // Gathered before changeLayout(), which can delete fields. Each overlay is therefore tested
    // again before its gesture.
    std::vector<Ref<LayoutOverlay>> shown;
    std::ranges::copy_if(overlays, std::back_inserter(shown), [](const auto& each) { return each->isShown(); });
    if (m_dice.percent(40)) {
        changeLayout(window);
        if (!imUI::isLayouting())
            return;
    }
    for (int steps = m_dice.between(1, 4); steps > 0 && !shown.empty() && imUI::isLayouting(); --steps) {
        const auto overlay = m_dice.among(shown);
        if (overlay->isClosed() || !overlay->isShown())
            continue;
        const QPoint from = somePointIn(overlay);
        say("errand: layout gesture on " + overlay->imName);
        if (m_dice.percent(40))
            Driver::drag(overlay, from, from + QPoint(m_dice.between(-30, 30), m_dice.between(-30, 30)),
                         someModifiers());
        else
            Driver::click(overlay, from, m_dice.percent(20) ? Qt::ShiftModifier : Qt::NoModifier);
        if (m_dice.percent(30))
            Driver::press(m_dice.among(std::vector{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}),
                          someModifiers());
    }
    // After a restore the screen must be what the layout memory says, and that the state restored.
    const auto& editor = imScreenEditor::state();
    // The editor is held by reference, so its index can be compared after the key press with the
    // one noted here.
    const qsizetype before = editor.mHistoryIndex;
    // One roll decides both undo and leaving, so they exclude each other: 0 to 29 undoes, 30 to 44
    // redoes, 90 to 96 cancels and 97 to 99 saves.
    const int roll = m_dice.below(100);
    if (roll < 30)
        Driver::press(Qt::Key_Z, Qt::ControlModifier);
    else if (roll < 45)
        Driver::press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Driver::waitUntil([] { return !imScreenEditor::imHistoryBusy(); }, 2000);
    // An undo at the start of the history leaves the index as it was, and then there is no
    // restored state to compare.
    if (imUI::isLayouting() && editor.mHistoryIndex != before && editor.mHistoryIndex >= 0 &&
        !imScreenEditor::imHistoryBusy()) {
        EXPECT_TRUE(imScreenEditor::imHistoryLiveValid()) << "The screen differs from the layout memory.";
        EXPECT_TRUE(imScreenEditor::imHistorySnapshot() == editor.mHistoryStates.at(editor.mHistoryIndex));
    }
    if (roll >= 90)
        chooseIfOffered(roll >= 97 ? "AdminModifyScreenLayoutSave" : "AdminModifyScreenLayoutCancel");
}

// Ticks a row, and turns the edit cycle on by a step.
void Monkey::workOnLinks()
{
    say("errand: work on links");
    const auto list = Main::WindowLink->imLinkListB->imGetVisibleListbox();
    if (list->RowCount() > 0 && list->isUsable())
        lists::clickCell(list, m_dice.below(list->RowCount()), m_dice.percent(70) ? imLinkList::kTickColumn : -1);
    // EditSave stands twice and gets half the rolls. The click above may have changed the window,
    // so its visibility is asked again.
    if (Main::WindowLink->Visible())
        chooseIfOffered(m_dice.among(QStringList{"EditSave", "EditSave", "EditModify", "EditDelete"}));
}
