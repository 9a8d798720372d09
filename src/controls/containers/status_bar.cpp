/*
 * Holds its text in a single label, which both the getter and the setter go to directly.
 */
#include "controls/containers/status_bar.h"

#include "platform/ui/controls/label.h"

imStatusBar::imStatusBar() : DesktopContainer(571, 20)
{
    Label1 = add<DesktopLabel>({"Label1", {13, 2, 545, 18}, Lock::LRB});
    Label1->SetFontSize(10);
}

QString imStatusBar::Text1() const
{
    return Label1->Text();
}

void imStatusBar::SetText1(const QString& text)
{
    Label1->SetText(text);
}
