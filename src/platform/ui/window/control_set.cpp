/*
 * Numbers the members of a set by slots with weak references, so the set keeps no member alive and
 * a closed one frees its index.
 */
#include "platform/ui/window/control_set.h"

ControlSetBase::ControlSetBase(ControlHost& host, ControlDesign design) : m_host(host), m_design(std::move(design))
{
    m_design.visible = false;
}

int ControlSetBase::count() const
{
    int open = 0;
    for (int index = 0; index < slotCount(); ++index)
        open += bool(member(index));
    return open;
}

void ControlSetBase::enrol(const Ref<DesktopControl>& control, const std::function<void()>& setUp)
{
    // Only the first member, the template, gets slot 0. Later ones search from 1: with 1 and 3
    // open and 2 closed, the next gets 2.
    int index = std::min(1, slotCount());
    while (member(index))
        ++index;
    m_members.resize(std::max(slotCount(), index + 1));
    m_members[index] = control;
    m_host.adopt(control, m_design, index);
    setUp();
    m_host.openIfDue(*control);
}

Ref<DesktopControl> ControlSetBase::member(int index) const
{
    if (index < 0 || index >= slotCount())
        return {};
    const auto control = m_members[index].lock();
    return control && !control->isClosed() ? control : nullptr;
}
