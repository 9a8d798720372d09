// The web bookings: the orders that a web shop writes into the table `internetorders`, read-only. The List tab shows
// them newest first under four filters, sortable by any column; the Details tab shows one order in full, and the
// slider and the arrow keys browse from order to order in the list's order.
//
// There is one window at a time: WindowWeb::instance() makes it, or brings up the open one as it stands.
#pragma once

#include "platform/ui/window/window.h"
#include "windows/bookings/bookings_list.h"

#include <QColor>

#include <array>
#include <memory>
#include <vector>

class DesktopBevelButton;
class DesktopButton;
class DesktopCanvas;
class DesktopCheckBox;
class DesktopGroupBox;
class DesktopLabel;
class DesktopMenuItem;
class DesktopSlider;
class DesktopTextField;
class Graphics;
class InternetOrder;
class imPagePanel;
class imTabBar;

class WindowWeb : public DesktopWindow {
public:
    static constexpr int kListPage = 0;
    static constexpr int kDetailsPage = 1;

    WindowWeb();
    ~WindowWeb() override;

    // The open window, or a new one, filled.
    static Ref<WindowWeb> instance();

    // Fills the list under the chosen filters and returns the number of orders; -1 after a failure of the query, which
    // is shown.
    qint64 FillListbox();
    // Offers the stored values of category, description and status, and the three choices of registration; chooses
    // "All", and "Not Registered" for the registration.
    void FillFilterButtonMenus();
    // Shows the order on the Details page, with its place in the list; nothing if it is the order shown already.
    void FillDetails(const InternetOrder& order);
    // The row above the selected one, and the row below.
    void imShowNextWebBooking();
    void imShowPreviousWebBooking();

    // The filters, as their menus' chosen entries.
    bookings::Filters filters() const;

    Ref<DesktopCanvas> CanvasBackGround;
    Ref<DesktopButton> PushButtonRegister;
    Ref<DesktopButton> PushButtonClose;
    Ref<imTabBar> imTabBarWeb;
    Ref<imPagePanel> imPagePanelWeb;
    Ref<WebBookingsList> imListboxWebBookings;
    Ref<DesktopGroupBox> GroupBox1, GroupBox2, GroupBox3;
    Ref<DesktopSlider> SliderWebBookings;
    Ref<DesktopLabel> Label7of9;
    Ref<DesktopTextField> TextFieldRegistered;
    Ref<DesktopButton> PushButtonFilter;
    Ref<DesktopButton> PushButtonFilterClear;
    Ref<DesktopCheckBox> CheckBoxRegistered;
    Ref<DesktopTextField> TextFieldKeyEvent;
    Ref<DesktopLabel> LabelNumRecs;

    // The filter buttons, left to right, and the place of each one's chosen entry in its menu.
    enum class Filter { description, category, status, registered };
    struct FilterButton {
        Ref<DesktopBevelButton> button;
        int chosen = 0;
        // The texts of the menu's entries in full; the menu and the caption show them shortened.
        QStringList entries;
    };
    std::array<FilterButton, 4> filterButtons;
    FilterButton& filter(Filter which) { return filterButtons[size_t(which)]; }
    const FilterButton& filter(Filter which) const { return filterButtons[size_t(which)]; }

private:
    struct DetailField;

    void onOpening() override;

    void CreateControls();
    void addListPage();
    void addDetailsPage();
    void connectEvents();
    void imSetControlProperties();
    void imTabBarWeb_Open();
    void imTabBarWeb_Clicked(const QString& caption);
    void CanvasBackGround_Paint(Graphics& g);
    bool imListboxWebBookings_CellBackgroundPaint(Graphics& g, int row);
    void imListboxWebBookings_DoublePressed();
    void SliderWebBookings_ValueChanged();
    void imBevelButton_MenuSelected(Filter which, DesktopMenuItem& item);
    void PushButtonFilter_Pressed();
    void PushButtonFilterClear_Pressed();
    bool TextFieldKeyEvent_KeyDown(const QString& key);

    // Fills a data filter's menu from the stored values of its column; false after a failure, which is shown.
    bool fillFilterMenu(Filter which, const QString& column);
    void addFilterEntry(Filter which, const QString& text);
    void chooseFilterEntry(Filter which, int index);
    // Loads the order of the selected row; false without a selection, or when no order was loaded.
    bool loadSelectedOrder();
    // Loads and shows the order of the selected row.
    void showSelectedOrder();
    void refillList();
    void fitSlider();
    void showPage(int page);

    std::vector<DetailField> m_details;
    // The order being shown, and the id of the one on the Details page; -1 for none.
    std::unique_ptr<InternetOrder> iOrder;
    qint64 m_shownId = -1;
    // The 1-based row that FillDetails last put into the slider.
    qint64 LastSliderIndex = 0;
    QColor ColorListBoxRowEven, ColorListBoxRowOdd, ColorListBoxRowSelected;
    // The fonts of the push buttons, of the list and the check box, and of the fields and labels, as the settings
    // stood when the window was made.
    QString CaptionTextFont, ListTextFont, FieldTextFont;
    int CaptionTextSize = 0, ListTextSize = 0, FieldTextSize = 0;
};
