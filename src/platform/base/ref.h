// Shared ownership. Ref<T> is a shared pointer whose -> throws NilObjectException; WeakRef<T> is the back reference.
#pragma once

#include "platform/base/exception.h"

#include <memory>
#include <type_traits>

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(std::shared_ptr<T> pointer) : m_pointer(std::move(pointer)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : m_pointer(other.shared())
    {}

    T* operator->() const
    {
        if (!m_pointer)
            throwNilObject();
        return m_pointer.get();
    }
    T& operator*() const { return *operator->(); }
    T* get() const { return m_pointer.get(); }
    const std::shared_ptr<T>& shared() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    void reset() { m_pointer.reset(); }

    // Nil if the object is no U.
    template <class U>
    Ref<U> as() const
    {
        return Ref<U>(std::dynamic_pointer_cast<U>(m_pointer));
    }

    // Throws IllegalCastException if there is an object and it is no U.
    template <class U>
    Ref<U> cast() const
    {
        Ref<U> result = as<U>();
        if (m_pointer && !result)
            throwIllegalCast();
        return result;
    }

    template <class U>
    bool operator==(const Ref<U>& other) const
    {
        return get() == other.get();
    }
    bool operator==(std::nullptr_t) const { return !m_pointer; }

private:
    std::shared_ptr<T> m_pointer;
};

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakRef(const Ref<U>& ref) : m_pointer(ref.shared())
    {}

    // Nil once the object is gone.
    Ref<T> lock() const { return Ref<T>(m_pointer.lock()); }
    // Keeps the object alive to the end of the expression, and throws if it is gone.
    Ref<T> operator->() const { return lock(); }
    explicit operator bool() const { return !m_pointer.expired(); }
    void reset() { m_pointer.reset(); }

private:
    std::weak_ptr<T> m_pointer;
};

// The base of classes that hand out references to themselves with refTo(this). Unlike enable_shared_from_this, that
// works inside constructors, where a window gives its controls their back references. An Object that is a member of
// another shares its lifetime. One on the stack has working weak references, but a Ref cannot keep it alive.
class Object {
public:
    Object();
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    // Empty while the object is being destroyed.
    std::shared_ptr<const void> lifetime() const { return m_lifetime.lock(); }

private:
    std::weak_ptr<const void> m_lifetime;
    std::shared_ptr<const void> m_unsharedLifetime;
};

template <class T>
Ref<T> refTo(T* object)
{
    const auto lifetime = object ? object->lifetime() : nullptr;
    return lifetime ? Ref<T>(std::shared_ptr<T>(lifetime, object)) : Ref<T>();
}

template <class T>
WeakRef<T> weakRefTo(T* object)
{
    return refTo(object);
}

namespace detail {

// The memory of an Object, which is owned before the object exists.
template <class T>
struct Slot {
    Slot() {}
    ~Slot()
    {
        if (object)
            object->~T();
    }
    T* object = nullptr;
    alignas(T) unsigned char bytes[sizeof(T)];
};

// While it exists, an Object constructed within the slot takes the slot as its lifetime.
struct Construction {
    Construction(std::shared_ptr<const void> slot, std::size_t size);
    ~Construction();

    std::shared_ptr<const void> slot;
    std::size_t size;
    Construction* outer;
};

} // namespace detail

template <class T, class... Arguments>
Ref<T> makeRef(Arguments&&... arguments)
{
    if constexpr (std::is_base_of_v<Object, T>) {
        const auto slot = std::make_shared<detail::Slot<T>>();
        const detail::Construction construction(slot, sizeof(*slot));
        slot->object = new (slot->bytes) T(std::forward<Arguments>(arguments)...);
        return Ref<T>(std::shared_ptr<T>(slot, slot->object));
    } else {
        return Ref<T>(std::make_shared<T>(std::forward<Arguments>(arguments)...));
    }
}
