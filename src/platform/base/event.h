// Typed events: `Event<bool(int x, int y)> MouseDown`, subscribed to with connect() and raised by calling them.
#pragma once

#include "platform/base/ref.h"

#include <functional>
#include <memory>

// The part of an event that does not depend on its signature, kept out of the template for the sake of compile time.
class EventBase {
public:
    using Connection = int;

    EventBase() = default;
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    bool isConnected() const { return m_first != nullptr; }
    void disconnect(Connection connection);
    void disconnectAll();

protected:
    ~EventBase();

    struct Subscription {
        virtual ~Subscription();
        std::shared_ptr<Subscription> next;
        Connection connection = 0;
        bool active = true;
    };

    Connection add(Subscription* subscription);
    std::shared_ptr<Subscription> first() const;

private:
    friend class Silenced;
    std::shared_ptr<Subscription> m_first;
    Connection m_lastConnection = 0;
    int m_silenced = 0;
};

// Keeps an event from being raised, for instance while a record is loaded into a control.
class Silenced {
public:
    explicit Silenced(EventBase& event) : m_event(event) { ++m_event.m_silenced; }
    Silenced(const Silenced&) = delete;
    ~Silenced() { --m_event.m_silenced; }

private:
    EventBase& m_event;
};

template <class Signature>
class Event;

// Handlers run in the order of connecting, and may connect, disconnect or destroy the event. A Boolean event stops at
// the first true; any other result is the first handler's. With no handler the result is false, 0 or empty.
template <class Result, class... Arguments>
class Event<Result(Arguments...)> : public EventBase {
public:
    template <class Function>
    Connection connect(Function function)
    {
        return add(new HandlerOf<Function>(std::move(function)));
    }

    // For a receiver (an Object) that may die before the sender: it is kept alive during a call and skipped once gone.
    // `function` is a lambda or one of its member functions.
    template <class Receiver, class Function>
    Connection connect(Receiver* receiver, Function function)
    {
        return connect([weak = weakRefTo(receiver), function](Arguments... arguments) -> Result {
            const auto alive = weak.lock();
            if (!alive)
                return Result();
            if constexpr (std::is_member_function_pointer_v<Function>)
                return static_cast<Result>((alive.get()->*function)(arguments...));
            else
                return static_cast<Result>(function(arguments...));
        });
    }

    Result operator()(Arguments... arguments) const
    {
        for (auto subscription = first(); subscription; subscription = subscription->next) {
            if (!subscription->active)
                continue;
            auto& handler = static_cast<Handler&>(*subscription);
            if constexpr (std::is_void_v<Result>) {
                handler.call(arguments...);
            } else if constexpr (std::is_same_v<Result, bool>) {
                if (handler.call(arguments...))
                    return true;
            } else {
                return handler.call(arguments...);
            }
        }
        return Result();
    }

private:
    struct Handler : Subscription {
        virtual Result call(Arguments... arguments) = 0;
    };

    template <class Function>
    struct HandlerOf final : Handler {
        explicit HandlerOf(Function function) : function(std::move(function)) {}
        Result call(Arguments... arguments) override { return static_cast<Result>(function(arguments...)); }
        Function function;
    };
};
