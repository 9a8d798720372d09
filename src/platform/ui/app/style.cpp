// The one style of the program: Fusion, in the desktop's colours if they are light, fitted to controls that are 20 to
// 22 pixels high.
#include "platform/ui/app/toolkit.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/graphics/system_colors.h"

#include <QtWidgets>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Set on a menu from its showing until the first key or mouse move in it.
constexpr const char* kJustOpened = "kalvoraMenuJustOpened";

QColor blend(const QColor& color, const QColor& background, float share)
{
    const auto mix = [share](float front, float back) { return front * share + back * (1 - share); };
    return QColor::fromRgbF(mix(color.redF(), background.redF()), mix(color.greenF(), background.greenF()),
                            mix(color.blueF(), background.blueF()));
}

// Users design their screens, lists and tab bars in fixed light colours, on which a dark theme's text would vanish.
QPalette lightPalette(const QPalette& desktop)
{
    const QColor window(0xEFEFEF);
    QPalette palette(window, window);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(role, desktop.color(QPalette::Active, role));
    return palette;
}

bool hidesFocusRing(const QWidget* widget)
{
    const DesktopControl* control = DesktopControl::fromWidget(widget);
    return control && !control->AllowFocusRing();
}

// Fusion keeps the pieces it draws in the pixmap cache under the palette's key, and every QWidget::setPalette gives the
// widget a palette of a new key, also for colours it had before: fields that go back and forth between the colours of
// browsing and of editing would fill the cache with pieces that are never asked for again, and it keeps their names.
// Each set of colours is drawn with one palette, kept here, whose key stays the same.
class SharedPalettes {
public:
    // The caller's colour group stays its own: the key and the comparison leave it out, and a disabled menu entry or
    // field is drawn in the colours of its group.
    QPalette of(const QPalette& palette)
    {
        QPalette shared = kept(palette);
        shared.setCurrentColorGroup(palette.currentColorGroup());
        return shared;
    }

private:
    QPalette kept(const QPalette& palette)
    {
        if (const auto known = m_byKey.find(palette.cacheKey()); known != m_byKey.end())
            return known->second;
        // A palette is made for each change of a field's colours: only the latest keys are remembered.
        if (m_byKey.size() >= kKeysKept)
            m_byKey.clear();
        auto same = std::ranges::find(m_palettes, palette);
        if (same == m_palettes.end()) {
            if (m_palettes.size() >= kPalettesKept)
                m_palettes.erase(m_palettes.begin());
            same = m_palettes.insert(m_palettes.end(), palette);
        }
        return m_byKey[palette.cacheKey()] = *same;
    }

    static constexpr size_t kKeysKept = 4096;
    static constexpr size_t kPalettesKept = 64;
    std::vector<QPalette> m_palettes;
    std::unordered_map<qint64, QPalette> m_byKey;
};

// The caller's option, drawn with the shared palette of its colours and given its own back afterwards. An option is
// made by its caller for the one call, never as a constant.
class DrawnWithSharedPalette {
public:
    DrawnWithSharedPalette(const QStyleOption* option, SharedPalettes& palettes)
        : m_option(const_cast<QStyleOption*>(option))
    {
        if (m_option)
            m_own = std::exchange(m_option->palette, palettes.of(m_option->palette));
    }
    ~DrawnWithSharedPalette()
    {
        if (m_option)
            m_option->palette = m_own;
    }
    DrawnWithSharedPalette(const DrawnWithSharedPalette&) = delete;
    DrawnWithSharedPalette& operator=(const DrawnWithSharedPalette&) = delete;

private:
    QStyleOption* m_option;
    QPalette m_own;
};

class Style : public QProxyStyle {
public:
    Style() : QProxyStyle("Fusion") {}

    using QProxyStyle::polish;

    void polish(QPalette& palette) override
    {
        constexpr float kDisabledContrast = 0.58F;
        QProxyStyle::polish(palette);
        if (SystemColors::isDark(palette.color(QPalette::Active, QPalette::Window)))
            palette = lightPalette(palette);
        // Disabled controls show the data of a record that is not being edited, so they must stay easy to read.
        const QColor background = palette.color(QPalette::Active, QPalette::Window);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            const QColor color = palette.color(QPalette::Active, role);
            palette.setColor(QPalette::Disabled, role, blend(color, background, kDisabledContrast));
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override
    {
        switch (hint) {
        case SH_MenuBar_AltKeyNavigation: // Alt is a modifier of clicks and must leave the focus where it is.
        case SH_ComboBox_Popup:
        case SH_ComboBox_AllowWheelScrolling:
        case SH_DialogButtonBox_ButtonsHaveIcons:
        case SH_EtchDisabledText: return false;
        case SH_Menu_Scrollable: return true;
        // A menu opened by its key highlights its first entry also where that cannot be chosen, so that Return does
        // nothing there: otherwise the entry below a disabled one was highlighted, in layout mode "Cancel Layout". The
        // keys and the mouse then move over the entries that can be chosen only.
        case SH_Menu_AllowActiveAndDisabled: return widget && widget->property(kJustOpened).toBool();
        default: return QProxyStyle::styleHint(hint, option, widget, result);
        }
    }

    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        if (qobject_cast<QMenu*>(widget))
            widget->installEventFilter(this);
    }

    void unpolish(QWidget* widget) override
    {
        if (qobject_cast<QMenu*>(widget)) {
            widget->removeEventFilter(this);
            widget->setProperty(kJustOpened, {});
        }
        QProxyStyle::unpolish(widget);
    }

    // A menu is shown before its first entry is highlighted; the first key or mouse move in it comes after, and is
    // seen here before the menu moves its highlight.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show: watched->setProperty(kJustOpened, true); break;
        case QEvent::Hide:
        case QEvent::KeyPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel: watched->setProperty(kJustOpened, false); break;
        default: break;
        }
        return QProxyStyle::eventFilter(watched, event);
    }

    // Fusion draws the line of a separator two rows high in its top row, right against the item above, so that the
    // highlight of that item swallows it. One row more puts the line in the middle, with the menu's ground on both
    // sides.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type == CT_MenuItem && item && item->menuItemType == QStyleOptionMenuItem::Separator &&
            item->text.isEmpty())
            size.rheight() += 1;
        return size;
    }

    // Fusion draws no highlight on an entry that cannot be chosen, so that the keys would move through the menu out of
    // sight there: a pale one shows where they are.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        constexpr int kPaleHighlight = 70;
        const DrawnWithSharedPalette shared(option, m_palettes);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && item && (item->state & State_Selected) && !(item->state & State_Enabled) &&
            item->menuItemType != QStyleOptionMenuItem::Separator) {
            QColor pale = item->palette.color(QPalette::Active, QPalette::Highlight);
            pale.setAlpha(kPaleHighlight);
            painter->fillRect(item->rect, pale);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton && (option->state & State_HasFocus) && !hidesFocusRing(widget))
            drawButtonFocus(*option, *painter);
    }

    // Fusion outlines a button that has the keys as it outlines the default button, so that Tab onto the default
    // button, or from it to the window's next control, changed nothing: the keys' button takes an outline twice as
    // wide.
    static void drawButtonFocus(const QStyleOption& option, QPainter& painter)
    {
        constexpr double kWidth = 2;
        constexpr double kRadius = 2;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), kWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(option.rect).adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2), kRadius,
                                kRadius);
        painter.restore();
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const DrawnWithSharedPalette shared(option, m_palettes);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const DrawnWithSharedPalette shared(option, m_palettes);
        if (element == PE_FrameFocusRect && hidesFocusRing(widget))
            return;
        if (element == PE_FrameLineEdit && (option->state & State_HasFocus) && hidesFocusRing(widget)) {
            QStyleOption unfocused = *option;
            unfocused.state &= ~State_HasFocus;
            return QProxyStyle::drawPrimitive(element, &unfocused, painter, widget);
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    mutable SharedPalettes m_palettes;
};

} // namespace

QStyle* toolkit::makeStyle()
{
    return new Style;
}
