// Choosing colours: the modeless panel that reports every change, and a modal picker.
#pragma once

#include "platform/base/event.h"

#include <QColor>
#include <QPointer>

#include <optional>

class QColorDialog;

class ColorPanel {
public:
    ColorPanel();
    ColorPanel(const ColorPanel&) = delete;
    ~ColorPanel();

    // Stays usable over the modal window that is in front when it is shown.
    void Show();
    void Hide();
    bool Visible() const;
    QColor Color() const { return m_color; }
    // Raises nothing.
    void SetColor(const QColor& color);

    bool ShowsAlpha = false;
    Event<void()> ColorChanged;

private:
    QPointer<QColorDialog> m_dialog;
    QColor m_color = Qt::white;
};

// Nothing if the user cancels.
std::optional<QColor> SelectColor(const QColor& initial, const QString& prompt);
