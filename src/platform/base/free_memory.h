// What the allocator keeps of the memory that the program frees, and handing it back to the system.
#pragma once

namespace freeMemory {

// For the start of the program: the allocator keeps the free memory at the top of its heaps, up to a few hundred
// megabytes, for the next large document, rather than giving it back and having it faulted in page by page again.
void keepForReuse();

// Gives back to the system the free memory within every part of the heap, the main heap's free top, and the free top
// of the part that this thread allocates from: for a thread that has let go of much memory, such as a reader at its
// end.
void handBack();

// A block of the part of the heap that the thread which makes it allocates from. Handed back, on whatever thread, it
// hands that part's free top back as well, as handBack() does on the thread itself: for the memory of a thread that
// other threads let go of once it has ended, such as the last pages of a reader.
class TopOfThisThread {
public:
    TopOfThisThread();
    ~TopOfThisThread();
    TopOfThisThread(const TopOfThisThread&) = delete;
    TopOfThisThread& operator=(const TopOfThisThread&) = delete;

    void handBack();

private:
    void* m_block;
};

// While one lives, each part of the heap in which a large block is freed hands its free top back, as handBack() does
// for its thread's: for memory that one thread frees of what many others made, such as the cells of a script's long
// arrays, made in parts on the threads that read them.
class TopsHandedBack {
public:
    TopsHandedBack();
    ~TopsHandedBack();
    TopsHandedBack(const TopsHandedBack&) = delete;
    TopsHandedBack& operator=(const TopsHandedBack&) = delete;
};

} // namespace freeMemory
