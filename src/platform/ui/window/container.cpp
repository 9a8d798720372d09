/*
 * Moves a container from its former owner's list of controls to that of a new host, and opens it
 * there if the host has opened.
 */
#include "platform/ui/window/container.h"

#include <QWidget>

DesktopContainer::DesktopContainer(int width, int height)
{
    SetBounds({0, 0, width, height});
}

void DesktopContainer::EmbedWithin(const Ref<DesktopControl>& host, int left, int top, int width, int height)
{
    // The former owner's list may hold the last reference, and release() erases it before the new
    // list has one.
    const auto self = refTo(this);
    const auto isHost = host.as<ControlHost>();
    const Ref<ControlHost> owner = isHost ? isHost : host->Owner();
    if (owner->isClosed() || isClosed())
        throw InvalidArgumentException("A container cannot be embedded once it or its host is closed.");

    SetParent(host);
    // With the same owner again, the entry moves to the end of the list instead of standing there
    // twice.
    if (ControlHost* previous = std::exchange(m_owner, owner.get()))
        previous->release(*this);
    owner->m_controls.push_back(self);
    setFrame({left, top, width < 0 ? Width() : width, height < 0 ? Height() : height});
    owner->openIfDue(*this);
}

void DesktopContainer::EmbedWithinPanel(const Ref<DesktopControl>& panel, int page, int left, int top, int width,
                                        int height)
{
    SetPanelIndex(page);
    EmbedWithin(panel, left, top, width, height);
}

bool DesktopContainer::AllowFocus() const
{
    return widget()->focusPolicy() != Qt::NoFocus;
}

void DesktopContainer::SetAllowFocus(bool allow)
{
    widget()->setFocusPolicy(allow ? Qt::StrongFocus : Qt::NoFocus);
}
