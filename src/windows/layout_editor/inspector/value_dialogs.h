// The small dialogs in which a row of the property list gets its value: the long value dialog for texts of several
// lines, and the colour viewer for a colour with transparency. Each edits only the row's tag: OK (Save) hands the new
// value back in rValue and sets SettingsChanged; Cancel leaves the tag alone. The press that opened it stores the
// value.
#pragma once

#include "platform/ui/window/window.h"

class DesktopButton;
class DesktopCanvas;
class DesktopLabel;
class DesktopSlider;
class DesktopTextArea;
class DesktopTextField;
class imSettingsRowTag;

// Edits a long text of a row (help tag, default value, page names, format, mask, column widths).
class WindowEdit : public DesktopWindow {
public:
    explicit WindowEdit(const Ref<imSettingsRowTag>& tag = {});

    Ref<imSettingsRowTag> rTag;
    // OK closed the window.
    bool accepted = false;

    Ref<DesktopTextArea> TextAreaValue;
    Ref<DesktopButton> PushButtonCancel;
    Ref<DesktopButton> PushButtonOK;

private:
    void PushButtonOK_Pressed();
};

// Shows a colour text of a row ("&cRRGGBBAA" or "&hAARRGGBB"), lets the user pick another colour in the colour panel or
// type one, sets its transparency with a slider, and hands back "&cRRGGBBAA".
class WindowColorViewer : public DesktopWindow {
public:
    explicit WindowColorViewer(const Ref<imSettingsRowTag>& tag);

    Ref<imSettingsRowTag> rTag;
    // Save closed the window.
    bool accepted = false;
    // The opaque colour selected now; the colour panel opens with it.
    QColor SelColor;

    Ref<DesktopCanvas> CanvasColorPreview;
    Ref<DesktopButton> PushButtonSelect;
    Ref<DesktopTextField> tfColorString;
    Ref<DesktopSlider> Slider1;
    Ref<DesktopTextField> tfColorStringTransparency;
    Ref<DesktopLabel> Label1;
    Ref<DesktopButton> PushButtonCancel;
    Ref<DesktopButton> PushButtonSave;

    // The colour text with the slider's transparency, as Save would hand it back: "&c" and eight upper-case digits.
    static QString withTransparency(const QString& colorText, int sliderValue);

private:
    void showStoredValue(const QString& value);
    void tfColorString_TextChanged();
    void Slider1_ValueChanged();
    void showResult();
    void CanvasColorPreview_Paint(Graphics& g) const;
    // The colour panel, if there is one, opens with the selected colour and writes what is picked into tfColorString.
    void PushButtonSelect_Pressed();
    void releasePanel();
    void PushButtonSave_Pressed();
    void PushButtonCancel_Pressed();
};
