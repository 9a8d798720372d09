// What the rooms do with the records that the main window's linked-data box shows: for each module a list of the
// records linked to those selected in the data box, of which one is shown, its tab marked where it has records, and the
// stored sorts of those lists. The main window installs it at start-up (installProgramWindows). `isOpen()` tells
// whether a session's window is there; every other call needs it, as the box it asks is the window's, and without it
// throws UnsetHookException for "Main::WindowMain".
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"
#include "platform/base/ref.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace imUI {
class imLinkedListSort;
}

class LinkedRecords {
public:
    virtual ~LinkedRecords() = default;

    virtual bool isOpen() const = 0;

    // The module whose list is shown. Showing another shows its tab and list, and raises nothing; a module without a
    // tab is ignored.
    virtual imModul module() const = 0;
    virtual void showModule(imModul module) = 0;
    // The tab and the page shown, the module of a tab (none for an index without one), and the caption of the tab.
    virtual int shownTab() const = 0;
    virtual int shownPage() const = 0;
    virtual std::optional<imModul> moduleOfTab(int tab) const = 0;
    virtual QString shownTabTitle() const = 0;
    // Whether the box is in sight, its divider not docked.
    virtual bool isShown() const = 0;
    // Marks each tab green where its module has linked records, grey where not, or takes the marks away; tabs marked as
    // they were paint nothing again.
    virtual void markModulesWithRecords(const PerModule<bool>& hasRecords) = 0;
    virtual void unmarkTabs() = 0;

    // The rows of the module's list, which the links' fill fills (ShownLists, model/lists/shown_lists.h): the ids of
    // the records of the selected rows, in the order of the rows, and of every row where none is selected; the ids of
    // the links of the selected rows, and selecting the rows of links; the statement that fills the list, as a script
    // reads it.
    virtual QStringList selectedRecordIds(imModul module) const = 0;
    virtual QStringList selectedOrAllRecordIds(imModul module) const = 0;
    virtual QStringList selectedLinkIds(imModul module) const = 0;
    virtual void selectLinks(imModul module, const QStringList& ids) = 0;
    virtual QString listStatement(imModul module) const = 0;
    // Whether the list shown has the keys.
    virtual bool listHasFocus() const = 0;
    // Empties the lists of the modules that the database offers.
    virtual void clearLists() = 0;
    // What the box's search field holds, which narrows the list that is filled.
    virtual QString searchText() const = 0;
    // Fills the box's active list, which must be that of `linked`, with the records linked to `ids` of `main`. The
    // number of rows.
    virtual int fill(imModul main, imModul linked, const QString& ids) = 0;
    // Brings the views that follow the data box's selection up to date for the module's selected records; with
    // `maySwitch` the box may go to the first tab that has records. The same for the records `ids`, once the data box
    // has turned to show them.
    virtual void followSelection(imModul module, bool maySwitch) = 0;
    virtual void followRecords(imModul module, const QString& ids) = 0;

    // The sorts stored for the lists, and one put in the place of the one for the same two modules and database, with
    // them all stored in the personal settings.
    virtual std::vector<Ref<imUI::imLinkedListSort>>& storedSorts() = 0;
    virtual void saveSort(const Ref<imUI::imLinkedListSort>& sort) = 0;

    // After a change of the look, its tabs painted again.
    virtual void refreshLook() = 0;

    static constexpr HookedObject<"LinkedRecords::current", LinkedRecords> current{};
};
