/*
 * Gives each Object its lifetime as it is constructed: the slot of the innermost makeRef running
 * on this thread if the object lies inside it, otherwise a token of its own.
 */
#include "platform/base/ref.h"

namespace {

thread_local detail::Construction* g_construction = nullptr;

bool isBeingConstructed(const Object* object)
{
    if (!g_construction)
        return false;
    const auto start = reinterpret_cast<std::uintptr_t>(g_construction->slot.get());
    // An address below the start wraps round to a huge unsigned number, so one comparison checks
    // both ends.
    return reinterpret_cast<std::uintptr_t>(object) - start < g_construction->size;
}

} // namespace

detail::Construction::Construction(std::shared_ptr<const void> slot, std::size_t size)
    : slot(std::move(slot)), size(size), outer(std::exchange(g_construction, this))
{}

detail::Construction::~Construction()
{
    g_construction = outer;
}

Object::Object()
{
    if (isBeingConstructed(this)) {
        m_lifetime = g_construction->slot;
    } else {
        m_unsharedLifetime = std::make_shared<char>();
        m_lifetime = m_unsharedLifetime;
    }
}

Object::~Object() = default;
