#include "platform/base/hook.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Start-up (installProgramWindows, which every test program of the whole program runs first, as main() does) installs
// each hook by which a lower room calls one above it: none is left to throw at its first call.
TEST(ProgramWindows, LeaveNoHookUnset)
{
    QStringList names;
    QStringList unset;
    for (const hooks::Listed* hook : hooks::all()) {
        names << hook->name();
        if (!hook->isSet())
            unset << hook->name();
    }
    // The hooks that start-up sets are listed from the start, whether it has set them or not.
    for (const char* name : {"windowsMaker",
                             "Main::face",
                             "Main::makeWindow",
                             "Main::linkFace",
                             "imLink::countStatement",
                             "maker of link runs",
                             "imLinkedDataBox::sortKeeper",
                             "imLinkBox::pointLineAtPointer",
                             "MainToolbar::listSearchResult",
                             "imDataBox::screenCleared",
                             "imUI::mailAttachmentTarget",
                             "saveVetoes::scriptRunner",
                             "FieldScripts::current",
                             "ScriptLanguage::current",
                             "LayoutEditing::current",
                             "LayoutTools::current",
                             "imScreenEditor::PropertySheetHost::current",
                             "imUI::mainWindowFacts",
                             "ActiveRecords::current",
                             "LinkedRecords::current"})
        EXPECT_TRUE(names.contains(name)) << name;
    EXPECT_TRUE(unset.isEmpty()) << unset.join(", ").toStdString();
}

} // namespace
