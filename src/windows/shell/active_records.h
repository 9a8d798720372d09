// What the rooms do with the records that the main window's data box shows: its active module and view, the module's
// current record and selection, its screen and its list, and the scripts of the box's events. The main window installs
// it at start-up (installProgramWindows). `isOpen()` tells whether a session's window is there; every other call needs
// it, as the box it asks is the window's, and without it throws UnsetHookException for "Main::WindowMain".
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"
#include "platform/base/ref.h"

#include <QString>
#include <QStringList>

#include <optional>

class imScript;

namespace imUI {
class imMainListSort;
}

// The box's events that run a script before a record is saved or deleted, which may veto it.
enum class RecordEvent { insert, update, deletion };

class ActiveRecords {
public:
    virtual ~ActiveRecords() = default;

    virtual bool isOpen() const = 0;

    // The module of the active tab. Showing another shows its tab and page; a module without a tab keeps the one shown.
    virtual imModul module() const = 0;
    virtual void showModule(imModul module) = 0;
    // The tab shown, the module of a tab (none for an index without one), and the caption of the tab shown.
    virtual int shownTab() const = 0;
    virtual std::optional<imModul> moduleOfTab(int tab) const = 0;
    virtual QString shownTabTitle() const = 0;
    // Shows the page of the module of the tab, the list or the screen as the view is; a tab without a module marks the
    // address tab and shows its page. The module whose page is shown.
    virtual imModul showPageOfTab(int tab) = 0;
    // The tabs and the shadows around the screen painted again, once a page is shown.
    virtual void refreshTabsAndShadows() = 0;
    // The page shown, a module's list or detail page (ModuleInfo), and showing another; the pages alone, not the view.
    virtual int shownPage() const = 0;
    virtual void showPage(int page) = 0;

    // Whether the list is the view that is shown rather than the screen; setting it changes no page.
    virtual bool showsList() const = 0;
    virtual void setShowsList(bool list) = 0;

    // The record open in the module's screen, or -1; setting it reads nothing.
    virtual qint64 currentId(imModul module) const = 0;
    virtual void setCurrentId(imModul module, qint64 id) = 0;
    // Of the active screen's Linkbox field; empty if it has none.
    virtual QString currentLinkText() const = 0;

    // The rows of the module's list, which its controller fills (ShownLists, model/lists/shown_lists.h): how many, the
    // rest of a list that still comes taken first; whether any has come; the lowest selected, -1 for none; selecting
    // one alone, which gives the id of its record, empty for a row that stands for none; the id of a row's record; the
    // keys given to the list; and the statement that fills it, as a script reads it.
    virtual int rowCount(imModul module) const = 0;
    virtual bool hasRows(imModul module) const = 0;
    virtual int selectedRow(imModul module) const = 0;
    virtual QString selectRow(imModul module, int row) = 0;
    virtual QString recordId(imModul module, int row) const = 0;
    virtual void focusList(imModul module) = 0;
    virtual QString listStatement(imModul module) const = 0;
    // The ids of the rows selected in the module's list, in the order of the rows; of the lowest selected row, empty
    // for none; of every row, the rest of a list that still comes read first. Selecting the rows of the ids.
    virtual QStringList selectedIds(imModul module) const = 0;
    virtual QString firstSelectedId(imModul module) const = 0;
    virtual QStringList listedIds(imModul module) const = 0;
    virtual void selectIds(imModul module, const QStringList& ids) = 0;
    // The module's list written out as the user chooses, as a workbook's sheet named `title` or as tab-delimited text;
    // a module without a list writes nothing.
    virtual void exportToWorkbook(imModul module, const QString& title) = 0;
    virtual void exportAsText(imModul module) = 0;

    // The sorts of the modules' lists, kept for the session; the module's list filled again with the columns stored
    // for it now.
    virtual Ref<imUI::imMainListSort> listSort() = 0;
    virtual void reloadColumns(imModul module) = 0;

    // Empties and disables the fields of the module's screen, unless a record or the layout is edited; emptying the
    // records also deletes the rows of its list.
    virtual void clearFields(imModul module) = 0;
    virtual void clearRecords(imModul module) = 0;
    // Shows the position of the selected row in the record browser, or hides that where stepping is not possible.
    virtual void updateRecordBrowser() = 0;
    // Tells the assistive tools which record the screen now shows.
    virtual void announceRecordShown() = 0;

    // The records for which the views that follow the selection were last brought in step; empty has them brought in
    // step at the next change.
    virtual QString followedIds() const = 0;
    virtual void setFollowedIds(const QString& ids) = 0;

    // The script of the event, nil where there is none.
    virtual Ref<imScript> eventScript(RecordEvent event) const = 0;

    // The scroll bars laid out for the page shown, and the screen scrolled to its top left.
    virtual void layOutScrollBars() = 0;
    virtual void scrollToOrigin() = 0;
    // After a change of the look, the tabs, the record browser and the box painted again, and after a change of the
    // colours the module's list.
    virtual void refreshLook() = 0;
    virtual void refreshList(imModul module) = 0;

    static constexpr HookedObject<"ActiveRecords::current", ActiveRecords> current{};
};
