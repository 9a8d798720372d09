/*
 * Lays out a fixed form of 245 by 155, in which one group box holds the recipient list and the
 * date field with their labels. The constructor does all the work: it creates the controls, then
 * sets up the empty date, the tooltip and the row stripes.
 */
#include "controls/containers/resubmit.h"

#include "core/texts/texts.h"
#include "platform/ui/controls/date_control.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/ui.h"

namespace {

constexpr int kDaysUntilFollowUp = 7;

bool paintStripe(Graphics& g, int row, int)
{
    // An even row number gives light grey and an odd one white.
    g.SetDrawingColor(row % 2 == 0 ? QColor(0xF3F3F3) : QColor(Qt::white));
    g.FillRectangle(0, 0, g.Width(), g.Height());
    return false;
}

} // namespace

imResubmit::imResubmit() : imContainerControl(245, 155)
{
    // The group is created first, because the four controls after it are handed it.
    const auto group = add<DesktopGroupBox>({"GroupBox1", {5, 6, 235, 144}, Lock::LT, arbStrings::Resubmit()});
    add<DesktopLabel>({"imST_p05_MailTo", {14, 36, 30, 20}, Lock::LT, arbStrings::To_(), group});
    const auto recipients = add<DesktopListBox>({"imLB_p05_MailRecipients", {47, 36, 180, 64}, Lock::LT, {}, group});
    add<DesktopLabel>({"imST_p05_MailDate", {14, 112, 30, 20}, Lock::LT, arbStrings::On(), group});
    const auto date = add<DesktopDateControl>({"imDC_p05_MailDate", {47, 111, 180, 23}, Lock::LT, {}, group});

    recipients->SetTooltip(arbStrings::Click_here_to_add_email());
    recipients->PaintCellBackground.connect(paintStripe);
    date->SetCalendarButtonName(arbStrings::Calendar());
    date->SetEmptyDates(true);
    date->SetDateValue({});
    date->proposedDaysAhead = kDaysUntilFollowUp;
}
