// The whole blocks of text cells kept for the next script (SpareRooms), and handing them back to the system.
#include "platform/base/free_memory.h"
#include "platform/basic/runtime/heap.h"
#include "platform/basic/runtime/text_cells.h"

#include <malloc.h>

#include <system_error>
#include <thread>

namespace basic {

// Holds blocks of memory in one process-wide list, up to an allowance, so that they can be taken
// again rather than freed at once. One mutex guards the list, the allowance and the deadline. The
// first block kept starts a detached thread, which frees whatever is left once the deadline
// passes; taking or keeping a block sets that deadline anew. A block is accepted only after
// allow() has raised the allowance, which handing back sets to 0 again.
SpareRooms& SpareRooms::instance()
{
    // Never destroyed: a block may go back on any thread while the program ends.
    static auto* const rooms = new SpareRooms;
    return *rooms;
}

void* SpareRooms::take()
{
    const std::lock_guard lock(m_mutex);
    if (m_rooms.empty())
        return nullptr;
    void* const room = m_rooms.back();
    m_rooms.pop_back();
    m_handBackAt = handBackTime();
    return room;
}

// On false the block still belongs to the caller.
bool SpareRooms::keep(void* room)
{
    const std::lock_guard lock(m_mutex);
    lapseUnusedAllowance();
    if (m_rooms.size() >= m_allowed)
        return false;
    if (!m_handingBack) {
        try {
            std::thread([this] { handBackWhenUnused(); }).detach();
        } catch (const std::system_error&) {
            // Nothing would hand it back: it goes now.
            return false;
        }
        m_handingBack = true;
    }
    try {
        m_rooms.push_back(room);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_handBackAt = handBackTime();
    return true;
}

void SpareRooms::allow(size_t rooms)
{
    const std::lock_guard lock(m_mutex);
    lapseUnusedAllowance();
    m_allowed = std::max(m_allowed, rooms);
    m_allowedUntil = handBackTime();
}

size_t SpareRooms::count()
{
    const std::lock_guard lock(m_mutex);
    return m_rooms.size() + m_goingBack;
}

void SpareRooms::handBack()
{
    std::vector<void*> rooms;
    {
        const std::lock_guard lock(m_mutex);
        rooms = std::exchange(m_rooms, {});
        m_allowed = 0;
        // Blocks being freed still count: with 3 in the list, count() stays 3 until they are freed
        // and the heap is trimmed, though take() finds none.
        m_goingBack += rooms.size();
    }
    if (rooms.empty())
        return;
    {
        // Freed without the mutex, so that take() and keep() need not wait for it.
        const freeMemory::TopsHandedBack handedBack;
        for (void* const room : rooms)
            std::free(room);
    }
    malloc_trim(0);
    const std::lock_guard lock(m_mutex);
    m_goingBack -= rooms.size();
}

// The caller holds the mutex. While a thread waits, the allowance stands until that thread hands
// back.
void SpareRooms::lapseUnusedAllowance()
{
    if (!m_handingBack && Clock::now() >= m_allowedUntil)
        m_allowed = 0;
}

void SpareRooms::handBackWhenUnused()
{
    std::unique_lock lock(m_mutex);
    // The deadline is read again after each wake, as it may have moved while the wait released the
    // mutex.
    while (Clock::now() < m_handBackAt)
        m_wake.wait_until(lock, m_handBackAt);
    // Cleared under the lock that saw the deadline pass, so a later keep() starts a new thread.
    m_handingBack = false;
    // handBack() locks the same mutex, which is not recursive.
    lock.unlock();
    handBack();
}

size_t spareTextRooms()
{
    return SpareRooms::instance().count();
}

void handBackSpareTextRooms()
{
    SpareRooms::instance().handBack();
}

} // namespace basic
