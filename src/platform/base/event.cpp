#include "platform/base/event.h"

// A raise walks the list while handlers change it. So a removed subscription is marked inactive and keeps its `next`.

EventBase::Subscription::~Subscription() = default;

EventBase::~EventBase()
{
    disconnectAll();
}

EventBase::Connection EventBase::add(Subscription* subscription)
{
    auto* link = &m_first;
    while (*link)
        link = &(*link)->next;
    link->reset(subscription);
    return subscription->connection = ++m_lastConnection;
}

void EventBase::disconnect(Connection connection)
{
    for (auto* link = &m_first; *link; link = &(*link)->next) {
        if (const auto subscription = *link; subscription->connection == connection) {
            subscription->active = false;
            *link = subscription->next;
            return;
        }
    }
}

void EventBase::disconnectAll()
{
    for (auto subscription = std::move(m_first); subscription; subscription = subscription->next)
        subscription->active = false;
}

std::shared_ptr<EventBase::Subscription> EventBase::first() const
{
    return m_silenced ? nullptr : m_first;
}
