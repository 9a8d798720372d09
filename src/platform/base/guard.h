// Scope guards, and the guard through which every call from Qt enters the program.
#pragma once

#include "platform/base/exception.h"

#include <functional>
#include <type_traits>
#include <utility>

// Runs a function when the scope ends, however it ends.
template <class Function>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Function function) : m_function(std::move(function)) {}
    ScopeExit(const ScopeExit&) = delete;
    ~ScopeExit() { m_function(); }

private:
    Function m_function;
};

// Gives a variable, usually a busy flag, a value until the scope ends.
template <class T>
class [[nodiscard]] ScopedValue {
public:
    ScopedValue(T& variable, std::type_identity_t<T> value)
        : m_variable(variable), m_previous(std::exchange(variable, std::move(value)))
    {}
    ScopedValue(const ScopedValue&) = delete;
    ~ScopedValue() { m_variable = std::move(m_previous); }

private:
    T& m_variable;
    T m_previous;
};

// The handler is called on the main thread. Without one, exceptions are printed. Returns the previous handler.
using UnhandledExceptionHandler = std::function<void(const RuntimeException&)>;
UnhandledExceptionHandler setUnhandledExceptionHandler(UnhandledExceptionHandler handler);

// To be called in a catch block. Other kinds of exception arrive as a RuntimeException.
void reportCurrentException() noexcept;

// Runs `function`. An exception never unwinds through Qt: it is reported, and the result is false, 0 or empty.
template <class Function>
auto guarded(Function&& function) noexcept -> decltype(function())
{
    try {
        return function();
    } catch (...) {
        reportCurrentException();
        return decltype(function())();
    }
}
