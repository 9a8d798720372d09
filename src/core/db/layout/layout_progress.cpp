#include "core/db/layout/layout_progress.h"

#include "core/texts/texts.h"
#include "core/util/progress_bar.h"
#include "platform/ui/app/application.h"

namespace imDB {
namespace {

// Painting takes far longer than writing a field.
constexpr int kRepaintIntervalMs = 40;

// A window that stands above all others where the progress stands, as the splash of a login that writes a new
// database's layout does in the middle of the screen: the progress is shown above it, which would otherwise cover its
// middle.
Ref<DesktopWindow> overlayOver(const DesktopWindow& progress)
{
    for (const auto& window : DesktopWindow::all()) {
        if (window->Type() == DesktopWindow::Types::Overlay && window->Visible() &&
            window->Bounds().intersects(progress.Bounds()))
            return window;
    }
    return {};
}

} // namespace

LayoutProgress::LayoutProgress(const QString& message, int total) : m_total(total)
{
    // A session without windows has nobody to watch it.
    if (total == 0 || DesktopApplication::WindowCount() == 0)
        return;
    m_window = implicitInstance<WindowProgressBar>();
    m_window->ProgressBar1->SetMaximumValue(total);
    m_window->LabelMessage->SetText(message);
    m_window->Show(overlayOver(*m_window));
    m_window->Refresh(true);
}

LayoutProgress::~LayoutProgress()
{
    if (m_window)
        m_window->Close();
}

void LayoutProgress::advance()
{
    if (!m_window)
        return;
    m_window->ProgressBar1->SetValue(m_begun++);
    m_window->LabelCounter->SetText(QString("%1 %2 %3").arg(m_begun).arg(arbStrings::of_()).arg(m_total));
    if (m_sinceRepaint.isValid() && !m_sinceRepaint.hasExpired(kRepaintIntervalMs))
        return;
    m_window->Refresh(true);
    m_sinceRepaint.start();
}

} // namespace imDB
