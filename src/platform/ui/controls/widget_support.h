// What the implementations of the controls share. Not for use outside the platform layer.
#pragma once

#include "platform/ui/controls/control.h"

#include <QWidget>

class QLineEdit;

// A widget that its control paints. What is left unpainted is transparent.
class PaintedWidget : public QWidget {
public:
    // Calls `paint` through the control's deliver().
    static void paintWith(const DesktopControl& control, std::function<void(QPainter&)> paint);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void(QPainter&)> m_paint;
};

namespace widgets {

// Texts come from users and files, so Qt must find neither markup nor access keys in them.
QString plainTooltip(const QString& text);
QString plainCaption(const QString& text);
QString withLineFeeds(const QString& text);

// An invalid colour is the theme's; on a fixed background the default text is black or white.
void setFieldColors(QWidget& field, const QColor& background, const QColor& text);

bool canEdit(const QLineEdit& field, EditCommand command);
void edit(QLineEdit& field, EditCommand command);

template <class Field>
void showStandardMenu(Field& field, QPoint screenPoint)
{
    auto* menu = field.createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screenPoint);
}

// Keeps a top-level widget above another without making it its child, which would tie their lifetimes.
void keepAbove(QWidget& window, QWidget* beneath);
// The modal window or dialog in front, else the front window, else null.
QWidget* frontWidget();
// Puts a dialog over the front window and waits for it, showing the arrow even while the program is busy.
int runDialog(class QDialog& dialog);
// A dialog of the toolkit taller than the screen's free height, frame and all, as at a large scale, shows its content
// in a box that scrolls up and down above its buttons, so that nothing of it is cut off. Nothing for one that fits.
void fitToScreen(QDialog& dialog);

} // namespace widgets
