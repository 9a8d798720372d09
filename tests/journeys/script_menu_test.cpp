#include "journey.h"

#include "controls/fields/text_fields.h"

namespace {

// The organiser's own command: a script that sets a field, run from a menu entry of its own.
TEST_F(Journey, AScriptOfOurOwnRunsFromTheScriptMenuAlsoAfterARestart)
{
    addPerson("Anna", "Meier", "Basel");
    search("Meier");

    ASSERT_NO_FATAL_FAILURE(addScriptMenuEntry("Move to Bern", "SetText(\"imTF_adr_City\", \"Bern\")"));

    // In an edit, from another city each time, so that each run shows.
    const auto moveToBern = [&](const QString& from) {
        command(Qt::Key_M);
        type("imTF_adr_City", from);
        choose("Move to Bern");
        EXPECT_EQ(find<imTextField>("imTF_adr_City")->Text(), "Bern");
        command(Qt::Key_S);
        EXPECT_THAT(rows("SELECT City FROM im_addresses"), ElementsAre("Bern"));
    };
    moveToBern("Zug");
    restart();
    search("Meier");
    moveToBern("Chur");
    EXPECT_THAT(rows("SELECT MenuName, BoxName FROM im_scriptmenu WHERE MenuName = 'Move to Bern'"),
                ElementsAre("Move to Bern|MenuBarMain"));
}

} // namespace
