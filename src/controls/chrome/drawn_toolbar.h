// The toolbar that the program paints itself: a strip of buttons, a filler and a search box, on the pattern of the
// colour scheme. The main window keeps it hidden behind the real toolbar, but lays its boxes out by its height.
#pragma once

#include "core/modules.h"
#include "platform/ui/window/container.h"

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
    // The button under the point; a point on a button's edge hits none.
    std::optional<Button> buttonAt(int x, int y) const;

    Event<void(int height)> imBarHeightChanged;
    Event<void(Button button)> ButtonPressed;
    Event<void(SearchElement element)> imClicked;
    // Return or Enter in the search box.
    Event<void(const QString& text)> SearchRequested;

    void onPaint(Graphics& g) override;
    bool onMouseDown(int x, int y) override;
    void onMouseUp(int x, int y) override;

private:
    QRect centred(int left, QSize size) const;
    void paintSearchBox(Graphics& g) const;

    std::optional<Button> m_held;
    imModul m_scope = imModul::address;
};
