#include "blank_window.h"
#include "support/ui/accessibility_events.h"

#include <QAccessible>
#include <QWidget>

namespace {

std::vector<QObject*> related(const DesktopControl& control, QAccessible::Relation relation)
{
    std::vector<QObject*> objects;
    for (const auto& [other, kind] : readerOf(control)->relations(relation))
        objects.push_back(other->object());
    return objects;
}

} // namespace

using Accessibility = BlankWindow;

TEST_F(Accessibility, AHelpTagDescribesAControlAndNamesOnlyAButtonWithoutACaption)
{
    const auto field = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    const auto pictured = window->add<DesktopBevelButton>({.bounds = {0, 30, 30, 30}});
    const auto captioned = window->add<DesktopButton>({.bounds = {40, 30, 80, 30}, .text = "Search"});
    const std::vector<Ref<DesktopControl>> controls{field, pictured, captioned};
    for (const auto& control : controls)
        control->SetTooltip("For example Dr or Prof.");
    EXPECT_EQ(nameOf(*field), "");
    EXPECT_EQ(nameOf(*pictured), "For example Dr or Prof.");
    EXPECT_EQ(nameOf(*captioned), "Search");
    for (const auto& control : controls)
        EXPECT_EQ(descriptionOf(*control), "For example Dr or Prof.");

    pictured->SetCaption("Find");
    EXPECT_EQ(nameOf(*pictured), "Find");
    captioned->SetAccessibleDescription("Looks through the list");
    EXPECT_EQ(descriptionOf(*captioned), "Looks through the list");
}

TEST_F(Accessibility, AFieldIsNamedByItsLabelAsTheLabelChanges)
{
    const auto label = window->add<DesktopLabel>({.bounds = {0, 0, 80, 22}, .text = "First name"});
    const auto field = window->add<DesktopTextField>({.bounds = {90, 0, 100, 22}, .text = "Anna"});
    const auto other = window->add<DesktopTextField>({.bounds = {90, 30, 100, 22}});
    field->SetTooltip("As on the passport");
    field->SetAccessibleLabel(*label);
    EXPECT_EQ(nameOf(*field), "First name");
    EXPECT_EQ(descriptionOf(*field), "As on the passport");
    EXPECT_EQ(related(*field, QAccessible::Label), std::vector<QObject*>{label->widget()});
    EXPECT_EQ(related(*label, QAccessible::Labelled), std::vector<QObject*>{field->widget()});

    label->SetText("Given\nname");
    EXPECT_EQ(nameOf(*field), "Given name");
    EXPECT_EQ(nameOf(*other), "");

    // A name of its own wins; taking it back gives the place to the label again.
    field->SetAccessibleName("Forename");
    label->SetText("First name");
    EXPECT_EQ(nameOf(*field), "Forename");
    field->SetAccessibleName("");
    EXPECT_EQ(nameOf(*field), "First name");

    // The label names the field that it was given last; the first goes back to its own name.
    other->SetAccessibleLabel(*label);
    const auto second = window->add<DesktopLabel>({.bounds = {0, 30, 80, 22}, .text = "Last name"});
    field->SetAccessibleLabel(*second);
    EXPECT_EQ(nameOf(*field), "Last name");
    EXPECT_EQ(nameOf(*other), "First name");
    EXPECT_EQ(label->accessiblyLabelled(), std::vector<DesktopControl*>{other.get()});
}

// The label's text stands as it is written: an ampersand neither disappears from the screen nor from the name.
TEST_F(Accessibility, ALabelWithAnAmpersandNamesItsFieldAndStillShowsIt)
{
    const auto label = window->add<DesktopLabel>({.bounds = {0, 0, 120, 22}, .text = "Name & address"});
    const auto field = window->add<DesktopTextField>({.bounds = {130, 0, 100, 22}});
    field->SetAccessibleLabel(*label);
    EXPECT_EQ(nameOf(*field), "Name & address");
    EXPECT_EQ(nameOf(*label), "Name & address");
    settle();
    const QImage labelled = screenshot(label);
    const auto plain = window->add<DesktopLabel>({.bounds = {0, 30, 120, 22}, .text = "Name & address"});
    settle();
    EXPECT_EQ(screenshot(plain), labelled);
}

TEST_F(Accessibility, ANameThatChangesIsAnnounced)
{
    const auto label = window->add<DesktopLabel>({.bounds = {0, 0, 80, 22}, .text = "First name"});
    const auto field = window->add<DesktopTextField>({.bounds = {90, 0, 100, 22}});
    field->SetAccessibleLabel(*label);
    HeardEvents events;
    label->SetText("Given name");
    EXPECT_TRUE(events.heard(field->widget(), QAccessible::NameChanged));
}
