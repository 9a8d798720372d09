/*
 * Shows a text in a small overlay window that draws its own outline and arrow. Both Show methods
 * turn their target into a screen point and hand it to showBeside, which creates the Bubble; the
 * Bubble measures the text and places itself. The pop-over keeps only weak references to its owner
 * and its bubble, and each use goes through visibleOwner() or bubble(), which treat a closed
 * window as none.
 */
#include "controls/helpers/pop_over.h"

#include "core/util/desktop_helpers.h"
#include "platform/base/text.h"
#include "platform/ui/graphics/fonts.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/ui.h"

#include <QFontMetrics>

Ref<imPopOver> imUI::imCurrentPopOver;

namespace {

constexpr int kMinTextWidth = 40, kMaxTextWidth = 560, kMinTextHeight = 20;
constexpr int kMargin = 12, kArrowSize = 8, kCornerRadius = 6;
constexpr int kInsetFromListEdge = 10;

QSize textSize(const QString& text)
{
    constexpr int kSlack = 2;
    const QFontMetrics metrics(Fonts::make("System", 0));
    // The width is settled first, because the height depends on where the lines wrap: a text 700
    // pixels wide is cut to 560 and measured again as wrapped.
    const int width = std::clamp(metrics.size(0, text).width() + kSlack, kMinTextWidth, kMaxTextWidth);
    const int height = metrics.boundingRect(0, 0, width, 0, Qt::TextWordWrap, text).height() + kSlack;
    return {width, std::max(height, kMinTextHeight)};
}

// To the right of its anchor, or to the left where the screen ends, with an arrow that points at it.
class Bubble : public DesktopWindow {
public:
    Bubble(QPoint anchor, const QString& text) : DesktopWindow({.type = Types::Overlay, .minimumSize = {1, 1}})
    {
        const QSize content = textSize(text);
        // A text of 100 × 20 needs 100 + 24 + 8 = 132 by 20 + 24 = 44 pixels; the arrow takes room
        // on one side only.
        const QSize size = content + QSize(2 * kMargin + kArrowSize, 2 * kMargin);
        const QRect screen =
            DesktopDisplay::DisplayAt(std::max(0, im::imScreenFromXY(anchor.x(), anchor.y()))).Available;
        const bool fitsRight = anchor.x() + size.width() <= screen.right();
        // Centred on the anchor, then kept on the screen. The outer max wins, so a bubble taller
        // than the screen still shows its top.
        const int top =
            std::max(screen.top(), std::min(anchor.y() - size.height() / 2, screen.bottom() - size.height()));
        SetBounds({QPoint(fitsRight ? anchor.x() : anchor.x() - size.width(), top), size});

        // The anchor in the bubble's own coordinates: x is 0 when the bubble stands on the right,
        // else its full width. If the screen edge moved the bubble, y still follows the anchor.
        m_tip = anchor - Bounds().topLeft();
        m_body = QRect(fitsRight ? kArrowSize : 0, 0, size.width() - kArrowSize, size.height());
        add<DesktopLabel>({"PopOverText", {m_body.topLeft() + QPoint(kMargin, kMargin), content}, Lock::LT, text})
            ->SetMultiline(true);
    }

    void onPaint(Graphics& g) override
    {
        // The arrow's base lies inside the body, so the two shapes overlap and unite into one
        // outline with no line between them.
        const int base = m_tip.x() == 0 ? kArrowSize + 1 : m_body.right() - 1;
        QPainterPath outline, arrow(m_tip);
        outline.addRoundedRect(QRectF(m_body).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
        arrow.lineTo(base, m_tip.y() - kArrowSize);
        arrow.lineTo(base, m_tip.y() + kArrowSize);
        outline += arrow;
        g.SetDrawingColor(SystemColors::FieldColor());
        g.FillPath(outline);
        g.SetDrawingColor(SystemColors::FrameColor());
        g.DrawPath(outline);
    }

private:
    QPoint m_tip;
    QRect m_body;
};

} // namespace

imPopOver::imPopOver(const Ref<DesktopWindow>& owner) : m_owner(owner) {}

imPopOver::~imPopOver()
{
    if (const auto shown = bubble())
        shown->Close();
}

Ref<DesktopWindow> imPopOver::bubble() const
{
    const auto window = m_bubble.lock();
    return window && !window->isClosed() ? window : nullptr;
}

Ref<DesktopWindow> imPopOver::visibleOwner() const
{
    const auto owner = m_owner.lock();
    return owner && !owner->isClosed() && owner->Visible() ? owner : nullptr;
}

void imPopOver::Show(int x, int y, const QString& text)
{
    const auto owner = visibleOwner();
    if (owner && QRect(0, 0, owner->Width(), owner->Height()).contains(x, y))
        showBeside(owner->originOnScreen() + QPoint(x, y), text);
}

void imPopOver::Show(const Ref<DesktopListBox>& list, int row, int column, const QString& text)
{
    const auto owner = visibleOwner();
    if (!owner || !list || list->Window() != owner || !list->isShown())
        return;
    if (row < 0 || row >= list->RowCount() || column < 0 || column >= list->ColumnCount())
        return;
    const QRect cell = list->cellBounds(row, column);
    // The cell is cut to what shows between the header and the lower edge. With a list height of
    // 200, a row from 190 to 209 ends at 199, and the arrow points at 194. A row wholly out of
    // view leaves top below bottom.
    const int top = std::max(cell.top(), list->HeaderHeight()), bottom = std::min(cell.bottom(), list->Height() - 1);
    if (top <= bottom)
        showBeside(list->originOnScreen() + QPoint(list->Width() - kInsetFromListEdge, (top + bottom) / 2), text);
}

void imPopOver::showBeside(QPoint screenPoint, const QString& text)
{
    // A bubble that is up stays as it is; Close() must come before another text can show.
    if (text.isEmpty() || bubble())
        return;
    const auto window = makeWindow<Bubble>(screenPoint, text::replaceLineEndings(text, "\n"));
    m_bubble = window;
    // The owner is dereferenced unchecked, so callers must have passed visibleOwner() first. The
    // bubble closes along with its owner.
    m_owner->Closing.connect(window.get(), &DesktopWindow::Close);
    window->Show(m_owner.lock());
}

void imPopOver::Close()
{
    if (const auto shown = bubble())
        shown->Close();
    // This must stay last: the global may hold the last reference, and resetting it then destroys
    // this object.
    if (imUI::imCurrentPopOver.get() == this)
        imUI::imCurrentPopOver.reset();
}
