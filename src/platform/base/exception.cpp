/*
 * Records the call stack as bare addresses when an exception is made, and looks up their names
 * only when Stack() is called.
 */
#include "platform/base/exception.h"

#include <execinfo.h>

RuntimeException::RuntimeException(QString message, qint64 errorNumber)
    : Message(std::move(message)), ErrorNumber(errorNumber)
{
    constexpr int kDeepestStack = 32;
    void* frames[kDeepestStack];
    m_frames.assign(frames, frames + backtrace(frames, kDeepestStack));
}

const char* RuntimeException::what() const noexcept
{
    // Put together here because className() is virtual and would give the base name inside the
    // constructor. m_what keeps the bytes alive for the returned pointer.
    m_what = (className() + ": " + Message).toUtf8();
    return m_what.constData();
}

QStringList RuntimeException::Stack() const
{
    // The names come in a single block, freed once as a whole. If it cannot be allocated, the list
    // stays empty.
    const std::unique_ptr<char*, decltype(&free)> symbols(backtrace_symbols(m_frames.data(), int(m_frames.size())),
                                                          free);
    QStringList stack;
    // The first frame is our own constructor.
    for (size_t index = 1; symbols && index < m_frames.size(); ++index)
        stack << QString::fromLocal8Bit(symbols.get()[index]).section('/', -1);
    return stack;
}

void throwNilObject()
{
    throw NilObjectException("An object was used that does not exist.");
}

void throwIllegalCast()
{
    throw IllegalCastException("An object is not of the expected class.");
}

void throwOutOfBounds(qint64 index, qint64 count)
{
    throw OutOfBoundsException(QString("Index %1 is out of bounds; there are %2 items.").arg(index).arg(count));
}
