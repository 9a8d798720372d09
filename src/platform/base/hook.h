// A call that a higher floor or room installs into a lower one at start-up, as `installProgramWindows()` does, so that
// the lower one calls code above it without including it. A hook that is called while nothing is installed throws
// NilObjectException that names it, "No MainToolbar::popUpPrint is installed", where an empty std::function threw
// without a word of which one it was.
//
//     Hook<"MainToolbar::popUpPrint", void(QPoint where, imModul module)> popUpPrint;
//
// The name goes with the type, so that a hook keeps it when a callable is assigned or a struct of hooks is built with
// designated initializers. Every hook that exists is listed (hooks::all), which lets a test see that start-up leaves
// none unset; one that start-up sets is kept in hooks::stored, which lists it from the start.
#pragma once

#include "platform/base/exception.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace hooks {

// A string literal as a template argument.
template <std::size_t N>
struct Name {
    constexpr Name(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N];
};

// What the list of hooks knows of one.
class Listed {
public:
    const char* name() const { return m_name; }
    virtual bool isSet() const = 0;

protected:
    explicit Listed(const char* name);
    Listed(const Listed& other) : Listed(other.m_name) {}
    Listed& operator=(const Listed&) { return *this; }
    ~Listed();
    [[noreturn]] void throwUnset() const;

private:
    const char* m_name;
};

// The hooks that exist now, in the order of their making.
const std::vector<const Listed*>& all();

template <typename Stored>
Stored& stored();
template <typename Stored>
inline Stored* const madeWithTheStatics = &stored<Stored>();

// The program's one Stored, a hook or a struct of hooks, found by its type: made on first use, so that a start-up that
// runs while the program's statics are made finds it, and with those statics at the latest, so that the list of hooks
// holds it whether start-up has set it or not.
template <typename Stored>
Stored& stored()
{
    static Stored value;
    static_cast<void>(madeWithTheStatics<Stored>);
    return value;
}

} // namespace hooks

template <hooks::Name hookName, typename Signature>
class Hook;

template <hooks::Name hookName, typename Result, typename... Arguments>
class Hook<hookName, Result(Arguments...)> final : public hooks::Listed {
public:
    using Function = std::function<Result(Arguments...)>;

    Hook() : Listed(hookName.chars) {}
    template <typename Callable>
        requires(!std::same_as<std::remove_cvref_t<Callable>, Hook> && std::constructible_from<Function, Callable>)
    Hook(Callable&& call) : Listed(hookName.chars), m_call(std::forward<Callable>(call))
    {}
    Hook(const Hook&) = default;
    Hook& operator=(const Hook&) = default;
    template <typename Callable>
        requires(!std::same_as<std::remove_cvref_t<Callable>, Hook> && std::constructible_from<Function, Callable>)
    Hook& operator=(Callable&& call)
    {
        m_call = std::forward<Callable>(call);
        return *this;
    }

    Result operator()(Arguments... arguments) const
    {
        if (!m_call)
            throwUnset();
        return m_call(std::forward<Arguments>(arguments)...);
    }
    // Throws as a call would, for what must fail before it gets as far as the call.
    void require() const
    {
        if (!m_call)
            throwUnset();
    }
    bool isSet() const override { return bool(m_call); }
    explicit operator bool() const { return isSet(); }

private:
    Function m_call;
};

// A static call of a class whose body a room above gives at start-up. The class declares it as a constant,
//
//     static constexpr HookedCall<"imMenuToolbarActions::imEditSave", void()> imEditSave{};
//
// and its callers call it, or hand it on as a function pointer, as they would a static function of the class. It holds
// nothing itself: its hook is kept in hooks::stored, so that start-up may set it (set()) while the program's statics
// are made, and called unset it throws with its name.
template <hooks::Name hookName, typename Signature>
class HookedCall;

template <hooks::Name hookName, typename Result, typename... Arguments>
class HookedCall<hookName, Result(Arguments...)> {
public:
    using Installed = Hook<hookName, Result(Arguments...)>;
    using Pointer = Result (*)(Arguments...);

    Result operator()(Arguments... arguments) const { return call(std::forward<Arguments>(arguments)...); }
    constexpr operator Pointer() const { return &call; }

    template <typename Callable>
    void set(Callable&& body) const
    {
        hooks::stored<Installed>() = std::forward<Callable>(body);
    }

private:
    static Result call(Arguments... arguments)
    {
        return hooks::stored<Installed>()(std::forward<Arguments>(arguments)...);
    }
};
