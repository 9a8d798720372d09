/*
 * Shows one page of child controls at a time, with or without tabs, and draws the frames around
 * tab pages and groups. A page is no object: it is a number that children carry as their
 * PanelIndex, so removing a page renumbers the children behind it. Changes of selection run
 * through select(), which updates the tabs, then the children, then raises the event. The tab
 * panel keeps its captions and its bar in step with the page count in showPages().
 */
#include "platform/ui/controls/panels.h"

#include "platform/base/text.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/system_colors.h"

#include <QtWidgets>

namespace {

// The softly filled frame of group boxes and tab panels.
void drawPane(QPainter& painter, const QRect& area)
{
    constexpr double kRadius = 3;
    constexpr int kFillAlpha = 8;
    constexpr int kFrameAlpha = 50;
    QColor tint = SystemColors::TextColor();
    tint.setAlpha(kFillAlpha);
    painter.setBrush(tint);
    tint.setAlpha(kFrameAlpha);
    painter.setPen(tint);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel of inset puts the one-pixel frame on pixel centres, where antialiasing leaves
    // it sharp.
    painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

} // namespace

DesktopPagePanel::DesktopPagePanel(int panelCount) : DesktopPagePanel(new QWidget, panelCount) {}

DesktopPagePanel::DesktopPagePanel(QWidget* widget, int panelCount)
    : DesktopControl(widget, {}), m_count(panelCount), m_selected(panelCount > 0 ? 0 : -1)
{
    releaseOnClose(PanelChanged);
}

void DesktopPagePanel::AddPanel()
{
    // The first page is selected without PanelChanged; later ones leave the selection alone.
    if (++m_count == 1) {
        m_selected = 0;
        updateChildVisibility();
    }
    showPages();
}

void DesktopPagePanel::RemovePanelAt(int index)
{
    checkIndex(index, m_count);
    // The loops run over references of their own, so closing a control cannot upset them, and a
    // closed one can still be asked for its PanelIndex.
    std::vector<Ref<DesktopControl>> contents;
    for (DesktopControl* child : children())
        contents.push_back(refTo(child));
    for (const auto& child : contents)
        if (child->PanelIndex() == index)
            child->Close();

    const int previous = m_selected;
    --m_count;
    // With page 2 of 0 to 3 selected, removing page 1 gives 1. Removing the selected last page
    // selects the one before it, and removing the sole page gives -1.
    m_selected = std::min(m_selected > index ? m_selected - 1 : m_selected, m_count - 1);
    for (const auto& child : contents)
        if (child->PanelIndex() > index)
            child->SetPanelIndex(child->PanelIndex() - 1);
    // Comes before the tabs are shown again: showPages() cuts surplus captions off the end, which
    // would drop the last caption in place of the removed one.
    panelRemoved(index);
    // PanelChanged is raised also when the same page stays selected under a lower number.
    if (previous >= index)
        select(m_selected);
    else
        showPages();
}

void DesktopPagePanel::SetSelectedPanelIndex(int index)
{
    if (index != m_selected && index >= -1 && index < m_count)
        select(index);
}

void DesktopPagePanel::select(int index)
{
    m_selected = index;
    showPages();
    updateChildVisibility();
    if (!isClosed())
        onPanelChanged();
}

bool DesktopPagePanel::showsChild(const DesktopControl& child) const
{
    // A child with a negative PanelIndex is shown on every page.
    return child.PanelIndex() < 0 || child.PanelIndex() == m_selected;
}

DesktopTabPanel::DesktopTabPanel() : DesktopPagePanel(new PaintedWidget, 0), m_bar(new QTabBar(widget()))
{
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setFocusPolicy(Qt::NoFocus);
    PaintedWidget::paintWith(*this, [this](QPainter& painter) { paint(painter); });
    // A tab the user picks goes the same way as a selection from code; showPages() then sets the
    // bar with its signals blocked, so nothing comes back here.
    onSignal(m_bar, &QTabBar::currentChanged, [this] { SetSelectedPanelIndex(m_bar->currentIndex()); });
}

void DesktopTabPanel::AddPanel(const QString& caption)
{
    AddPanel();
    SetCaptionAt(PanelCount() - 1, caption);
}

QString DesktopTabPanel::CaptionAt(int index) const
{
    return at(m_captions, index);
}

void DesktopTabPanel::SetCaptionAt(int index, const QString& caption)
{
    at(m_captions, index) = caption;
    showPages();
}

void DesktopTabPanel::SetTabDefinition(const QString& captions)
{
    const QStringList lines = text::lines(captions);
    // Pages go from the end, along with their controls; the remaining ones keep theirs. Going from
    // three tabs to two lines closes the third page's controls, and raises PanelChanged if that
    // page was selected.
    while (PanelCount() > lines.size())
        RemovePanelAt(PanelCount() - 1);
    while (PanelCount() < lines.size())
        AddPanel();
    // Waits until the page count matches, as showPages() fits the captions to the count on each
    // step above.
    m_captions = lines;
    showPages();
}

void DesktopTabPanel::showPages()
{
    // Adding and removing tabs moves the bar's current index, which would otherwise be taken for
    // the user's choice.
    const QSignalBlocker blocker(m_bar);
    m_captions.resize(PanelCount());
    while (m_bar->count() > PanelCount())
        m_bar->removeTab(0);
    while (m_bar->count() < PanelCount())
        m_bar->addTab({});
    for (int index = 0; index < PanelCount(); ++index)
        m_bar->setTabText(index, widgets::plainCaption(m_captions[index]));
    m_bar->setCurrentIndex(SelectedPanelIndex());
    sizeChanged();
}

void DesktopTabPanel::sizeChanged()
{
    // The bar is as large as its tabs need but stays within the panel, so new captions or another
    // font call for this too.
    m_bar->resize(m_bar->sizeHint().boundedTo({std::max(Width(), 0), std::max(Height(), 0)}));
    Refresh();
}

void DesktopTabPanel::showUsable(bool usable)
{
    m_bar->setEnabled(usable);
}

void DesktopTabPanel::showFont(const QFont& font)
{
    m_bar->setFont(font);
    sizeChanged();
}

bool DesktopTabPanel::usesPressOn(const QWidget* part) const
{
    return part != widget();
}

void DesktopTabPanel::paint(QPainter& painter)
{
    // The pane starts two pixels above the bar's lower edge, so that the tabs overlap it: under a
    // bar 24 high it begins at 22.
    drawPane(painter, widget()->rect().adjusted(0, std::max(m_bar->height() - 2, 0), 0, 0));
}

DesktopGroupBox::DesktopGroupBox() : DesktopControl(new PaintedWidget, {})
{
    PaintedWidget::paintWith(*this, [this](QPainter& painter) { paint(painter); });
}

void DesktopGroupBox::SetCaption(const QString& caption)
{
    if (std::exchange(m_caption, caption) == caption)
        return;
    accessibleTextChanged();
    Refresh();
}

void DesktopGroupBox::paint(QPainter& painter)
{
    constexpr int kCaptionIndent = 8;
    // Set before measuring, as the caption's height comes from this font. At a font height of 15
    // the pane starts at 16; without a caption it fills the whole box.
    painter.setFont(font());
    const int captionHeight = m_caption.isEmpty() ? 0 : painter.fontMetrics().height() + 1;
    drawPane(painter, widget()->rect().adjusted(0, captionHeight, 0, 0));

    const QRect line(kCaptionIndent, 0, Width() - 2 * kCaptionIndent, captionHeight);
    // Follows drawPane(), which leaves its own faint pen in the painter.
    painter.setPen(isUsable() ? SystemColors::TextColor() : SystemColors::DisabledTextColor());
    painter.drawText(line, Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_caption, Qt::ElideRight, line.width()));
}
