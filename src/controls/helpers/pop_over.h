// A short text in a bubble beside a point of a window or a row of a list. It takes no focus and stays until it is
// closed. What cannot be shown (an empty text, a row out of view, a second text while one is up) is silently left out.
#pragma once

#include "platform/base/ref.h"

#include <QRect>

class DesktopListBox;
class DesktopWindow;

class imPopOver : public Object {
public:
    explicit imPopOver(const Ref<DesktopWindow>& owner);
    ~imPopOver() override;

    // At a point of the owner.
    void Show(int x, int y, const QString& text);
    void Show(const Ref<DesktopListBox>& list, int row, int column, const QString& text);
    // Also empties imUI::imCurrentPopOver if that is this one.
    void Close();

    // Nil while nothing is shown.
    Ref<DesktopWindow> bubble() const;

private:
    Ref<DesktopWindow> visibleOwner() const;
    void showBeside(QPoint screenPoint, const QString& text);

    WeakRef<DesktopWindow> m_owner;
    WeakRef<DesktopWindow> m_bubble;
};

namespace imUI {
extern Ref<imPopOver> imCurrentPopOver;
}
