#include "windows/translator/translator_window.h"

#include "controls/chrome/painting.h"
#include "controls/helpers/field_labels.h"
#include "controls/helpers/record_scroller.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/translator/localizer.h"

#include <algorithm>
#include <utility>

using translator::Text;

namespace {

constexpr QColor kChangedColor{255, 0, 0};
constexpr QColor kTranslatedColor{0, 128, 0};
// On the picked row neither the marks' own colours nor lighter shades of them read on the blue gradient, and none reads
// on the program's grey gradient of a selection behind another window. So a picked row that bears a mark, and every
// picked row behind, shows its text on a light grey, which in front lies inside the gradient as in a frame, as wide
// as the gap between the text and the row's edge; on it darker shades of the two marks stand out by more than 4.5 to 1
// and keep their hue.
constexpr QColor kPickedPlateColor{214, 214, 214};
constexpr QColor kPickedChangedColor{176, 0, 0};
constexpr QColor kPickedTranslatedColor{0, 100, 0};
constexpr int kPickedFrameWidth = 2;

// The two rows of one text, in the English group and in the translated one; the default value has no labels.
struct TextRow {
    Text text;
    const char* defaultName;
    const char* translatedName;
    const char* defaultLabelName;
    const char* translatedLabelName;
    QString (*caption)();
    int defaultTop;
    int translatedTop;
    int height;
    // Where the labels stand: not always level with their fields.
    QPoint defaultLabelAt;
    QPoint translatedLabelAt;
    // The order of the rows for the keyboard, the same in both groups.
    int order;
};

// clang-format off
const TextRow kTextRows[] = {
    {Text::Caption, "tfDefaultCaption", "tfTranslatedCaption", "lblCaptionDefault", "lblCaption",
     imStrings::xLateDefaultCaption, 55, 311, 22, {305, 56}, {306, 311}, 0},
    {Text::FieldNames, "tfDefaultFieldNames", "tfTranslatedFieldNames", "lblFieldNamesDefault", "lblFieldNames",
     imStrings::xLateDefaultFieldNames, 81, 337, 22, {305, 82}, {305, 338}, 1},
    {Text::DefaultValue, "tfDefaultDefaultValue", "tfTranslatedDefaultValue", nullptr, nullptr, nullptr, 107, 363, 22,
     {}, {}, 2},
    {Text::CueText, "tfDefaultCueText", "tfTranslatedCueText", "lblCueTextDefault", "lblCueText",
     imStrings::xLateDefaultCueText, 134, 390, 22, {305, 135}, {305, 396}, 3},
    {Text::HelpTag, "tfDefaultHelpTag", "tfTranslatedHelpTag", "lblHelpTagDefault", "lblHelpTag",
     imStrings::xLateDefaultHelpTag, 161, 417, 73, {305, 162}, {305, 431}, 4},
};
// clang-format on

// Tab positions of the window: the list, the browser, the English fields, the pop-up, the translated fields, then the
// buttons.
constexpr int kDefaultFieldsTab = 2;
constexpr int kLanguageTab = 7;
constexpr int kTranslatedFieldsTab = 8;
constexpr int kButtonsTab = 13;

constexpr int kFieldLeft = 433;
constexpr int kFieldWidth = 433;

// Down to its least width the window keeps its design, and the groups with their fields and the pop-up give up what it
// lacks. A screen narrower than that, as a small one at double size, makes the window narrower still: then half of what
// it lacks comes from the list, which stays wide enough to show the start of a name and the record browser's count, a
// sixth from the labels' column, down to what their texts take, and the rest from the fields.
constexpr int kLeastWidth = 725;
constexpr int kListGivesAtMost = 133;
constexpr int kLabelsGiveAtMost = 45;
// "Target Language" is longer than the labels in the groups.
constexpr int kLanguageLabelGivesAtMost = 30;
// Below it the fields would show too little of a text: a narrower screen scrolls the window sideways.
constexpr int kNarrowestWidth = 380;
// The row of buttons at the foot: Undo at the left, Save and Close at the right, each as wide as the design has it
// while the row has room for that.
constexpr int kButtonWidth = 120;
constexpr int kButtonMargin = 20;
constexpr int kButtonGap = 12;
// The record browser's arrows narrow with the list, down to a width that still takes a press.
constexpr int kBrowserArrowWidth = 26;
constexpr int kBrowserLeastArrowWidth = 18;
constexpr int kBrowserCountRoom = 48;

bool anotherTranslatorIsOpen(const DesktopWindow& closing)
{
    for (const auto& window : DesktopWindow::all())
        if (window.get() != &closing && window.as<WindowTranslatorClass>())
            return true;
    return false;
}

} // namespace

const QStringList WindowTranslatorClass::kLanguages = {"DEUTSCH", "FRANÇAIS"};

Ref<DesktopMenuBar> MenuBarTranslator()
{
    static const auto bar = makeRef<DesktopMenuBar>(std::vector<MenuDesign>{
        {nameOf(MenuItem::FileMenu),
         "&File",
         {},
         // The desktop's key for closing a window, which a bar of the window's own must carry itself.
         {{nameOf(MenuItem::FileClose), imStrings::xLateMenuTranslatorHide(), "Cmd+W"},
          {"UntitledSeparator"},
          {.name = nameOf(MenuItem::FileQuit), .text = "Quit", .shortcut = "Cmd+Q", .quits = true}}},
    });
    return bar;
}

WindowTranslatorClass::WindowTranslatorClass()
    : DesktopWindow({.title = imStrings::xLateWindowTitle(),
                     .size = {908, 576},
                     .resizeable = true,
                     .minimumSize = {kLeastWidth, 576},
                     .name = imMenuToolbarActions::kTranslatorWindowName,
                     .minimumWidthGivesWay = true,
                     .narrowestWidth = kNarrowestWidth})
{
    SetMenuBar(MenuBarTranslator());
    CreateControls();
    connectEvents();
    imUI::tieLabelsToFields(*this);
    arrangeForWidth();
}

WindowTranslatorClass::~WindowTranslatorClass() = default;

void WindowTranslatorClass::CreateControls()
{
    lbScreenFields =
        add<DesktopListBox>({"lbScreenFields", {20, 35, 253, 455}, Lock::LTB, {}, {}, 0, {}, true, true, 0});
    lbScreenFields->SetHasBorder(true);
    gbDefault =
        add<DesktopGroupBox>({"gbDefault", {285, 20, 602, 226}, Lock::LTR, imStrings::xLateGroupBoxDefaultsTitle()});
    gbTranslation = add<DesktopGroupBox>({"gbTranslation", {285, 290, 602, 224}, Lock::LTR});
    addTextFields();
    // Under the list, which grows with the window, the browser follows its foot rather than the window's bottom edge:
    // the buttons alone make the bottom row, which a window taller than the screen keeps in view while the rest
    // scrolls, and a control in their band would scroll them away with it.
    imStringBrowser =
        add<imRecordScroller>({"imStringBrowser", {20, browserTop(), 253, 20}, Lock::LT, {}, {}, 0, {}, true, true, 1});
    pbClose = add<DesktopButton>(
        {"pbClose", {768, 538, 120, 20}, Lock::RB, imStrings::xLateWindowClose(), {}, 0, {}, true, true, kButtonsTab});
    pbClose->SetDefault(true);
    popLanguage = add<DesktopPopupMenu>(
        {"popLanguage", {433, 258, 454, 20}, Lock::LTR, kLanguages.join('\n'), {}, 0, {}, true, true, kLanguageTab});
    popLanguage->SetSelectedRowIndex(0);
    // The group of the translation shows no caption; a screen reader hears it by the language, apart from the English.
    gbTranslation->SetAccessibleName(popLanguage->SelectedRowText());
    lblLanguage = add<DesktopLabel>({"lblLanguage", {285, 259, 136, 20}, Lock::LT, imStrings::xLateTargetLanguage()});
    lblControls = add<DesktopLabel>({"lblControls", {20, 15, 253, 20}, Lock::LT, imStrings::xLateListboxControls()});
    pbSave = add<DesktopButton>({"pbSave",
                                 {636, 538, 120, 20},
                                 Lock::RB,
                                 imStrings::xLateWindowSave(),
                                 {},
                                 0,
                                 {},
                                 true,
                                 false,
                                 kButtonsTab + 1});
    pbUndo = add<DesktopButton>({"pbUndo",
                                 {20, 538, 120, 20},
                                 Lock::LB,
                                 imStrings::xLateWindowUndo(),
                                 {},
                                 0,
                                 {},
                                 true,
                                 false,
                                 kButtonsTab + 2});
}

void WindowTranslatorClass::addTextFields()
{
    const auto addLabel = [&](const char* name, QString (*caption)(), QPoint at, const Ref<DesktopGroupBox>& box) {
        return add<DesktopLabel>({name, {at, QSize(120, 20)}, Lock::LT, caption(), box});
    };
    const auto addField = [&](const char* name, int top, int height, const Ref<DesktopGroupBox>& box, int tab) {
        // The theme's colours, which also show a field that is disabled.
        return add<DesktopTextField>(
            {name, {kFieldLeft, top, kFieldWidth, height}, Lock::LTR, {}, box, 0, {}, true, true, tab});
    };
    for (const TextRow& row : kTextRows) {
        const auto index = size_t(row.text);
        m_defaultFields[index] =
            addField(row.defaultName, row.defaultTop, row.height, gbDefault, kDefaultFieldsTab + row.order);
        m_translatedFields[index] = addField(row.translatedName, row.translatedTop, row.height, gbTranslation,
                                             kTranslatedFieldsTab + row.order);
        if (!row.caption) {
            // The row shows no label of its own.
            m_defaultFields[index]->SetAccessibleName(imStrings::xLateDefaultValue());
            m_translatedFields[index]->SetAccessibleName(imStrings::xLateDefaultValue());
            continue;
        }
        m_defaultLabels[index] = addLabel(row.defaultLabelName, row.caption, row.defaultLabelAt, gbDefault);
        m_translatedLabels[index] =
            addLabel(row.translatedLabelName, row.caption, row.translatedLabelAt, gbTranslation);
    }
}

void WindowTranslatorClass::connectEvents()
{
    lbScreenFields->SelectionChanged.connect([this] { lbScreenFields_SelectionChanged(); });
    lbScreenFields->PaintCellBackground.connect(
        [this](Graphics& g, int row, int) { return lbScreenFields_PaintCellBackground(g, row); });
    lbScreenFields->PaintCellText.connect(
        [this](Graphics& g, int row, int, int, int) { return lbScreenFields_PaintCellText(g, row); });
    lbScreenFields->CellPressed.connect([this](int row, int, int, int) { return lbScreenFields_CellPressed(row); });
    lbScreenFields->CellDescription.connect([this](int row, int) { return lbScreenFields_CellDescription(row); });
    for (const auto& fields : {m_defaultFields, m_translatedFields}) {
        for (const auto& field : fields) {
            field->KeyDown.connect([this](const QString& key) { return textField_KeyDown(key); });
            field->TextChanged.connect([this] { textField_TextChanged(); });
        }
    }
    imStringBrowser->ButtonClickFirst.connect([this] { imStringBrowser_ButtonClickFirst(); });
    imStringBrowser->ButtonClickNext.connect([this] { imStringBrowser_ButtonClickNext(); });
    imStringBrowser->ButtonClickPrevious.connect([this] { imStringBrowser_ButtonClickPrevious(); });
    imStringBrowser->ButtonClickLast.connect([this] { imStringBrowser_ButtonClickLast(); });
    pbClose->Pressed.connect([this] { pbClose_Pressed(); });
    popLanguage->SelectionChanged.connect([this] { popLanguage_SelectionChanged(); });
    pbSave->Pressed.connect([this] { pbSave_Pressed(); });
    pbUndo->Pressed.connect([this] { pbUndo_Pressed(); });
    AddMenuHandler(MenuItem::FileClose, [this] { return _FileClose_Action(); });
    Resized.connect([this] {
        arrangeForWidth();
        imStringBrowser->SetTop(browserTop());
    });
}

WindowTranslatorClass::Narrowing WindowTranslatorClass::narrowingAt(int width)
{
    const int lacking = std::max(0, kLeastWidth - width);
    const int labels = std::min(lacking / 6, kLabelsGiveAtMost);
    return {std::min(lacking / 2, kListGivesAtMost), labels, std::min(labels, kLanguageLabelGivesAtMost)};
}

void WindowTranslatorClass::arrangeForWidth()
{
    const Narrowing now = narrowingAt(Width());
    const Narrowing before = std::exchange(m_narrowing, now);
    // The edges move by what the shares grew or shrank; the window's own resizing has moved them for its change of
    // width already, as their locks say.
    const int list = now.list - before.list;
    const int labels = now.labels - before.labels;
    const int languageLabel = now.languageLabel - before.languageLabel;
    const auto moveEdges = [](const Ref<DesktopControl>& control, int left, int right) {
        QRect bounds = control->Bounds();
        bounds.setLeft(bounds.left() - left);
        bounds.setRight(bounds.right() - right);
        control->SetBounds(bounds);
    };
    for (const Ref<DesktopControl>& control :
         {Ref<DesktopControl>(lbScreenFields), Ref<DesktopControl>(lblControls), Ref<DesktopControl>(imStringBrowser)})
        moveEdges(control, 0, list);
    // What stands in the groups goes along with their left edges, and the fields keep their distance to the right.
    for (const Ref<DesktopControl>& control : {Ref<DesktopControl>(gbDefault), Ref<DesktopControl>(gbTranslation)})
        moveEdges(control, list, 0);
    for (const auto& group : {m_defaultLabels, m_translatedLabels})
        for (const auto& label : group)
            if (label)
                moveEdges(label, 0, labels);
    for (const auto& group : {m_defaultFields, m_translatedFields})
        for (const auto& field : group)
            moveEdges(field, labels, 0);
    moveEdges(lblLanguage, list, list + languageLabel);
    moveEdges(popLanguage, list + languageLabel, 0);
    imStringBrowser->SetButtonWidth(
        std::clamp((imStringBrowser->Width() - kBrowserCountRoom) / 4, kBrowserLeastArrowWidth, kBrowserArrowWidth));

    // Narrower than the row of buttons, they share it with their gaps kept.
    const int button = std::min(kButtonWidth, (Width() - 2 * kButtonMargin - 2 * kButtonGap) / 3);
    const int closeLeft = Width() - kButtonMargin - button;
    pbClose->SetBounds({closeLeft, pbClose->Top(), button, pbClose->Height()});
    pbSave->SetBounds({closeLeft - kButtonGap - button, pbSave->Top(), button, pbSave->Height()});
    pbUndo->SetBounds({kButtonMargin, pbUndo->Top(), button, pbUndo->Height()});
}

int WindowTranslatorClass::browserTop() const
{
    constexpr int kGapUnderTheList = 2;
    return lbScreenFields->Top() + lbScreenFields->Height() + kGapUnderTheList;
}

Ref<DesktopTextField> WindowTranslatorClass::defaultField(Text text) const
{
    return m_defaultFields[size_t(text)];
}

Ref<DesktopTextField> WindowTranslatorClass::translatedField(Text text) const
{
    return m_translatedFields[size_t(text)];
}

void WindowTranslatorClass::onOpening()
{
    DesktopWindow::onOpening();
    lang = std::make_unique<imLocalizer>(*this);
    lang->imListAddControls();
}

void WindowTranslatorClass::lbScreenFields_SelectionChanged()
{
    if (!lang)
        return;
    const int selected = lbScreenFields->SelectedRowIndex();
    if (lang->LastSelectedListindex != selected) {
        lang->checkForChanges();
        lang->LastSelectedListindex = selected;
        lang->imShowText();
        // Without a row, what would be typed has no record to go to.
        if (selected < 0)
            lang->showNothing();
    }
    showUndoState();
}

void WindowTranslatorClass::showUndoState()
{
    const auto record = lang->recordAt(lbScreenFields->SelectedRowIndex());
    pbUndo->SetEnabled(record && record->HasChanges);
}

bool WindowTranslatorClass::lbScreenFields_CellPressed(int row)
{
    if (lang && row >= 0) {
        lang->checkForChanges();
        lang->LastSelectedListindex = row;
        lang->imShowText();
    }
    return false;
}

bool WindowTranslatorClass::lbScreenFields_PaintCellBackground(Graphics& g, int row)
{
    // The gradient is the selection: the theme's highlight must not cover it, so the list is told that the row is
    // drawn.
    if (!lbScreenFields->RowSelectedAt(row)) {
        imUI::fillAlternatingRow(g, row);
        return true;
    }
    const bool inFront = lbScreenFields->Active();
    if (inFront)
        imUI::imGradient(g);
    if (!inFront || rowMark(row) != RowMark::none) {
        const int frame = inFront ? kPickedFrameWidth : 0;
        g.SetDrawingColor(kPickedPlateColor);
        g.FillRectangle(frame, frame, g.Width() - 2 * frame, g.Height() - 2 * frame);
    }
    return true;
}

WindowTranslatorClass::RowMark WindowTranslatorClass::rowMark(int row) const
{
    if (!lang)
        return RowMark::none;
    const auto record = lang->recordAt(row);
    if (!record)
        return RowMark::none;
    if (record->HasChanges)
        return RowMark::changed;
    return record->JSON.isEmpty() ? RowMark::none : RowMark::translated;
}

bool WindowTranslatorClass::lbScreenFields_PaintCellText(Graphics& g, int row)
{
    const bool picked = lbScreenFields->RowSelectedAt(row);
    switch (rowMark(row)) {
    case RowMark::changed: g.SetDrawingColor(picked ? kPickedChangedColor : kChangedColor); break;
    case RowMark::translated: g.SetDrawingColor(picked ? kPickedTranslatedColor : kTranslatedColor); break;
    case RowMark::none: break;
    }
    return false;
}

// A reader hears what the row's colour shows.
QString WindowTranslatorClass::lbScreenFields_CellDescription(int row) const
{
    switch (rowMark(row)) {
    case RowMark::changed: return imStrings::xLateRowChanged();
    case RowMark::translated: return imStrings::xLateRowTranslated();
    case RowMark::none: break;
    }
    return {};
}

bool WindowTranslatorClass::textField_KeyDown(const QString& key)
{
    return lang && lang->imHandleKeyDown(key);
}

void WindowTranslatorClass::textField_TextChanged()
{
    // Typing is an edit at once, although it is taken into the record only later.
    if (!lang || lang->showing())
        return;
    pbSave->SetEnabled(true);
    pbUndo->SetEnabled(true);
}

void WindowTranslatorClass::imStringBrowser_ButtonClickFirst()
{
    if (lbScreenFields->RowCount() >= 1)
        browseTo(0);
}

void WindowTranslatorClass::imStringBrowser_ButtonClickNext()
{
    // With no row selected, this is the first.
    if (lbScreenFields->SelectedRowIndex() < lbScreenFields->RowCount() - 1)
        browseTo(lbScreenFields->SelectedRowIndex() + 1);
}

void WindowTranslatorClass::imStringBrowser_ButtonClickPrevious()
{
    if (lbScreenFields->RowCount() >= 1 && lbScreenFields->SelectedRowIndex() >= 1)
        browseTo(lbScreenFields->SelectedRowIndex() - 1);
}

void WindowTranslatorClass::imStringBrowser_ButtonClickLast()
{
    if (lbScreenFields->RowCount() >= 1)
        browseTo(lbScreenFields->RowCount() - 1);
}

void WindowTranslatorClass::browseTo(int row)
{
    // Showing the row again from its record must not drop what was typed into it.
    if (lang)
        lang->checkForChanges();
    lbScreenFields->SetSelectedRowIndex(row);
    if (lang) {
        lang->imShowText();
        showUndoState();
    }
}

void WindowTranslatorClass::popLanguage_SelectionChanged()
{
    gbTranslation->SetAccessibleName(popLanguage->SelectedRowText());
    if (lang)
        lang->changeLanguage(popLanguage->SelectedRowText());
}

void WindowTranslatorClass::pbSave_Pressed()
{
    if (!lang)
        return;
    lang->imSaveChangesToDatabase();
    showUndoState();
}

void WindowTranslatorClass::pbUndo_Pressed()
{
    if (!lang)
        return;
    lang->imUndo();
    showUndoState();
}

bool WindowTranslatorClass::onCancelClosing(bool appQuitting)
{
    if (DesktopWindow::onCancelClosing(appQuitting))
        return true;
    if (!lang)
        return false;
    lang->checkForChanges();
    if (!lang->imListHasChanges())
        return false;
    MessageDialog question;
    question.IconType = MessageDialog::IconTypes::Question;
    question.Message = imStrings::xLateWindowDiscardChanges();
    question.Explanation = imStrings::xLateWindowExplain();
    // The question asks whether to save, so Return saves: a translator who confirms it loses no work.
    question.ActionButton = {imStrings::xLateWindowSave(), true, true, false};
    question.AlternateActionButton = {imStrings::xLateWindowDiscard(), true, false, false};
    question.CancelButton = {arbStrings::Cancel(), true, false, true};
    switch (question.ShowModal()) {
    case MessageDialog::Result::Cancel: return true;
    // A failed save has said why, and the changes stay with the window.
    case MessageDialog::Result::Action: return !lang->imSaveChangesToDatabase();
    case MessageDialog::Result::Alternate:
    case MessageDialog::Result::Dismissed: return false;
    }
    return false;
}

void WindowTranslatorClass::onClosing()
{
    DesktopWindow::onClosing();
    // The main menu's caption tells whether a translator is open.
    if (!anotherTranslatorIsOpen(*this))
        itemOf(*MenuBarMain(), MenuItem::AdminTranslateCustomTexts)->SetText(imStrings::xLateMenuTranslator());
}

void WindowTranslatorClass::pbClose_Pressed()
{
    Close();
}

bool WindowTranslatorClass::_FileClose_Action()
{
    // Before the question: a window that the user keeps open, the main menu's item then opens another beside.
    itemOf(*MenuBarMain(), MenuItem::AdminTranslateCustomTexts)->SetText(imStrings::xLateMenuTranslator());
    Close();
    return true;
}
