// The exceptions of the platform layer. Using nil or a bad index throws one of these and never crashes.
#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <iterator>
#include <vector>

// Handlers can catch a derived class, this one for the whole platform layer, or std::exception.
// The stack is taken in the constructor, so it shows where the object was made, even if it is
// thrown later.
class RuntimeException : public std::exception {
public:
    explicit RuntimeException(QString message = {}, qint64 errorNumber = 0);

    virtual QString className() const { return "RuntimeException"; }
    const char* what() const noexcept override;
    // The calls that led to the throw, innermost first.
    QStringList Stack() const;

    QString Message;
    // 0 if there is no number. Its meaning depends on the thrower: errno for an IOException, a
    // bzip2 status when compressing fails.
    qint64 ErrorNumber = 0;

private:
    std::vector<void*> m_frames;
    // Mutable because what() is const but must own the text it points to. Another call to what()
    // replaces it.
    mutable QByteArray m_what;
};

// Inherits the constructors and turns the class name into a string with `#Name`, so what() begins
// with, say, "IOException: ". The semicolon is left to the place of use.
#define DECLARE_EXCEPTION(Name)                                                                                        \
    class Name : public RuntimeException {                                                                             \
    public:                                                                                                            \
        using RuntimeException::RuntimeException;                                                                      \
        QString className() const override                                                                             \
        {                                                                                                              \
            return #Name;                                                                                              \
        }                                                                                                              \
    }

DECLARE_EXCEPTION(NilObjectException);
DECLARE_EXCEPTION(OutOfBoundsException);
DECLARE_EXCEPTION(IllegalCastException);
DECLARE_EXCEPTION(InvalidArgumentException);
DECLARE_EXCEPTION(KeyNotFoundException);
DECLARE_EXCEPTION(UnsupportedFormatException);
DECLARE_EXCEPTION(UnsupportedOperationException);
DECLARE_EXCEPTION(IOException); // ErrorNumber is errno.
DECLARE_EXCEPTION(DatabaseException);
DECLARE_EXCEPTION(JSONException);
DECLARE_EXCEPTION(XmlException);
DECLARE_EXCEPTION(RegExException);
DECLARE_EXCEPTION(NetworkException);

[[noreturn]] void throwNilObject();
[[noreturn]] void throwIllegalCast();
[[noreturn]] void throwOutOfBounds(qint64 index, qint64 count);

// With a count of 3, the indexes 0 to 2 pass, and -1 and 3 throw. With a count of 0 every index
// throws.
inline void checkIndex(qint64 index, qint64 count)
{
    if (index < 0 || index >= count)
        throwOutOfBounds(index, count);
}

// Indexed access to any container that throws OutOfBoundsException.
template <class Container>
decltype(auto) at(Container& container, qint64 index)
{
    // std::ssize gives a signed count, so a negative index is compared as such. The check comes
    // before the container is touched.
    checkIndex(index, std::ssize(container));
    return container[index];
}
