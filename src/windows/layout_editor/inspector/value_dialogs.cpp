/*
 * Builds two modal dialogs that edit the value held in a property row's tag, one as plain text and
 * one as a colour with transparency. Both work on a copy in their controls and touch the tag only
 * on OK or Save, where the accepted flag is set too. In the colour dialog, the text field and the
 * slider are the two inputs: a change of either recomputes the combined text and repaints the
 * preview. Save then reads that combined text, checks it and stores it.
 */
#include "windows/layout_editor/inspector/value_dialogs.h"

#include "controls/helpers/color_panel.h"
#include "core/app/app.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/formats/colors.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"

#include "windows/layout_editor/inspector/name_rules.h"
#include "windows/layout_editor/inspector/row_tag.h"

// The long value dialog.

WindowEdit::WindowEdit(const Ref<imSettingsRowTag>& tag)
    : DesktopWindow({.title = arbStrings::Edit_Value(), .size = {300, 346}, .type = Types::MovableModal}), rTag(tag)
{
    TextAreaValue = add<DesktopTextArea>({"TextAreaValue", {0, 0, 300, 294}, Lock::All});
    PushButtonCancel = add<DesktopButton>({"PushButtonCancel", {20, 306, 120, 20}, Lock::LB, arbStrings::Cancel()});
    PushButtonOK = add<DesktopButton>({"PushButtonOK", {160, 306, 120, 20}, Lock::RB, arbStrings::OK()});
    TextAreaValue->SetAccessibleName(arbStrings::Edit_Value());
    TextAreaValue->SetHasBorder(false);
    TextAreaValue->SetHasVerticalScrollbar(true);
    TextAreaValue->SetHasHorizontalScrollbar(false);
    TextAreaValue->SetBackgroundColor(Qt::white);
    TextAreaValue->SetTextColor(Qt::black);
    PushButtonCancel->SetCancel(true);
    PushButtonOK->SetDefault(true);
    // The tag may be null, as the constructor's default argument makes it. The dialog then opens
    // without a stored text, and OK closes it with accepted still false.
    if (rTag)
        TextAreaValue->SetText(rTag->rValue);
    PushButtonCancel->Pressed.connect([this] { Close(); });
    PushButtonOK->Pressed.connect([this] { PushButtonOK_Pressed(); });
}

void WindowEdit::PushButtonOK_Pressed()
{
    if (rTag) {
        // Exactly: a change of letter case alone is a change too.
        if (rTag->rValue != TextAreaValue->Text())
            rTag->SettingsChanged = true;
        // Written only after the comparison above, which needs the old value. accepted becomes
        // true even for an unchanged text, so it says that OK was pressed, not that something
        // changed.
        rTag->rValue = TextAreaValue->Text();
        accepted = true;
    }
    Close();
}

// The colour viewer.

namespace {

constexpr int kSliderPerStep = 100; // the slider counts the transparency in hundredths
constexpr int kMostTransparent = 255;

// The six digits of red, green and blue of a colour text, and its transparency digits if it has them.
struct ColorTextParts {
    QString rgb;
    QString transparency;
};

// Splits by position and checks no digits. "&h80FF0000" has the transparency first and
// "&cFF000080" has it last; both give "FF0000" and "80". Only a text of exactly ten characters
// yields transparency digits.
ColorTextParts partsOf(const QString& text)
{
    if (text.startsWith("&h", Qt::CaseInsensitive))
        return {text.mid(4, 6), text.size() == 10 ? text.mid(2, 2) : QString()};
    return {text.mid(2, 6), text.size() == 10 ? text.right(2) : QString()};
}

} // namespace

QString WindowColorViewer::withTransparency(const QString& colorText, int sliderValue)
{
    // The integer division drops the hundredths: slider values 1200 to 1299 all give 12, which is
    // written as "0C". Without the padding below, a value under 16 would give one digit and a text
    // too short to be split again.
    const int transparency = std::clamp(sliderValue / kSliderPerStep, 0, kMostTransparent);
    return "&c" + partsOf(colorText).rgb.toUpper() +
           QString::number(transparency, 16).rightJustified(2, u'0').toUpper();
}

// There is no close button, so the window's own ways out are Save and Cancel, which both put the
// colour panel away first.
WindowColorViewer::WindowColorViewer(const Ref<imSettingsRowTag>& tag)
    : DesktopWindow({.title = arbStrings::Color_Viewer(),
                     .size = {320, 276},
                     .type = Types::MovableModal,
                     .hasCloseButton = false}),
      rTag(tag)
{
    CanvasColorPreview = add<DesktopCanvas>({"CanvasColorPreview", {0, 0, 320, 106}, Lock::LTR});
    PushButtonSelect =
        add<DesktopButton>({"PushButtonSelect", {20, 122, 120, 20}, Lock::LT, arbStrings::Select_Color()});
    tfColorString = add<DesktopTextField>({"tfColorString", {148, 120, 152, 22}});
    Slider1 = add<DesktopSlider>(
        {.name = "Slider1", .bounds = {148, 155, 152, 23}, .tooltip = arbStrings::Set_Transparency()});
    tfColorStringTransparency = add<DesktopTextField>({"tfColorStringTransparency", {148, 177, 152, 22}});
    Label1 = add<DesktopLabel>({"Label1", {20, 179, 100, 20}, Lock::LT, arbStrings::With_transparency()});
    PushButtonCancel = add<DesktopButton>({"PushButtonCancel", {20, 236, 120, 20}, Lock::LB, arbStrings::Cancel()});
    PushButtonSave = add<DesktopButton>({"PushButtonSave", {180, 236, 120, 20}, Lock::RB, arbStrings::Save()});

    CanvasColorPreview->SetAllowFocus(false);
    // The colour's code stands beside the button that picks it, and the slider under it has a help tag alone.
    tfColorString->SetAccessibleName(arbStrings::Color_Code());
    Slider1->SetAccessibleName(arbStrings::Set_Transparency());
    tfColorStringTransparency->SetAccessibleLabel(*Label1);
    PushButtonSelect->SetFontName("SmallSystem");
    PushButtonSelect->SetFontSize(11);
    Label1->SetFontName("SmallSystem");
    Label1->SetFontSize(11);
    for (const auto& field : {tfColorString, tfColorStringTransparency}) {
        field->SetBackgroundColor(Qt::white);
        field->SetTextColor(Qt::black);
    }
    Slider1->SetMinimumValue(0);
    Slider1->SetMaximumValue(kMostTransparent * kSliderPerStep);
    Slider1->SetLineStep(1);
    // A page step changes the transparency by one, whereas it takes up to a hundred line steps to
    // change the resulting digits.
    Slider1->SetPageStep(kSliderPerStep);
    Slider1->SetAllowLiveScrolling(true);
    PushButtonCancel->SetCancel(true);

    tfColorString->TextChanged.connect([this] { tfColorString_TextChanged(); });
    Slider1->ValueChanged.connect([this] { Slider1_ValueChanged(); });
    CanvasColorPreview->Paint.connect([this](Graphics& g) { CanvasColorPreview_Paint(g); });
    // A press on the preview picks a colour too, and leaves the press to the canvas.
    CanvasColorPreview->MouseDown.connect([this](int, int) {
        PushButtonSelect_Pressed();
        return false;
    });
    PushButtonSelect->Pressed.connect([this] { PushButtonSelect_Pressed(); });
    PushButtonSave->Pressed.connect([this] { PushButtonSave_Pressed(); });
    PushButtonCancel->Pressed.connect([this] { PushButtonCancel_Pressed(); });
    // Comes after the connections, so that the handlers are in place for any change that filling
    // the controls reports.
    showStoredValue(rTag ? rTag->rValue : QString());
}

// The slider is set before the colour text. During construction the text is still empty then, so
// Slider1_ValueChanged does nothing until both parts are known.
void WindowColorViewer::showStoredValue(const QString& value)
{
    SelColor = Qt::black;
    if (!value.isEmpty()) {
        const ColorTextParts parts = partsOf(value);
        SelColor = colors::fromText("&c" + parts.rgb);
        bool read = false;
        const int transparency = parts.transparency.toInt(&read, 16);
        // Stored digits "80" are 128 and set the slider to 12800, which withTransparency turns
        // back into "80". Without readable digits the slider stays where it is.
        if (read)
            Slider1->SetValue(transparency * kSliderPerStep);
    }
    tfColorString->SetText(colors::toHex(SelColor));
}

// The result follows each change of the colour text or the slider, not the painting.
void WindowColorViewer::tfColorString_TextChanged()
{
    showResult();
    // Typed colours and those written by the colour panel both arrive here, which keeps SelColor
    // in step for the next opening of the panel.
    SelColor = colors::fromText(tfColorString->Text());
    tfColorString->SetBackgroundColor(SelColor);
}

void WindowColorViewer::Slider1_ValueChanged()
{
    if (!tfColorString->Text().isEmpty())
        showResult();
}

void WindowColorViewer::showResult()
{
    if (!tfColorString->Text().isEmpty())
        tfColorStringTransparency->SetText(withTransparency(tfColorString->Text(), Slider1->Value()));
    CanvasColorPreview->Refresh();
}

void WindowColorViewer::CanvasColorPreview_Paint(Graphics& g) const
{
    if (tfColorString->Text().isEmpty())
        return;
    // Uses the same conversion as showResult, so the preview and the text field agree.
    g.SetDrawingColor(colors::fromText(withTransparency(tfColorString->Text(), Slider1->Value())));
    g.FillRectangle(0, 0, g.Width(), g.Height());
    // The inner edge lies one pixel inside the frame: on a canvas of 320 by 106, right is 318 and
    // bottom is 104.
    const int right = g.Width() - 2;
    const int bottom = g.Height() - 2;
    g.SetDrawingColor(SystemColors::FrameColor());
    g.DrawRectangle(0, 0, g.Width(), g.Height());
    g.SetDrawingColor(SystemColors::DarkTingeColor());
    g.DrawLine(1, bottom, right, bottom);
    g.DrawLine(right, 1, right, bottom);
    g.SetDrawingColor(SystemColors::LightTingeColor());
    g.DrawLine(1, 1, right, 1);
    g.DrawLine(1, 1, 1, bottom);
}

void WindowColorViewer::PushButtonSelect_Pressed()
{
    // The panel belongs to the application and may not exist; the button then does nothing.
    const auto& panel = App().colPanel;
    if (!panel)
        return;
    panel->SetShowColorStringToField(tfColorString);
    panel->SetColor(SelColor);
    panel->Show();
}

void WindowColorViewer::releasePanel()
{
    if (const auto& panel = App().colPanel) {
        panel->ClearPreview();
        panel->Hide();
    }
}

void WindowColorViewer::PushButtonSave_Pressed()
{
    // The user can type into this field as well, so its text is taken as it stands and checked. A
    // refusal leaves the dialog open and the tag unchanged.
    const QString result = tfColorStringTransparency->Text();
    if (const QString problem = inspector::colorTextProblem(result); !problem.isEmpty()) {
        im::imMessageBox(result + " : " + problem);
        return;
    }
    if (rTag) {
        rTag->rValue = result;
        // Set on every accepted Save, even if the colour is the same as before, unlike in
        // WindowEdit.
        rTag->SettingsChanged = true;
        accepted = true;
    }
    releasePanel();
    Close();
}

void WindowColorViewer::PushButtonCancel_Pressed()
{
    // The panel is shared and outlives this dialog, so it is hidden before the window with its
    // target field closes.
    releasePanel();
    Close();
}
