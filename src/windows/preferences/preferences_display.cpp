// The Display page: sizes, fade, flat view, the colour scheme and the interface colours, each of which acts on the
// main window at once; and the snapshot of the appearance that closing without saving restores.
#include "windows/preferences/preferences_window.h"

#include "controls/chrome/box_bar.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/input_rules.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/record_scroller.h"
#include "controls/state/field_look.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/guard.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/dialogs/color_panel.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/input/keyboard.h"
#include "windows/links/link_box/link_box_records.h"
#include "windows/shell/active_records.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/tool_states.h"
#include "windows/state/view_state.h"

#include <algorithm>
#include <cmath>

namespace {

// The rows of the colour table, in the order of their index.
struct ConfigColor {
    const char* text;
    // Points at the live colour: reading through it gives the current one, and writing through it
    // changes the setting itself.
    QColor* color;
};
// An entry's position is its row in the list, the index that imGetConfigColor and imSetConfigColor
// take, and the number in its snapshot key.
const ConfigColor kConfigColors[] = {
    {"Folder box background", &imUI::imTreeViewBackColor},
    {"Folder even row background", &imUI::imTreeViewNodeEvenColor},
    {"Folder odd row background", &imUI::imTreeViewNodeOddColor},
    {"Linked folder box background", &imUI::imTreeViewLinkedFoldersBackColor},
    {"Linked folder even row background", &imUI::imTreeViewLinkedFoldersNodeEvenColor},
    {"Linked folder odd row background", &imUI::imTreeViewLinkedFoldersNodeOddColor},
    {"Data list even row", &imUI::imDataBoxListBoxRowColor},
    {"Data list odd row", &imUI::imDataBoxListBoxRowOddColor},
    {"Linked data list even row", &imUI::imLinkedDataBoxListBoxRowColor},
    {"Linked data list odd row", &imUI::imLinkedDataBoxListBoxRowOddColor},
    // Here the colour without "Even" in its name is the odd rows'.
    {"Linkbox even row", &imUI::imLinkBoxListBoxRowEvenColor},
    {"Linkbox odd row", &imUI::imLinkBoxListBoxRowColor},
    {"Window background", &imUI::imWindowMainBackgroundColor},
    {"Data field edit", &imUI::imTextFieldEditingColor},
    {"Data field enabled", &imUI::imTextFieldEnabledColor},
    {"Data field disabled", &imUI::imTextFieldDisabledColor},
    {"Data field font", &imUI::imTextFieldFontColor},
    {"Splitter bar", &imUI::imSplitterColor},
    {"Boxbuttons bottom border", &imUI::imBoxButtonsBorderBottomColor},
    {"Boxbuttons top border", &imUI::imBoxButtonsBorderTopColor},
    {"Picture frame", &imUI::imDataBoxPictureFrameColor},
    {"imPanelBoxFrameColor", &imUI::imPanelBoxFrameColor},
    {"Disabled boxes", &imUI::imColorDisabledFront},
    {"Disabled boxes mask", &imUI::imColorDisabledMask},
    {"OSX Highlighted OFF", &imUI::imOSXHighlightedOFFColor},
    {"OSX Highlighted ON", &imUI::imOSXHighlightedONColor},
};
// kConfigColorCount bounds the index checks and the snapshot loops. If it were larger than the
// table they would read past its end, and if smaller the last colours could not be picked or
// restored.
static_assert(std::size(kConfigColors) == WindowSettings::kConfigColorCount);

// The system offers no vibrancy effect here, so its switch stays hidden.
constexpr bool kSystemOffersVibrancy = false;
constexpr double kLongestFade = 2;
constexpr double kFadeStep = 0.1;

// Tenths stay tenths: 0.1 + 0.2 shows 0.3.
QString fadeText(double seconds)
{
    // Nine decimals drop the error of binary fractions: 0.30000000000000004 becomes 300000000
    // after rounding, and that divided by 1e9 is 0.3.
    return number::str(std::round(seconds * 1e9) / 1e9);
}

// Needs an open main window, as the face is dereferenced unchecked. imRestoreSettingsPreview tests
// for one before it gets here.
MainWindowFace& mainWindow()
{
    return *Main::face();
}

// The three parts of the drawn toolbar are painted from its one pattern.
const char* const kPatternKeys[] = {"buttonsPattern", "searchPattern", "fillPattern"};

} // namespace

void WindowSettings::openDisplayControls()
{
    SliderSeparatorSize->SetValue(imUI::imSplitterHeight);
    tfSeparatorSize->SetText(QString::number(imUI::imSplitterHeight));
    SliderToolbarSize->SetValue(imUI::imToolbarHeight());
    tfToolbarSize->SetText(QString::number(imUI::imToolbarHeight()));
    imTF_FadeDuration->SetText(fadeText(imUI::imFadeTransitionDuration));
    imCB_ShowVibrancy->SetVisible(App().OSXVersion > 9 && kSystemOffersVibrancy);
    TextFieldColorIdx->SetText(QString::number(imUI::imColorSchemeIdx));
    // The second cell stays without text; paintColorSwatch fills it with the colour.
    for (const ConfigColor& row : kConfigColors)
        ListboxColorSettings->AddRow({row.text, {}});
}

void WindowSettings::connectDisplay()
{
    // Focus brings the slider back to the live size, which can have moved on without it:
    // imRestoreSettingsPreview puts the size back and leaves the slider alone.
    SliderSeparatorSize->FocusReceived.connect([this] { SliderSeparatorSize->SetValue(imUI::imSplitterHeight); });
    SliderSeparatorSize->ValueChanged.connect([this] { SliderSeparatorSize_ValueChanged(); });
    // A typed size counts only when the field loses the focus, so half-typed numbers do not resize
    // anything.
    tfSeparatorSize->FocusLost.connect([this] { typedSize(tfSeparatorSize, SliderSeparatorSize); });
    SliderToolbarSize->FocusReceived.connect([this] { SliderToolbarSize->SetValue(imUI::imToolbarHeight()); });
    SliderToolbarSize->ValueChanged.connect([this] { SliderToolbarSize_ValueChanged(); });
    tfToolbarSize->FocusLost.connect([this] { typedSize(tfToolbarSize, SliderToolbarSize); });

    UpDownFadeDuration->UpPressed.connect([this] { stepFade(kFadeStep); });
    UpDownFadeDuration->DownPressed.connect([this] { stepFade(-kFadeStep); });
    imTF_FadeDuration->FocusLost.connect([this] { clampFade(); });
    imTF_FadeDuration->KeyDown.connect([this](const QString& key) { return fadeKey(key); });

    imCB_ShowVibrancy->ValueChanged.connect([this] { effectToggled(true); });
    imCB_ShowTabs3D->ValueChanged.connect([this] { effectToggled(false); });

    CanvasColorScheme->Paint.connect([](Graphics& g) {
        g.SetDrawingColor(imUI::imSplitterColor);
        g.FillRectangle(0, 0, g.Width(), g.Height());
    });
    UpDownArrowsColorScheme->UpPressed.connect([this] { stepColorScheme(1); });
    UpDownArrowsColorScheme->DownPressed.connect([this] { stepColorScheme(-1); });
    TextFieldColorIdx->FocusLost.connect([this] { typedColorScheme(); });
    // The comma operator paints first and then returns false, for painted and skipped cells alike.
    ListboxColorSettings->PaintCellBackground.connect(
        [this](Graphics& g, int row, int column) { return paintColorSwatch(g, row, column), false; });
    ListboxColorSettings->CellPressed.connect([this](int row, int column, int, int) { return pickColor(row, column); });
}

void WindowSettings::SliderSeparatorSize_ValueChanged()
{
    // While a snapshot is being put back, a change of the slider must not write its own value over
    // the restored one.
    if (mRestoringPreview)
        return;
    // The capture has to come before the assignment, or the snapshot would hold the new size as
    // the one to go back to. The other handlers keep the same order.
    imCaptureSettingsPreview();
    // One slider sets both thicknesses, that of the horizontal and that of the vertical splitters.
    // The layout reads them, so it is run again afterwards.
    imUI::imSplitterHeight = imUI::imSplitterWidth = SliderSeparatorSize->Value();
    tfSeparatorSize->SetText(QString::number(SliderSeparatorSize->Value()));
    Main::face()->positionControls();
}

void WindowSettings::SliderToolbarSize_ValueChanged()
{
    if (mRestoringPreview)
        return;
    imCaptureSettingsPreview();
    tfToolbarSize->SetText(QString::number(SliderToolbarSize->Value()));
    imUI::SetimToolbarHeight(SliderToolbarSize->Value());
}

// Sets no size itself: the number goes to the slider, whose ValueChanged handler applies it. An
// empty field changes nothing and stays empty.
void WindowSettings::typedSize(const Ref<DesktopTextField>& field, const Ref<DesktopSlider>& slider)
{
    if (field->Text().isEmpty())
        return;
    slider->SetValue(int(number::toInteger(field->Text())));
    // A value beyond the slider's range ends at its bound, which the field then shows.
    field->SetText(QString::number(slider->Value()));
}

// Cuts off only at the end the step moves towards: from 1.95 a step up gives 2.05 and ends at 2,
// while from a typed 5 a step down gives 4.9, which clampFade brings to 2 when the focus leaves.
// Only the text changes; the live duration is not written here, nor is it part of the snapshot.
void WindowSettings::stepFade(double step)
{
    const double seconds = number::val(imTF_FadeDuration->Text()) + step;
    imTF_FadeDuration->SetText(fadeText(step > 0 ? std::min(seconds, kLongestFade) : std::max(seconds, 0.0)));
}

// Up and Down step the duration as its arrows do; of the other keys only those of a number reach the field.
bool WindowSettings::fadeKey(const QString& key)
{
    if (key == Keys::Up || key == Keys::Down) {
        stepFade(key == Keys::Up ? kFadeStep : -kFadeStep);
        return true;
    }
    // True keeps the key from the field, hence the negation.
    return !inputRules::isDigit(key);
}

void WindowSettings::clampFade()
{
    imTF_FadeDuration->SetText(fadeText(std::clamp(number::val(imTF_FadeDuration->Text()), 0.0, kLongestFade)));
}

void WindowSettings::effectToggled(bool vibrancy)
{
    if (mRestoringPreview)
        return;
    imCaptureSettingsPreview();
    // Both choices below turn on the same flag, so each setting is paired with its own check box.
    // ShowFlat takes the value of imCB_ShowTabs3D as it stands, not its opposite.
    imSupport& personal = *imDB::SUPRT;
    (vibrancy ? personal.osxHasVibrancy : personal.ShowFlat) =
        (vibrancy ? imCB_ShowVibrancy : imCB_ShowTabs3D)->Value();
    imTabBar1->Refresh();
    ActiveRecords::current->refreshLook();
    LinkedRecords::current->refreshLook();
    FolderPanes::current->refreshTitleBars();
    LinkBoxRecords::current->refreshTitleBar();
}

void WindowSettings::stepColorScheme(int step)
{
    if (mRestoringPreview)
        return;
    imCaptureSettingsPreview();
    // A reference to the live setting, so the step below already changes the scheme.
    int& scheme = imUI::imColorSchemeIdx;
    // Schemes count from 1 and the steps wrap around: with four of them, up from 4 leads to 1 and
    // down from 1 leads to 4.
    if (step > 0)
        scheme = scheme < imUI::imNumColorSchemes ? scheme + 1 : 1;
    else
        scheme = scheme > 1 ? scheme - 1 : imUI::imNumColorSchemes;
    TextFieldColorIdx->SetText(QString::number(scheme));
    applyColorScheme();
}

void WindowSettings::typedColorScheme()
{
    if (mRestoringPreview)
        return;
    imCaptureSettingsPreview();
    const qint64 typed = number::toInteger(TextFieldColorIdx->Text());
    // Clamped while still 64 bits wide, so that a huge number ends at the last scheme instead of
    // being cut to an arbitrary int. With four schemes, 9 becomes 4 and 0 becomes 1, and the field
    // is then corrected to match.
    const int scheme = int(std::clamp<qint64>(typed, 1, imUI::imNumColorSchemes));
    if (scheme != typed)
        TextFieldColorIdx->SetText(QString::number(scheme));
    imUI::imColorSchemeIdx = scheme;
    applyColorScheme();
}

// Takes no scheme: both callers must have set imColorSchemeIdx before. The colours change first,
// so that the toolbar and the sample are redrawn with the new ones.
void WindowSettings::applyColorScheme()
{
    imUI::imToolbarColorChange();
    ToolStates::current->refreshBar();
    CanvasColorScheme->Refresh();
}

// Only the second column has a swatch. A row outside the table would come out white, the fallback
// of imGetConfigColor.
void WindowSettings::paintColorSwatch(Graphics& g, int row, int column)
{
    if (column != 1)
        return;
    g.SetDrawingColor(imGetConfigColor(row));
    g.FillRectangle(0, 0, ListboxColorSettings->ColumnWidthActual(1), int(g.TextHeight()));
}

// The column is not looked at, so a press on the name opens the colour panel as well as one on the
// swatch. The result is true for every row of the table, whether or not a colour was chosen.
bool WindowSettings::pickColor(int row, int column)
{
    if (row < 0 || row >= kConfigColorCount)
        return false;
    for (int r = 0; r < ListboxColorSettings->RowCount(); ++r)
        for (int c = 0; c < ListboxColorSettings->ColumnCount(); ++c)
            ListboxColorSettings->RefreshCell(r, c);
    // Without a choice nothing is set, and no snapshot is taken either.
    if (const auto chosen = SelectColor(imGetConfigColor(row), arbStrings::Choose_a_color())) {
        imSetConfigColor(row, *chosen);
        ListboxColorSettings->Refresh();
    }
    return true;
}

QColor WindowSettings::imGetConfigColor(int index)
{
    if (index < 0 || index >= kConfigColorCount)
        return Qt::white;
    return *kConfigColors[index].color;
}

void WindowSettings::imSetConfigColor(int index, const QColor& color)
{
    if (mRestoringPreview)
        return;
    imCaptureSettingsPreview();
    if (index < 0 || index >= kConfigColorCount)
        return;
    *kConfigColors[index].color = color;
    redrawAfterColorChange();
}

void WindowSettings::redrawAfterColorChange()
{
    MainWindowFace& main = mainWindow();
    main.Refresh();
    ActiveRecords::current->refreshList(imModul::address);
    main.refreshDividers();
    FolderPanes::current->applyColors();
}

// Each handler calls this before it changes anything, but only the first call takes the snapshot.
// Later ones return at once, so it keeps the look from before the first change, however many
// follow. During a restore nothing is captured, as the values are then half old and half new.
void WindowSettings::imCaptureSettingsPreview()
{
    if (mHasPreview || mRestoringPreview)
        return;
    // Set before the values are taken: if taking them fails, the next change does not start a
    // second capture, which would record already altered values as the old ones.
    mHasPreview = true;
    mSettingsPreview.clear();
    takeAppearance(mSettingsPreview);
}

// A colour picked in the table changes the appearance without changing a control of the window.
bool WindowSettings::appearanceChanged() const
{
    // Without a capture no handler of this page has changed the appearance.
    if (!mHasPreview)
        return false;
    std::map<QString, PreviewValue> now;
    takeAppearance(now);
    // Compares values, not the fact of a change: a separator moved from 6 to 9 and back to 6
    // counts as unchanged. Only captured keys are looked up, so one that a failed capture left out
    // is no difference.
    return std::ranges::any_of(mSettingsPreview, [&](const auto& entry) {
        const auto found = now.find(entry.first);
        return found == now.end() || found->second != entry.second;
    });
}

// A capture that fails part-way leaves the keys that follow out.
void WindowSettings::takeAppearance(std::map<QString, PreviewValue>& snapshot)
{
    // Each key must be spelt as in imRestoreSettingsPreview, which leaves a value alone when it
    // does not find its key.
    snapshot["splitterHeight"] = imUI::imSplitterHeight;
    snapshot["splitterWidth"] = imUI::imSplitterWidth;
    snapshot["toolbarHeight"] = imUI::imToolbarHeight();
    snapshot["scheme"] = imUI::imColorSchemeIdx;
    snapshot["flat"] = imDB::SUPRT->ShowFlat;
    snapshot["vibrancy"] = imDB::SUPRT->osxHasVibrancy;
    // The same pattern is stored under all three keys.
    for (const char* key : kPatternKeys)
        snapshot[key] = ToolStates::current->pattern();
    for (int index = 0; index < kConfigColorCount; ++index)
        snapshot["color" + QString::number(index)] = imGetConfigColor(index);
}

void WindowSettings::imRestoreSettingsPreview()
{
    if (!mHasPreview || mRestoringPreview)
        return;
    // Silences the change handlers and the capture until this method is left, by the early return
    // or an exception too.
    const ScopedValue restoring(mRestoringPreview, true);
    const auto& snapshot = mSettingsPreview;
    // A capture that failed part-way leaves keys out; those values stay as they are.
    const auto restore = [&](const QString& key, auto& target) {
        using Value = std::remove_reference_t<decltype(target)>;
        // The stored type must be exactly that of the target: an int kept for a bool setting would
        // give a null pointer here, and the setting would silently stay as it is.
        if (const auto found = snapshot.find(key); found != snapshot.end())
            if (const auto* value = std::get_if<Value>(&found->second))
                target = *value;
    };
    // The sizes and the scheme go back before the calls further down that lay out and colour the
    // window from them.
    restore("splitterHeight", imUI::imSplitterHeight);
    restore("splitterWidth", imUI::imSplitterWidth);
    restore("scheme", imUI::imColorSchemeIdx);
    restore("flat", imDB::SUPRT->ShowFlat);
    restore("vibrancy", imDB::SUPRT->osxHasVibrancy);
    // Without the main window, as when a session ends, only the values go back; its toolbar and its drawing went
    // with it.
    const bool onMainWindow = bool(Main::face());
    if (onMainWindow) {
        // The height is reached through a function and a setter, so it passes through a local.
        // That starts at the current height, which therefore remains if the key is missing.
        int toolbarHeight = imUI::imToolbarHeight();
        restore("toolbarHeight", toolbarHeight);
        imUI::SetimToolbarHeight(toolbarHeight);
        imUI::imToolbarColorChange();
    }
    // Must follow imToolbarColorChange: whatever colours that sets for the scheme, the captured
    // ones, including those picked singly in the table, have the last word.
    for (int index = 0; index < kConfigColorCount; ++index)
        restore("color" + QString::number(index), *kConfigColors[index].color);
    if (!onMainWindow)
        return;
    // Starts from the current pattern for the same reason as the toolbar's height. All three keys
    // restore into this one variable, and the last one found wins.
    Ref<Picture> pattern = ToolStates::current->pattern();
    for (const char* key : kPatternKeys)
        restore(key, pattern);
    ToolStates::current->setPattern(pattern);
    // Laid out first, then redrawn, so that the redraw shows the boxes at their restored places.
    Main::face()->positionControls();
    imRefreshSettingsPreview();
}

// Redraws more than redrawAfterColorChange does, because a restore can change the scheme, the flat
// look and the colours together. The folder panes take over their colours before the window is
// refreshed. It needs the main window, so it runs only after the check in
// imRestoreSettingsPreview.
void WindowSettings::imRefreshSettingsPreview()
{
    MainWindowFace& main = mainWindow();
    FolderPanes::current->applyColors();
    ActiveRecords::current->refreshLook();
    LinkedRecords::current->refreshLook();
    main.Refresh();
    ToolStates::current->refreshBar();
    FolderPanes::current->refreshTitleBars();
    LinkBoxRecords::current->refreshTitleBar();
}
