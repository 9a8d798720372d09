// The lists that the main window shows of each module, for what fills them and reads their rows while they fill, which
// needs the list itself: whether rows are still to come, a Select All that takes them as they come, a part read or a
// failed read, the statement and the cells. A module's list of records is filled by its controller (lists::addRows),
// and the list of the records linked to those selected by the links' fill; the sorts, the views that follow the
// selection, collecting for the link window and the scripts' functions of ids and rows read them. Whatever else asks
// the main window for what it does with a list (ActiveRecords, LinkedRecords). The main window installs it at start-up
// (installProgramWindows); every call needs its window and without it throws UnsetHookException for
// "Main::WindowMain". A list that its window has closed stays valid and inert while referenced.
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"
#include "platform/base/ref.h"

class imListbox;
class imListboxLinkData;

class ShownLists {
public:
    virtual ~ShownLists() = default;

    // The data box's list of the module's records, nil for a module without one.
    virtual Ref<imListbox> records(imModul module) const = 0;
    // The linked-data box's list of the module's records linked to those selected in the data box.
    virtual Ref<imListboxLinkData> linked(imModul module) const = 0;

    static constexpr HookedObject<"ShownLists::current", ShownLists> current{};
};
