#include "platform/sql/sqlite_temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sql {
namespace {

// The descriptors of temporary files that the engine has closed, closed in turn by a thread of their own. It lives as
// long as the process, since the engine closes files during the program's exit too.
class Closer {
public:
    static Closer& all()
    {
        static auto* closer = new Closer;
        return *closer;
    }

    void add(int descriptor)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (startsOnce()) {
                m_open.push_back(descriptor);
                m_changed.notify_all();
                return;
            }
        }
        ::close(descriptor);
    }

    void await()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open.empty() && !m_closing; });
    }

    void hold()
    {
        const std::lock_guard lock(m_mutex);
        ++m_held;
    }

    void release()
    {
        const std::lock_guard lock(m_mutex);
        --m_held;
        m_changed.notify_all();
    }

private:
    // Whether the thread runs, which it is started for on the first file.
    bool startsOnce()
    {
        if (!m_started) {
            try {
                std::thread([this] { run(); }).detach();
                m_started = true;
            } catch (const std::system_error&) {
                return false;
            }
        }
        return true;
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_open.empty() && m_held == 0; });
            const std::vector<int> closing = std::exchange(m_open, {});
            m_closing = true;
            lock.unlock();
            for (const int descriptor : closing)
                ::close(descriptor);
            lock.lock();
            m_closing = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_open;
    bool m_closing = false;
    bool m_started = false;
    int m_held = 0;
};

// The layer as the engine sees it, and what it lies over.
struct Layer {
    sqlite3_vfs vfs;
    sqlite3_vfs* below;
    const Engine* engine;
};

// A temporary file: the engine's own below it, and the descriptor of the same file that is closed aside. The layer
// below keeps the name it was opened by for as long as the file is open, and names it in its reports of failures.
struct TempFile {
    sqlite3_file base;
    int kept;
    char* name;
};

// Where the file of the layer below lies in the memory that the engine gives for a file.
constexpr size_t kBelowAt = (sizeof(TempFile) + 7) / 8 * 8;

sqlite3_file* below(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kBelowAt);
}

const sqlite3_io_methods& methodsBelow(sqlite3_file* file)
{
    return *below(file)->pMethods;
}

int closeTempFile(sqlite3_file* file)
{
    const int result = methodsBelow(file).xClose(below(file));
    auto& temp = *reinterpret_cast<TempFile*>(file);
    std::free(std::exchange(temp.name, nullptr));
    Closer::all().add(temp.kept);
    return result;
}

// clang-format off
const sqlite3_io_methods kTempFileMethods = {
    3,
    closeTempFile,
    [](sqlite3_file* f, void* data, int size, sqlite3_int64 at) { return methodsBelow(f).xRead(below(f), data, size, at); },
    [](sqlite3_file* f, const void* data, int size, sqlite3_int64 at) { return methodsBelow(f).xWrite(below(f), data, size, at); },
    [](sqlite3_file* f, sqlite3_int64 size) { return methodsBelow(f).xTruncate(below(f), size); },
    [](sqlite3_file* f, int flags) { return methodsBelow(f).xSync(below(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return methodsBelow(f).xFileSize(below(f), size); },
    [](sqlite3_file* f, int lock) { return methodsBelow(f).xLock(below(f), lock); },
    [](sqlite3_file* f, int lock) { return methodsBelow(f).xUnlock(below(f), lock); },
    [](sqlite3_file* f, int* reserved) { return methodsBelow(f).xCheckReservedLock(below(f), reserved); },
    [](sqlite3_file* f, int op, void* argument) { return methodsBelow(f).xFileControl(below(f), op, argument); },
    [](sqlite3_file* f) { return methodsBelow(f).xSectorSize(below(f)); },
    [](sqlite3_file* f) { return methodsBelow(f).xDeviceCharacteristics(below(f)); },
    // A temporary file shares no memory with another connection.
    [](sqlite3_file*, int, int, int, void volatile** mapped) { *mapped = nullptr; return SQLITE_IOERR_SHMMAP; },
    [](sqlite3_file*, int, int, int) { return SQLITE_IOERR_SHMLOCK; },
    [](sqlite3_file*) {},
    [](sqlite3_file*, int) { return SQLITE_OK; },
    // A sort reads its files mapped, where the layer below maps them.
    [](sqlite3_file* f, sqlite3_int64 at, int size, void** mapped) {
        if (methodsBelow(f).iVersion < 3) {
            *mapped = nullptr;
            return SQLITE_OK;
        }
        return methodsBelow(f).xFetch(below(f), at, size, mapped);
    },
    [](sqlite3_file* f, sqlite3_int64 at, void* mapped) {
        return methodsBelow(f).iVersion < 3 ? SQLITE_OK : methodsBelow(f).xUnfetch(below(f), at, mapped);
    },
};
// clang-format on

bool usableFolder(const char* folder)
{
    struct stat status {};
    return folder && *folder && ::stat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
           ::access(folder, W_OK | X_OK) == 0;
}

// The folder in which the engine itself would make a temporary file, in its order: the one that the program names to
// the engine, those of the environment, then the system's.
std::string tempFolder(const Engine& engine)
{
    {
        sqlite3_mutex* named = engine.mutex_alloc(SQLITE_MUTEX_STATIC_VFS1);
        engine.mutex_enter(named);
        const std::string folder = *engine.temp_directory ? *engine.temp_directory : "";
        engine.mutex_leave(named);
        if (usableFolder(folder.c_str()))
            return folder;
    }
    const std::initializer_list<const char*> folders = {std::getenv("SQLITE_TMPDIR"), std::getenv("TMPDIR"), "/var/tmp",
                                                        "/usr/tmp", "/tmp"};
    for (const char* folder : folders)
        if (usableFolder(folder))
            return folder;
    return {};
}

// A temporary file is one that the engine asks to be deleted once closed, and gives no name. The layer makes it, and
// keeps a descriptor of it, before the layer below opens it by that name and deletes it, as it would have done with a
// name of its own; the engine's close then leaves the file to that descriptor. Where the file cannot be made, the
// layer below makes it as before.
int openFile(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const Layer& layer = *reinterpret_cast<Layer*>(vfs);
    sqlite3_vfs* under = layer.below;
    const std::string folder = name || !(flags & SQLITE_OPEN_DELETEONCLOSE) ? std::string() : tempFolder(*layer.engine);
    if (folder.empty())
        return under->xOpen(under, name, file, flags, outFlags);
    char* path = ::strdup((folder + "/etilqs_XXXXXX").c_str());
    const int kept = path ? ::mkostemp(path, O_CLOEXEC) : -1;
    if (kept < 0) {
        std::free(path);
        return under->xOpen(under, name, file, flags, outFlags);
    }
    auto& temp = *reinterpret_cast<TempFile*>(file);
    temp.base.pMethods = nullptr;
    below(file)->pMethods = nullptr;
    const int result = under->xOpen(under, path, below(file), flags & ~SQLITE_OPEN_EXCLUSIVE, outFlags);
    if (result != SQLITE_OK) {
        if (below(file)->pMethods)
            below(file)->pMethods->xClose(below(file));
        ::unlink(path);
        std::free(path);
        ::close(kept);
        return result;
    }
    temp.kept = kept;
    temp.name = path;
    temp.base.pMethods = &kTempFileMethods;
    return SQLITE_OK;
}

const char* makeLayer(const Engine& engine, const char* name)
{
    sqlite3_vfs* under = engine.vfs_find(nullptr);
    if (!under || under->iVersion < 1)
        return nullptr;
    auto* layer = new Layer{*under, under, &engine};
    layer->vfs.zName = name;
    layer->vfs.pNext = nullptr;
    layer->vfs.szOsFile = int(kBelowAt) + under->szOsFile;
    layer->vfs.xOpen = openFile;
    if (engine.vfs_register(&layer->vfs, 0) != SQLITE_OK) {
        delete layer;
        return nullptr;
    }
    return name;
}

} // namespace

const char* tempFilesClosedAside(const Engine& engine)
{
    // Each engine keeps its own list of layers; neither is unloaded, so the layers live as long as they do.
    if (engine.key) {
        static const char* const cipher = makeLayer(engine, "kalvora-temp-aside");
        return cipher;
    }
    static const char* const plain = makeLayer(engine, "kalvora-temp-aside");
    return plain;
}

void awaitTempFilesClosed()
{
    Closer::all().await();
}

TempFileClosesHeld::TempFileClosesHeld()
{
    Closer::all().hold();
}

TempFileClosesHeld::~TempFileClosesHeld()
{
    Closer::all().release();
}

} // namespace sql
