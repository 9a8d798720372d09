// The values that a script's registers, globals and fields hold, which the functions bound to it read and write.
#pragma once

#include <QtGlobal>

#include <bit>

namespace basic {

struct Cell;

/// Eight bytes whose meaning only the compiler knows.
struct Word {
    qint64 integer = 0;

    static Word of(qint64 value) { return {value}; }
    static Word of(quint64 value) { return {qint64(value)}; }
    static Word of(bool value) { return {value}; }
    static Word of(double value) { return {std::bit_cast<qint64>(value)}; }
    static Word of(void* pointer) { return {std::bit_cast<qint64>(pointer)}; }
    quint64 natural() const { return quint64(integer); }
    double real() const { return std::bit_cast<double>(integer); }
    Cell* cell() const { return std::bit_cast<Cell*>(integer); }
};

/// A register, a global or a field. `cell` is always null or counted, whatever the slot's type, so that any slot can be
/// cleared without knowing what it held. A ByRef parameter has the address in `word` and its owner, if any, in `cell`.
struct Slot {
    Word word;
    Cell* cell = nullptr;

    Slot& referent() const { return *std::bit_cast<Slot*>(word.integer); }
};

} // namespace basic
