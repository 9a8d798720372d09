// What the links room does with the rows that the user has collected in the main window's link box: each stands for a
// record or a folder, by its id and its tag (a module's word, or folderRowTag). The main window installs it at start-up
// (installProgramWindows); each call needs the window, and throws UnsetHookException for "Main::WindowMain"
// without one.
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"
#include "windows/links/link_box/collected_rows.h"

#include <vector>

class LinkBoxRecords {
public:
    virtual ~LinkBoxRecords() = default;

    // The box's rows, in its order; `ticked` where the row is kept for the next session.
    virtual std::vector<CollectedRow> rows() const = 0;
    // Takes the first row of the id and the tag away; false if there is none.
    virtual bool removeRow(const QString& id, const QString& tag) = 0;
    // Adds the rows that the box does not hold yet, and selects the others.
    virtual void collect(const std::vector<CollectedRow>& rows) = 0;
    // The records of the selected rows, or of all rows where none is selected, by module; folders are left out.
    virtual PerModule<std::vector<CollectedRow>> chosenRecords() const = 0;
    // The title bar is painted again, as after the look of the boxes has changed.
    virtual void refreshTitleBar() = 0;

    static constexpr HookedObject<"LinkBoxRecords::current", LinkBoxRecords> current{};
};
