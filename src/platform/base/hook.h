// A call, or an object of an interface, that a higher floor or room installs into a lower one at start-up, in
// `installProgramWindows()`, so that the lower one calls code above it without including it. A hook that is called
// while nothing is installed throws UnsetHookException that names it, "No MainToolbar::popUpPrint is installed", where
// an empty std::function threw without a word of which one it was; the program tells the user which part is missing.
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

// What a hook called unset throws. It is a NilObjectException, so that what catches those catches it too, and it keeps
// the hook's name apart, for the message that tells which part of the program is missing.
class UnsetHookException : public NilObjectException {
public:
    explicit UnsetHookException(QString hookName);
    QString className() const override { return "UnsetHookException"; }

    QString HookName;
};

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

// Throws as a hook of that name does that is called unset.
[[noreturn]] void throwUnset(const char* name);

// A part that exists for only some of the run, as the main window of a session, which an installed hook's body needs:
// while there is none, the body fails as an unset hook would, by the part's name. It is no hook that start-up sets,
// and is not listed.
//
//     return hooks::require<"Main::WindowMain">(Main::WindowMain);
template <Name partName, typename Held>
auto& require(const Held& part)
{
    if (!part)
        throwUnset(partName.chars);
    return *part;
}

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

// The object that start-up installs for a HookedObject.
template <Name hookName, typename Interface>
class InstalledObject final : public Listed {
public:
    InstalledObject() : Listed(hookName.chars) {}
    InstalledObject(const InstalledObject&) = delete;

    bool isSet() const override { return m_object != nullptr; }
    Interface* get() const { return m_object; }
    Interface& require() const
    {
        if (!m_object)
            throwUnset();
        return *m_object;
    }
    Interface* set(Interface* object) { return std::exchange(m_object, object); }

private:
    Interface* m_object = nullptr;
};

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

// The object of an interface by which a lower floor calls one above it, which that one installs at start-up. The
// interface declares it as a constant,
//
//     static constexpr HookedObject<"LayoutEditing::current", LayoutEditing> current{};
//
// and its callers use it as a pointer: `->` while nothing is installed throws with its name, and a caller that may do
// without it asks first (`if (LayoutEditing::current)`). Like HookedCall it holds nothing itself: the object is kept in
// hooks::stored, and so listed from the start.
template <hooks::Name hookName, typename Interface>
class HookedObject {
public:
    using Installed = hooks::InstalledObject<hookName, Interface>;

    Interface* get() const { return hooks::stored<Installed>().get(); }
    explicit operator bool() const { return get() != nullptr; }
    Interface* operator->() const { return &hooks::stored<Installed>().require(); }
    Interface& operator*() const { return hooks::stored<Installed>().require(); }

    // Returns what was installed before.
    Interface* set(Interface* object) const { return hooks::stored<Installed>().set(object); }

    // Another object in the place of the installed one until the scope ends, as a test puts its own.
    class [[nodiscard]] Replaced {
    public:
        explicit Replaced(Interface* object) : m_previous(HookedObject{}.set(object)) {}
        Replaced(const Replaced&) = delete;
        ~Replaced() { HookedObject{}.set(m_previous); }

    private:
        Interface* m_previous;
    };
};
