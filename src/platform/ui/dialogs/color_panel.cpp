/*
 * Lets the user choose colours in Qt's own dialog, either in a lasting panel or once in a modal
 * one. The panel creates its dialog at the first Show and reuses it; m_color holds the colour even
 * without a dialog.
 */
#include "platform/ui/dialogs/color_panel.h"

#include "platform/base/guard.h"
#include "platform/ui/controls/widget_support.h"

#include <QtWidgets>

ColorPanel::ColorPanel() = default;

ColorPanel::~ColorPanel()
{
    // The dialog is deleted later than the panel, so its signals, which hold a pointer to the
    // panel, are cut first.
    if (m_dialog && qApp) {
        m_dialog->disconnect();
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

void ColorPanel::Show()
{
    if (!m_dialog) {
        m_dialog = new QColorDialog(m_color);
        m_dialog->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        QObject::connect(m_dialog, &QColorDialog::currentColorChanged, m_dialog, [this](const QColor& color) {
            // Raises the event only when the colour differs from the stored one.
            if (std::exchange(m_color, color) != color)
                guarded([this] { ColorChanged(); });
        });
    }
    m_dialog->setOption(QColorDialog::ShowAlphaChannel, ShowsAlpha);
    // Qt decides whether a modal window blocks another when that one is shown.
    m_dialog->hide();
    widgets::keepAbove(*m_dialog, widgets::frontWidget());
    m_dialog->show();
    m_dialog->raise();
}

void ColorPanel::Hide()
{
    if (m_dialog)
        m_dialog->hide();
}

bool ColorPanel::Visible() const
{
    return m_dialog && m_dialog->isVisible();
}

void ColorPanel::SetColor(const QColor& color)
{
    m_color = color;
    if (m_dialog) {
        // Keeps the dialog's signal from raising ColorChanged for a colour set by the program.
        const QSignalBlocker blocker(m_dialog);
        m_dialog->setCurrentColor(color);
    }
}

std::optional<QColor> SelectColor(const QColor& initial, const QString& prompt)
{
    QColorDialog dialog(initial);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(prompt);
    widgets::fitToScreen(dialog);
    if (widgets::runDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}
