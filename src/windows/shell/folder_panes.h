// What the rooms do with the main window's two folder panes: the first shows all folders of a module, the second the
// folders of the records that are selected in the data box; each holds one tree for each module and shows one of them.
// The main window installs it at start-up (installProgramWindows); while no main window is open there are no trees,
// and the calls that would change them do nothing.
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"
#include "platform/base/ref.h"

#include <QRect>
#include <QString>

#include <vector>

class DesktopListBox;
class imSettingsListbox;
class imTreeView;

enum class FolderPane { folders, linkedFolders };

class FolderPanes {
public:
    virtual ~FolderPanes() = default;

    // The module's tree in the pane; nil without a main window.
    virtual Ref<imTreeView> tree(imModul module, FolderPane pane) const = 0;
    // The module's trees in both panes, the first pane's first; none without a main window.
    virtual std::vector<Ref<imTreeView>> trees(imModul module) const = 0;
    // Whether the pane is in sight: false where its divider is docked, at either side.
    virtual bool isShown(FolderPane pane) const = 0;
    // The module whose tree the first pane shows, or showed before layout mode.
    virtual imModul shownModule() const = 0;
    // The folder selected in the module's tree of the first pane; empty without a selection.
    virtual QString selectedFolderID(imModul module) const = 0;
    // Lists the records of the folder selected in the module's tree of the first pane in the data box.
    virtual void listSelectedFolder(imModul module) = 0;
    // Shows in the second pane the folders of the module's selected records, where it follows the selection;
    // `listedFolderID` is the folder whose records the list shows, empty for none.
    virtual void showFoldersOfSelection(imModul module, const QString& listedFolderID) = 0;
    // The second pane shows the module's tree, and so does the first where it shows none of the module's.
    virtual void showModule(imModul module) = 0;
    // Where the first pane lies, on the screen.
    virtual QRect foldersOnScreen() const = 0;
    // After the colours of imUI have changed, or the look of the boxes' title bars.
    virtual void applyColors() = 0;
    virtual void refreshTitleBars() = 0;

    // Layout mode: the first pane shows the toolbox and the second the emptied property list; afterwards each shows a
    // tree again.
    virtual void enterLayoutMode() = 0;
    virtual void leaveLayoutMode() = 0;
    // The layout editor's lists that the panes hold for it: the toolbox in the first, the property list in the second;
    // nil without a main window.
    virtual Ref<DesktopListBox> toolbox() const = 0;
    virtual Ref<imSettingsListbox> propertyList() const = 0;

    static constexpr HookedObject<"FolderPanes::current", FolderPanes> current{};
};
