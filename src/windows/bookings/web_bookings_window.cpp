/*
 * Shows the web orders in a window with two pages, a filtered list and the details of one order.
 * On opening, the filter menus are filled from the database, then the list by the chosen filters,
 * then the slider is fitted to the row count. The selected row of the list decides which order the
 * Details page shows: double click, Return, tab, slider and arrow keys all go through
 * loadSelectedOrder and FillDetails. Choosing a filter entry changes only the button; the list is
 * read again when Filter or Reset is pressed.
 */
#include "windows/bookings/web_bookings_window.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/screen_window.h"
#include "controls/state/field_look.h"
#include "core/app/ui_constants.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "model/records/record_statements.h"
#include "platform/base/event.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/bookings/internet_order.h"
#include "windows/state/view_state.h"

#include <map>
#include <string_view>

// A text field of the Details page and the function that takes its text from an order.
// addDetailsPage collects these pairs in m_details and FillDetails walks them, so a field added to
// kFieldRows is filled without further code.
struct WindowWeb::DetailField {
    Ref<DesktopTextField> field;
    QString (*value)(const InternetOrder&);
};

namespace {

constexpr int kDesignWidth = 950;
constexpr int kDesignHeight = 560;
// What the window leaves of the main window's width and height.
constexpr int kMarginToMain = 100;
constexpr int kTabWidth = 80;
constexpr int kTabCaptionSize = 10;
constexpr int kSliderPageStep = 20;
// A menu entry or caption shows no more of a stored value.
constexpr int kShownFilterLength = 60;

// One row for each field of the Details page. The bounds use the same coordinates as the group
// boxes and are not relative to them: TextFieldEmail ends at 400 + 22 = 422, inside GroupBox2,
// which reaches from 191 to 436.
struct FieldRow {
    const char* name;
    int group; // GroupBox1 to 3
    QRect bounds;
    QString (*value)(const InternetOrder&);
};

// The fields keep their size: their groups do not grow with the window, and would cut them off.
const FieldRow kFieldRows[] = {
    {"TextFieldEmail", 2, {163, 400, 286, 22}, [](const InternetOrder& o) { return o.email(); }},
    {"TextFieldCountry", 2, {163, 374, 286, 22}, [](const InternetOrder& o) { return o.country(); }},
    {"TextFieldCity", 2, {278, 348, 172, 22}, [](const InternetOrder& o) { return o.city(); }},
    {"TextFieldZip", 2, {163, 349, 100, 22}, [](const InternetOrder& o) { return o.zip(); }},
    {"TextFieldStreet", 2, {163, 324, 287, 22}, [](const InternetOrder& o) { return o.street(); }},
    {"TextFieldFirstName", 2, {163, 299, 287, 22}, [](const InternetOrder& o) { return o.firstname(); }},
    {"TextFieldName", 2, {163, 274, 287, 22}, [](const InternetOrder& o) { return o.lastname(); }},
    {"TextFieldGender", 2, {163, 249, 75, 22}, [](const InternetOrder& o) { return o.gender(); }},
    {"TextFieldCompany", 2, {163, 224, 287, 22}, [](const InternetOrder& o) { return o.company(); }},
    {"TextFieldSaferpayID", 1, {582, 248, 315, 22}, [](const InternetOrder& o) { return o.saferpay_confirm_id(); }},
    {"TextFieldIP", 1, {582, 299, 315, 22}, [](const InternetOrder& o) { return o.client_ip(); }},
    {"TextFieldOrderID", 1, {582, 223, 315, 22}, [](const InternetOrder& o) { return o.order_id(); }},
    {"TextFieldSessionID", 1, {582, 274, 315, 22}, [](const InternetOrder& o) { return o.session_id(); }},
    {"TextFieldPrintConfirm", 3, {847, 146, 50, 22}, [](const InternetOrder& o) { return o.print_confirm(); }},
    {"TextFieldLanguageID", 3, {569, 146, 50, 22}, [](const InternetOrder& o) { return o.lang_id(); }},
    {"TextFieldCurrency", 3, {416, 146, 50, 22}, [](const InternetOrder& o) { return o.pay_currency(); }},
    {"TextFieldStatus", 3, {154, 146, 152, 22}, [](const InternetOrder& o) { return o.status(); }},
    {"TextFieldNote", 3, {154, 121, 743, 22}, [](const InternetOrder& o) { return o.note(); }},
    {"TextFieldCategory", 3, {661, 96, 236, 22}, [](const InternetOrder& o) { return o.category(); }},
    {"TextFieldDate", 3, {395, 96, 198, 22}, [](const InternetOrder& o) { return o.order_date(); }},
    {"TextFieldAmount", 3, {154, 96, 152, 22}, [](const InternetOrder& o) { return bookings::amountText(o.amount()); }},
    {"TextFieldDescription", 3, {154, 71, 743, 22}, [](const InternetOrder& o) { return o.description(); }},
};

// One row for each label. The text is a function, called when the window is built, so the table
// itself holds no text that was looked up at program start.
struct LabelRow {
    const char* name;
    int group;
    QRect bounds;
    QString (*text)();
    bool right;
    // The fields on its right that it names to the assistive tools, the one beside it first.
    std::array<const char*, 2> fields;
};

// A label with a single field leaves the second entry null, which addDetailsPage skips. Label15
// stands before two fields, the zip code and the city, and names both.
const LabelRow kLabelRows[] = {
    {"Label22", 2, {52, 300, 65, 20}, arbStrings::Firstname, false, {"TextFieldFirstName"}},
    {"Label13", 2, {52, 275, 65, 20}, arbStrings::Name, false, {"TextFieldName"}},
    {"Label14", 2, {51, 325, 100, 20}, arbStrings::Street, false, {"TextFieldStreet"}},
    {"Label15", 2, {51, 349, 100, 20}, arbStrings::Zip_City, false, {"TextFieldZip", "TextFieldCity"}},
    {"Label17", 2, {52, 375, 100, 20}, arbStrings::Country, false, {"TextFieldCountry"}},
    {"Label18", 2, {51, 401, 100, 20}, arbStrings::Email_2, false, {"TextFieldEmail"}},
    {"Label12", 2, {52, 250, 100, 20}, arbStrings::Gender, false, {"TextFieldGender"}},
    {"Label11", 2, {51, 225, 100, 20}, arbStrings::Company, false, {"TextFieldCompany"}},
    {"Label20", 1, {492, 300, 73, 20}, arbStrings::IP, false, {"TextFieldIP"}},
    {"Label7", 1, {492, 250, 85, 20}, arbStrings::Saferpay_ID, false, {"TextFieldSaferpayID"}},
    {"Label21", 1, {492, 275, 85, 20}, [] { return QString("Session ID"); }, false, {"TextFieldSessionID"}},
    {"Label8", 1, {491, 224, 85, 20}, arbStrings::Order_ID, false, {"TextFieldOrderID"}},
    {"Label19", 3, {661, 147, 163, 20}, arbStrings::Wishes_confirmation, true, {"TextFieldPrintConfirm"}},
    {"Label10", 3, {480, 147, 77, 20}, arbStrings::Language, true, {"TextFieldLanguageID"}},
    {"Label9", 3, {318, 147, 86, 20}, arbStrings::Currency, true, {"TextFieldCurrency"}},
    {"Label5", 3, {605, 97, 44, 20}, arbStrings::For_, true, {"TextFieldCategory"}},
    {"Label3", 3, {318, 97, 65, 20}, arbStrings::Date, true, {"TextFieldDate"}},
    {"Label6", 3, {42, 147, 100, 20}, arbStrings::Status, false, {"TextFieldStatus"}},
    {"Label4", 3, {42, 122, 100, 20}, arbStrings::Instruction, false, {"TextFieldNote"}},
    {"Label2", 3, {42, 97, 100, 20}, arbStrings::Amount, false, {"TextFieldAmount"}},
    {"Label1", 3, {42, 72, 100, 20}, arbStrings::Description, false, {"TextFieldDescription"}},
};

// Position and caption of a filter button. The buttons are 150 wide and their left edges 151
// apart, so one pixel stays free between them.
struct FilterRow {
    const char* name;
    int left;
    QString (*caption)();
};

// Left to right, in the order of WindowWeb::Filter.
constexpr FilterRow kFilterRows[] = {
    {"imBevelButtonDescription", 20, arbStrings::Description},
    {"imBevelButtonCategory", 171, arbStrings::Category},
    {"imBevelButtonStatus", 322, arbStrings::Status},
    {"imBevelButtonRegistered", 473, arbStrings::Registered},
};

// A stored value as an entry of a menu: "-" would be a separator, and a long text would make the menu endless.
QString shownEntry(const QString& value)
{
    // A hyphen of another code is shown in place of the separator's text. The stored value stays
    // unchanged in the button's entries, and that one goes into the query.
    if (value == DesktopMenuItem::kSeparator)
        return QStringLiteral("\u2010");
    // simplified turns line breaks and runs of blanks into single spaces, so the entry stays on
    // one line. A value of 61 characters is then shown as its first 60 and an ellipsis.
    const QString line = value.simplified();
    return line.size() > kShownFilterLength ? line.left(kShownFilterLength) + "…" : line;
}

} // namespace

// The controls must exist before connectEvents, which dereferences them. Data is not read here but
// in onOpening. The colours and fonts are copied from imUI into members, from which the painting
// and imSetControlProperties take them.
WindowWeb::WindowWeb()
    : DesktopWindow({.title = imStrings::imWindowWebTitle(),
                     .size = {kDesignWidth, kDesignHeight},
                     .type = Types::Sheet,
                     .resizeable = true,
                     .minimumSize = {kDesignWidth, kDesignHeight},
                     .hasMinimizeButton = true})
{
    SetBackgroundColor(Qt::white);
    CreateControls();
    connectEvents();
    ColorListBoxRowEven = imUI::imDataBoxListBoxRowColor;
    ColorListBoxRowOdd = imUI::imDataBoxListBoxRowOddColor;
    ColorListBoxRowSelected = SystemColors::HighlightColor();
    CaptionTextFont = imUI::imFontCaptionMac;
    CaptionTextSize = imUI::imFontSizeMacCaptions;
    ListTextFont = imUI::imFontListMac;
    ListTextSize = imUI::imFontSizeMacLists;
    FieldTextFont = imUI::imFontFieldsMac;
    FieldTextSize = imUI::imFontSizeMacFields;
}

// Defined here because DetailField is complete only in this file, and destroying the elements of
// m_details needs the complete type.
WindowWeb::~WindowWeb() = default;

Ref<WindowWeb> WindowWeb::instance()
{
    return implicitInstance<WindowWeb>();
}

// Creates the controls from the outside in: the canvas before the buttons that lie on it, and the
// page panel before the two pages that are placed in it. The panel ends at 20 + 490 = 510, above
// the row of buttons at 520.
void WindowWeb::CreateControls()
{
    CanvasBackGround = add<DesktopCanvas>({"CanvasBackGround", {0, 0, kDesignWidth, kDesignHeight}, Lock::All});
    PushButtonRegister = add<DesktopButton>(
        {"PushButtonRegister", {678, 520, 120, 20}, Lock::RB, arbStrings::Register(), CanvasBackGround});
    // Stays disabled until FillDetails shows an order that can be registered; going back to the
    // list disables it again.
    PushButtonRegister->SetEnabled(false);
    PushButtonClose =
        add<DesktopButton>({"PushButtonClose", {810, 520, 120, 20}, Lock::RB, arbStrings::Close(), CanvasBackGround});
    PushButtonClose->SetDefault(true);
    // No parent is given, so the tab bar belongs to the window itself. It is not reached by Tab.
    imTabBarWeb = add<imTabBar>({"imTabBarWeb", {0, 0, kDesignWidth, 20}, Lock::LTR});
    imTabBarWeb->AllowTabStop = false;
    imPagePanelWeb = add<imPagePanel>({"imPagePanelWeb", {0, 20, kDesignWidth, 490}, Lock::All}, 2);
    addListPage();
    addDetailsPage();
    // Out of sight: it takes the keys of the Details page, and is never reached by Tab.
    TextFieldKeyEvent = add<DesktopTextField>({"TextFieldKeyEvent", {12, -54, 80, 22}, Lock::LT});
    TextFieldKeyEvent->AllowTabStop = false;
    // It holds the focus while the Details page is shown, and is read as the order shown, by its place in the list.
    TextFieldKeyEvent->SetAccessibleName(arbStrings::Order());
    LabelNumRecs = add<DesktopLabel>({"LabelNumRecs", {20, 522, 150, 20}, Lock::LB});
}

// Places the list and the filter controls on the first page. The filter buttons sit at 32 to 54,
// above the list, which begins at 64 and reaches the lower edge of the panel.
void WindowWeb::addListPage()
{
    imListboxWebBookings = add<WebBookingsList>(
        {"imListboxWebBookings", {0, 64, kDesignWidth, 446}, Lock::All, {}, imPagePanelWeb, kListPage});
    // No caption stands above it: it is read as the window's title.
    imListboxWebBookings->SetAccessibleName(imStrings::imWindowWebTitle());
    // The index is at once the place in filterButtons, the row of kFilterRows and the value of
    // Filter, so all three must keep the same order.
    for (size_t index = 0; index < filterButtons.size(); ++index) {
        const FilterRow& row = kFilterRows[index];
        // The caption becomes the chosen entry once the menus are filled.
        const auto button = add<DesktopBevelButton>(
            {row.name, {row.left, 32, 150, 22}, Lock::LT, row.caption(), imPagePanelWeb, kListPage});
        button->SetFontName("SmallSystem");
        button->SetFontSize(10);
        filterButtons[index].button = button;
    }
    PushButtonFilter = add<DesktopButton>(
        {"PushButtonFilter", {635, 32, 120, 20}, Lock::LT, arbStrings::Filter(), imPagePanelWeb, kListPage});
    PushButtonFilterClear = add<DesktopButton>(
        {"PushButtonFilterClear", {810, 32, 120, 20}, Lock::TR, arbStrings::Reset(), imPagePanelWeb, kListPage});
}

// Builds the second page from the tables above: the groups first, as they are the parents, then
// the fields, then the labels, which refer to fields by name. The slider, the counter and the
// registration line lie on the page directly, outside the groups.
void WindowWeb::addDetailsPage()
{
    const auto group = [&](const char* name, QRect bounds, const QString& caption) {
        return add<DesktopGroupBox>({name, bounds, Lock::LT, caption, imPagePanelWeb, kDetailsPage});
    };
    GroupBox2 = group("GroupBox2", {32, 191, 426, 245}, arbStrings::Address());
    GroupBox1 = group("GroupBox1", {478, 191, 426, 165}, arbStrings::Identifyer());
    GroupBox3 = group("GroupBox3", {32, 41, 872, 138}, arbStrings::Order());
    // Ordered by number and not by creation, since a table row picks its parent with group - 1:
    // group 2 gives index 1, GroupBox2.
    const Ref<DesktopGroupBox> groups[] = {GroupBox1, GroupBox2, GroupBox3};
    // Needed only while the labels are connected. The keys view the string literals of kFieldRows,
    // which live as long as the program.
    std::map<std::string_view, Ref<DesktopTextField>> fields;
    for (const FieldRow& row : kFieldRows) {
        const auto field = add<DesktopTextField>({row.name, row.bounds, Lock::LT, {}, groups[row.group - 1]});
        // The fields only display the order, so they take no input.
        field->SetEnabled(false);
        if (QStringView(u"TextFieldAmount") == QLatin1StringView(row.name))
            field->SetTextAlignment(TextAlignments::Right);
        m_details.push_back({field, row.value});
        fields[row.name] = field;
    }
    for (const LabelRow& row : kLabelRows) {
        const auto label = add<DesktopLabel>({row.name, row.bounds, Lock::LT, row.text(), groups[row.group - 1]});
        if (row.right)
            label->SetTextAlignment(TextAlignments::Right);
        // at throws if a label names a field that kFieldRows does not have, so a misspelt name
        // shows up as soon as the window is built.
        for (const char* field : row.fields)
            if (field)
                fields.at(field)->SetAccessibleLabel(*label);
    }
    SliderWebBookings =
        add<DesktopSlider>({"SliderWebBookings", {478, 400, 295, 14}, Lock::LT, {}, imPagePanelWeb, kDetailsPage});
    // The slider counts orders from 1, whereas the rows of the list count from 0. The maximum of
    // 100 is a starting value that fitSlider replaces by the row count. No handler is connected
    // yet, so these calls load no order.
    SliderWebBookings->SetMinimumValue(1);
    SliderWebBookings->SetMaximumValue(100);
    SliderWebBookings->SetValue(1);
    SliderWebBookings->SetPageStep(kSliderPageStep);
    Label7of9 = add<DesktopLabel>({"Label7of9", {791, 390, 152, 20}, Lock::LTR, {}, imPagePanelWeb, kDetailsPage});
    TextFieldRegistered = add<DesktopTextField>(
        {"TextFieldRegistered", {582, 361, 315, 22}, Lock::LT, {}, imPagePanelWeb, kDetailsPage, {}, true, false});
    CheckBoxRegistered = add<DesktopCheckBox>({"CheckBoxRegistered",
                                               {478, 362, 100, 20},
                                               Lock::LT,
                                               arbStrings::Registered(),
                                               imPagePanelWeb,
                                               kDetailsPage,
                                               {},
                                               true,
                                               false});
    // The line of the registration stands beside the check box, whose caption tells what it is.
    TextFieldRegistered->SetAccessibleLabel(*CheckBoxRegistered);
    // The slider picks the order that the page shows; the counter beside it reads on its own.
    SliderWebBookings->SetAccessibleName(arbStrings::Order());
}

// Connects the controls to their handlers. It runs once, from the constructor, after all controls
// were created. A handler for KeyDown returns true for a key it has acted on.
void WindowWeb::connectEvents()
{
    CanvasBackGround->Paint.connect([this](Graphics& g) { CanvasBackGround_Paint(g); });
    PushButtonClose->Pressed.connect([this] { Close(); });
    imTabBarWeb->Clicked.connect([this](int, int, const QString& caption, int) { imTabBarWeb_Clicked(caption); });
    imTabBarWeb->Opening.connect([this] { imTabBarWeb_Open(); });
    imListboxWebBookings->PaintCellBackground.connect(
        [this](Graphics& g, int row, int) { return imListboxWebBookings_CellBackgroundPaint(g, row); });
    imListboxWebBookings->DoublePressed.connect([this] { imListboxWebBookings_DoublePressed(); });
    // The keyboard's way to the Details page.
    imListboxWebBookings->KeyDown.connect([this](const QString& key) {
        if (!Keys::isReturnOrEnter(key))
            return false;
        imListboxWebBookings_DoublePressed();
        return true;
    });
    SliderWebBookings->ValueChanged.connect([this] { SliderWebBookings_ValueChanged(); });
    PushButtonFilter->Pressed.connect([this] { PushButtonFilter_Pressed(); });
    for (size_t index = 0; index < filterButtons.size(); ++index) {
        // The index is captured by value, so each button keeps its own filter after the loop has
        // ended.
        filterButtons[index].button->MenuSelected.connect(
            [this, index](DesktopMenuItem& item) { imBevelButton_MenuSelected(Filter(index), item); });
    }
    PushButtonFilterClear->Pressed.connect([this] { PushButtonFilterClear_Pressed(); });
    TextFieldKeyEvent->KeyDown.connect([this](const QString& key) { return TextFieldKeyEvent_KeyDown(key); });
}

// Sizes the window by the main window and then loads the data. The menus come before the list,
// because filters() reads their chosen entries, and the slider comes last, because its maximum is
// the row count.
void WindowWeb::onOpening()
{
    DesktopWindow::onOpening();
    if (const auto main = ScreenWindow::main()) {
        // Each dimension is adapted on its own, and only if the main window is at least as large
        // as this window's minimum; otherwise the design size stays. A main window 1400 wide gives
        // a width of 1300.
        if (MinimumWidth() <= main->Width())
            SetWidth(main->Width() - kMarginToMain);
        // The toolbar is taken off before the height is compared and set.
        const int height = main->Height() - imUI::imToolbarHeight();
        if (MinimumHeight() <= height)
            SetHeight(height - kMarginToMain);
    }
    FillFilterButtonMenus();
    LabelNumRecs->SetText(QString::number(FillListbox()));
    imSetControlProperties();
    SetBackgroundColor(imUI::imWindowMainBackgroundColor);
    imListboxWebBookings->SetFocus();
    fitSlider();
}

void WindowWeb::fitSlider()
{
    // A new maximum may move the slider, which must not select another order.
    const Silenced silenced(SliderWebBookings->ValueChanged);
    // RowCount covers the rows still being read, so the slider spans the whole result and not just
    // the first page.
    SliderWebBookings->SetMaximumValue(imListboxWebBookings->RowCount());
}

// Gives the window's controls the fonts and colours of the program by their kind. A control takes
// the first branch that fits, and kinds not named here keep the look they were created with.
void WindowWeb::imSetControlProperties()
{
    for (const auto& control : Controls()) {
        if (const auto field = control.as<DesktopTextField>()) {
            field->SetFontName(FieldTextFont);
            field->SetFontSize(FieldTextSize);
            field->SetTextColor(imUI::imTextFieldFontColor);
            field->SetBackgroundColor(imUI::imTextFieldEnabledColor);
        } else if (const auto label = control.as<DesktopLabel>()) {
            label->SetFontName(FieldTextFont);
            label->SetFontSize(FieldTextSize);
            label->SetTextColor(imUI::imTextFieldFontColor);
        } else if (control.as<DesktopButton>()) {
            control->SetFontName(CaptionTextFont);
            control->SetFontSize(CaptionTextSize);
        } else if (control.as<WebBookingsList>() || control.as<DesktopCheckBox>()) {
            // The check box shares the font of the list, not that of the buttons.
            control->SetFontName(ListTextFont);
            control->SetFontSize(ListTextSize);
        }
    }
}

// Sets up the tabs when the bar opens. The two texts must be the same strings that
// imTabBarWeb_Clicked compares with, and their order must match the pages kListPage and
// kDetailsPage. myPagePanel names the panel whose pages the tabs stand for.
void WindowWeb::imTabBarWeb_Open()
{
    imTabBarWeb->SetBounds({0, 0, Width(), imTabBarWeb->Height()});
    imTabBarWeb->imTabWidth = kTabWidth;
    imTabBarWeb->imTabs = {imStrings::imWindowWebTabList(), imStrings::imWindowWebTabDetails()};
    imTabBarWeb->imTabsActiveIndex = kListPage;
    imTabBarWeb->imTabBarCaptionTextSize = kTabCaptionSize;
    imTabBarWeb->imTabBarFontsColor = SystemColors::TextColor();
    imTabBarWeb->myPagePanel = imPagePanelWeb;
}

// Reacts to a click on a tab, known by its caption. The list tab disables registration and returns
// the focus to the list. The details tab loads the selected order; if no row is selected or the
// order cannot be loaded, the fields and the focus stay as they are.
void WindowWeb::imTabBarWeb_Clicked(const QString& caption)
{
    if (caption == imStrings::imWindowWebTabList()) {
        PushButtonRegister->SetEnabled(false);
        // The focus would stay on the hidden Details page, where the keys reach nothing and a reader tells nothing.
        if (imPagePanelWeb->SelectedPanelIndex() == kListPage)
            imListboxWebBookings->SetFocus();
    } else if (caption == imStrings::imWindowWebTabDetails() && imListboxWebBookings->SelectedRowIndex() >= 0) {
        if (loadSelectedOrder()) {
            FillDetails(*iOrder);
            // The hidden field must have the focus, as it receives the arrow keys and Escape for
            // this page.
            TextFieldKeyEvent->SetFocus();
        }
    }
    imTabBarWeb->Refresh();
}

// Changes the page from code, as a double click or Escape does, and moves the focus to the control
// that handles the keys there: the list itself or the hidden field. The details must already be
// filled, since nothing is loaded here.
void WindowWeb::showPage(int page)
{
    imTabBarWeb->imSetPage(page);
    if (page == kListPage) {
        PushButtonRegister->SetEnabled(false);
        imListboxWebBookings->SetFocus();
    } else {
        TextFieldKeyEvent->SetFocus();
    }
}

void WindowWeb::CanvasBackGround_Paint(Graphics& g)
{
    g.SetDrawingColor(imUI::imWindowMainBackgroundColor);
    g.FillRectangle(0, 0, g.Width(), g.Height());
}

bool WindowWeb::imListboxWebBookings_CellBackgroundPaint(Graphics& g, int row)
{
    const bool selected = imListboxWebBookings->RowSelectedAt(row);
    // A selected row takes the highlight colour before the banding is considered. Rows count from
    // 0, so the first one has the even colour.
    g.SetDrawingColor(selected ? ColorListBoxRowSelected : row % 2 == 0 ? ColorListBoxRowEven : ColorListBoxRowOdd);
    g.FillRectangle(0, 0, g.Width(), g.Height());
    return false;
}

// Filling the list and its filters.

bookings::Filters WindowWeb::filters() const
{
    // A menu that could not be filled has no entry to choose, and filters nothing.
    const auto chosen = [&](Filter which, const QString& otherwise) {
        const FilterButton& button = filter(which);
        // value returns the fallback when the index lies outside the entries, which covers a menu
        // left empty by a failed query. The stored text is returned, not the shortened one of the
        // menu.
        return button.entries.value(button.chosen, otherwise);
    };
    return {.category = chosen(Filter::category, bookings::kAll),
            .description = chosen(Filter::description, bookings::kAll),
            .status = chosen(Filter::status, bookings::kAll),
            .registered = chosen(Filter::registered, bookings::kAll)};
}

// Fills the list by the current filters and selects its first row. Returns the number of rows, 0
// if nothing matches and -1 if the query failed, after reporting the error. Callers show the
// number in LabelNumRecs.
qint64 WindowWeb::FillListbox()
{
    const auto& list = imListboxWebBookings;
    // Hidden while it is filled and shown again on both paths, as the exception is caught before
    // the second call.
    list->SetVisible(false);
    qint64 count = 0;
    try {
        count = list->fill(bookings::listStatement(filters()));
    } catch (const DatabaseException& error) {
        records::reportSearchError(error);
        count = -1;
    }
    list->SetVisible(true);
    if (count >= 1) {
        list->SetFocus();
        // An empty list has no row to select, so it is left without a selection and the Details
        // page loads nothing.
        list->SetSelectedRowIndex(0);
    }
    return count;
}

// Reads the list again and adapts the counter and the slider. fitSlider has to follow the fill, or
// the slider would keep the range of the former result.
void WindowWeb::refillList()
{
    LabelNumRecs->SetText(QString::number(FillListbox()));
    fitSlider();
}

// Adds an entry to the menu and its stored text to entries, which must stay in step: the menu item
// carries the index of its text as its tag.
void WindowWeb::addFilterEntry(Filter which, const QString& text)
{
    FilterButton& button = filter(which);
    if (!button.button->Menu())
        button.button->SetMenu(makeRef<DesktopMenuItem>());
    // The size before the append is the index of the new text: the first entry gets 0, the second
    // 1.
    button.button->Menu()->addItem(shownEntry(text), {}, int(button.entries.size()));
    button.entries << text;
}

// Makes an entry the chosen one and shows it on the button. The list is not read again here, so
// several filters can be set before one query runs. The index must belong to an existing entry, or
// the caption becomes empty.
void WindowWeb::chooseFilterEntry(Filter which, int index)
{
    FilterButton& button = filter(which);
    button.chosen = index;
    button.button->SetCaption(shownEntry(button.entries.value(index)));
    // The caption tells the entry alone, and three of the buttons begin with "All": the tools read which filter it is.
    button.button->SetAccessibleName(kFilterRows[size_t(which)].caption() + ": " + button.button->Caption());
    button.button->Refresh();
}

// Fills one menu with "All" and the distinct values of a column. Returns false if the query
// failed, with the error reported and the entries empty, which filters() reads as no restriction.
// The column name becomes part of the statement's text, and the caller passes fixed names.
bool WindowWeb::fillFilterMenu(Filter which, const QString& column)
{
    FilterButton& button = filter(which);
    button.button->SetMenu(makeRef<DesktopMenuItem>());
    // Cleared together with the menu, so that the tags start at 0 again and fit the new entries.
    button.entries.clear();
    Ref<RowSet> rows;
    try {
        rows = imDB::imDatabase->SelectChecked("SELECT DISTINCT " + column + " FROM " + imDB::prefix() +
                                               "internetorders ORDER BY " + column);
    } catch (const DatabaseException& error) {
        records::reportSearchError(error);
        return false;
    }
    addFilterEntry(which, bookings::kAll);
    for (const RowSet& row : *rows)
        addFilterEntry(which, row.StringAt(0));
    rows->Close();
    // Entry 0 is "All", added before the values, so a newly filled menu does not restrict the
    // list.
    chooseFilterEntry(which, 0);
    return true;
}

void WindowWeb::FillFilterButtonMenus()
{
    const std::pair<Filter, const char*> dataFilters[] = {
        {Filter::category, "category"}, {Filter::description, "description"}, {Filter::status, "status"}};
    // The first failure ends the method, so a lost connection is reported once and not for each
    // menu. The registration menu then stays empty too, and its filter counts as "All".
    for (const auto& [which, column] : dataFilters)
        if (!fillFilterMenu(which, column))
            return;
    FilterButton& registered = filter(Filter::registered);
    registered.button->SetMenu(makeRef<DesktopMenuItem>());
    registered.entries.clear();
    for (const QString& entry : {bookings::kAll, bookings::kRegisteredOnly, bookings::kNotRegistered})
        addFilterEntry(Filter::registered, entry);
    // Entry 2 is "Not Registered", so the window opens with the orders that still have to be
    // registered.
    chooseFilterEntry(Filter::registered, 2);
}

void WindowWeb::imBevelButton_MenuSelected(Filter which, DesktopMenuItem& item)
{
    // The tag is the index that addFilterEntry stored, so entries whose shown texts are alike can
    // still be told apart.
    chooseFilterEntry(which, item.Tag().toInt());
}

void WindowWeb::PushButtonFilter_Pressed()
{
    refillList();
}

// Sets each menu to "All", the registration included, and reads the list again. This shows more
// than the window does on opening, where registered orders are left out.
void WindowWeb::PushButtonFilterClear_Pressed()
{
    for (const Filter which : {Filter::category, Filter::description, Filter::registered, Filter::status})
        if (!filter(which).entries.isEmpty())
            chooseFilterEntry(which, 0);
    refillList();
}

// The Details page.

bool WindowWeb::loadSelectedOrder()
{
    // Without a selection the index is negative; iOrder is then left alone and false is returned.
    const int row = imListboxWebBookings->SelectedRowIndex();
    if (row < 0)
        return false;
    // A new object for each load, because InternetOrder does not reset its values when a row is
    // missing or the query fails.
    iOrder = std::make_unique<InternetOrder>();
    iOrder->getOrder(imListboxWebBookings->idAt(row));
    return iOrder->loaded();
}

void WindowWeb::FillDetails(const InternetOrder& order)
{
    if (order.id() == m_shownId)
        return;
    m_shownId = order.id();
    // The values are copied into the fields, so the order need not outlive this call;
    // showSelectedOrder drops it right afterwards.
    for (const DetailField& detail : m_details)
        detail.field->SetText(detail.value(order));
    CheckBoxRegistered->SetValue(order.registered());
    // The stored registration date decides here, not the flag shown by the check box. With a date
    // the line reads date, " : " and the registrar, or the date alone if the registrar is blank,
    // and the button is disabled.
    if (!order.registered_date().isEmpty()) {
        const bool hasRegistrar = !order.registered_by().trimmed().isEmpty();
        TextFieldRegistered->SetText(order.registered_date() + (hasRegistrar ? " : " + order.registered_by() : ""));
        PushButtonRegister->SetEnabled(false);
    } else {
        // Without a registration date the order can be registered only in one of these two states.
        PushButtonRegister->SetEnabled(text::isOneOf(order.status(), {"RESERVED", "BOOKED"}));
        TextFieldRegistered->SetText({});
    }
    // Counted from 1 for the reader: row 4 of 120 is shown as "5/120", and 5 is also the slider's
    // value.
    const int position = imListboxWebBookings->SelectedRowIndex() + 1;
    Label7of9->SetText(QString("%1/%2").arg(position).arg(imListboxWebBookings->RowCount()));
    TextFieldKeyEvent->SetAccessibleName(arbStrings::Order() + " " + Label7of9->Text());
    // Set first, so that the slider's change finds its own value and loads nothing.
    LastSliderIndex = position;
    SliderWebBookings->SetValue(position);
}

// Shows the order of the selected row after the selection was moved by the slider or the arrow
// keys. If it cannot be loaded, the page keeps what it showed before.
void WindowWeb::showSelectedOrder()
{
    if (loadSelectedOrder())
        FillDetails(*iOrder);
    iOrder.reset();
}

void WindowWeb::imListboxWebBookings_DoublePressed()
{
    // A double click below the last row selects nothing.
    if (!loadSelectedOrder())
        return;
    // The page is filled before it is shown, and an order that could not be loaded leaves the user
    // on the list.
    FillDetails(*iOrder);
    showPage(kDetailsPage);
}

void WindowWeb::SliderWebBookings_ValueChanged()
{
    const int value = SliderWebBookings->Value();
    // Equal values mean that FillDetails has just moved the slider to the order on display.
    // Without this test an arrow key would select and load the same order a second time.
    if (value == LastSliderIndex || imListboxWebBookings->RowCount() == 0)
        return;
    // A slider value of 5 selects row 4.
    imListboxWebBookings->SetSelectedRowIndex(value - 1);
    showSelectedOrder();
}

// Moves one row up, which in the list's initial order, newest first, leads to a newer order. The
// caller must make sure that there is a row above, as TextFieldKeyEvent_KeyDown does.
void WindowWeb::imShowNextWebBooking()
{
    imListboxWebBookings->SetSelectedRowIndex(imListboxWebBookings->SelectedRowIndex() - 1);
    showSelectedOrder();
}

// Moves one row down, to an older order in the initial sequence. The caller must make sure that
// the selected row is not the last.
void WindowWeb::imShowPreviousWebBooking()
{
    imListboxWebBookings->SetSelectedRowIndex(imListboxWebBookings->SelectedRowIndex() + 1);
    showSelectedOrder();
}

// Handles the keys of the Details page: Left and Up go one row up, Right and Down one row down,
// Escape returns to the list. Returns true only for a key it has acted on.
bool WindowWeb::TextFieldKeyEvent_KeyDown(const QString& key)
{
    // The field may still have the focus while the list page is shown, and the keys must not
    // change the order then.
    if (imPagePanelWeb->SelectedPanelIndex() != kDetailsPage)
        return false;
    const int selected = imListboxWebBookings->SelectedRowIndex();
    switch (Keys::code(key)) {
    case Keys::Left.unicode():
    case Keys::Up.unicode():
        // Covers the first row and also a missing selection, where the index is negative.
        if (selected <= 0)
            return false;
        imShowNextWebBooking();
        return true;
    case Keys::Right.unicode():
    case Keys::Down.unicode():
        // The last row is RowCount() - 1; in an empty list that is -1, so no selection at all
        // stops here as well.
        if (selected >= imListboxWebBookings->RowCount() - 1)
            return false;
        imShowPreviousWebBooking();
        return true;
    case Keys::Escape.unicode(): showPage(kListPage); return true;
    default: return false;
    }
}
