// The toolbar that the program paints itself: a strip of buttons, a filler and a search box, on the pattern of the
// colour scheme. The main window keeps it hidden behind the real toolbar, but lays its boxes out by its height.
#pragma once

#include "core/modules.h"
#include "platform/ui/window/container.h"

#include <array>
#include <optional>

class DesktopTextField;

class imDrawnToolbar : public DesktopContainer {
public:
    enum class Button { previous, next, registration, action, print, details, list, view1, view2, view3 };
    enum class SearchElement { SearchIcon, SearchMenu, ClearButton };

    imDrawnToolbar();

    int BarHeight() const { return Height(); }
    // A new height raises imBarHeightChanged, also while the bar is hidden.
    void SetBarHeight(int height);
    // Nil for the plain look.
    Ref<Picture> Pattern;

    imModul imSearchScope() const { return m_scope; }
    void SetimSearchScope(imModul module);
    Ref<DesktopTextField> TextField1;

    QRect bounds(Button button) const;
    QRect bounds(SearchElement element) const;
    // The button strictly inside whose edges the point lies.
    std::optional<Button> buttonAt(int x, int y) const;
    // What the pointer's tip says of a button; the tools read it as the button's name, as it shows a picture alone.
    static QString tip(Button button);
    // Raised, or drawn pushed in.
    bool ButtonIsUp(Button button) const { return m_up[size_t(button)]; }
    // Every button raised; it shows at the next painting.
    void raiseButtons();
    // A button was pressed, or released on, since the pointer last came over the bar.
    bool imMouseClicked() const { return m_mouseClicked; }

    Event<void(int height)> imBarHeightChanged;
    // Released on that button, whichever button the press was on.
    Event<void(Button button)> ButtonPressed;
    Event<void(SearchElement element)> imClicked;
    // Return or Enter released in the search box.
    Event<void(const QString& text)> SearchRequested;
    // A press on the bar between the buttons and the search box, in the bar's coordinates.
    Event<void(int x, int y)> imFillMouseDown;

    // A tool bar of its buttons, named by their help tags, and of the search box's menu and clear buttons; the tools'
    // action presses one as a release on it does. Details and list are toggle buttons, checked while pushed in; the
    // tools hear each button that goes in or comes up, and each that the bar's enabling changes.
    AccessibleRole accessibleRole() const override { return AccessibleRole::ToolBar; }
    std::vector<AccessiblePart> accessibleParts() const override;
    void pressAccessiblePart(int index) override;

    void onPaint(Graphics& g) override;
    bool onMouseDown(int x, int y) override;
    void onMouseUp(int x, int y) override;
    void onMouseEnter() override;
    void onMouseMove(int x, int y) override;

private:
    QRect centred(int left, QSize size) const;
    void setUp(Button button, bool up);
    void nameSearchField();
    void paintSearchBox(Graphics& g) const;
    void paintDisabled(Graphics& g) const;
    void showUsable(bool usable) override;
    bool inSearchBox(int x) const;

    // The bar starts with the list view chosen.
    std::array<bool, 10> m_up{true, true, true, true, true, true, false, true, true, true};
    bool m_mouseClicked = false;
    bool m_overSearchBox = false;
    QString m_pressedKey;
    imModul m_scope = imModul::address;
};
