/*
 * Compresses byte arrays with bzip2 and packs files into zip archives, through libraries loaded at
 * run time. Both halves reach their library through an accessor, bz() or minizip(), that loads it
 * on the first call. An archive is written to a FileAside entry by entry, and takes the target's
 * place only after it has been closed without error.
 */
#include "platform/base/files/compression.h"

#include "platform/base/files/streams.h"
#include "platform/base/guard.h"
#include "platform/base/loaded_library.h"

#include <bzlib.h>
#include <zip.h>

namespace {

constexpr int kChunkSize = 1 << 16;

// The two libraries are loaded when first used: most runs compress nothing and write no archive.
// clang-format off
#define BZIP2_FUNCTIONS(F) \
    F(BZ2_bzBuffToBuffCompress) F(BZ2_bzDecompressInit) F(BZ2_bzDecompress) F(BZ2_bzDecompressEnd)
#define MINIZIP_FUNCTIONS(F) \
    F(zipOpen64) F(zipOpenNewFileInZip4_64) F(zipWriteInFileInZip) F(zipCloseFileInZip) F(zipClose)
// clang-format on

struct Bzip2 {
    LOADED_FUNCTIONS(BZIP2_FUNCTIONS)
};

struct Minizip {
    LOADED_FUNCTIONS(MINIZIP_FUNCTIONS)
};

// The static is initialised once, even with several threads. If loading throws, it stays
// uninitialised and the next call tries again.
const Bzip2& bz()
{
    static const Bzip2 functions = loadFunctions<Bzip2>("libbz2.so.1.0", [](const QString& failure) {
        throw RuntimeException("The bzip2 library could not be loaded: " + failure);
    });
    return functions;
}

const Minizip& minizip()
{
    static const Minizip functions = loadFunctions<Minizip>("libminizip.so.1", [](const QString& failure) {
        throw IOException("The zip library could not be loaded: " + failure, ENOENT);
    });
    return functions;
}

} // namespace

namespace bzip2 {

QByteArray compress(const QByteArray& bytes)
{
    constexpr int kBlockSize = 9;
    // The bound that the library's manual gives.
    auto size = unsigned(bytes.size() + bytes.size() / 100 + 600);
    // For 1000 bytes the room is 1000 + 10 + 600 = 1610. `size` goes in as this capacity and comes
    // back as the length used, which is why the result is cut to it.
    QByteArray stream(size, Qt::Uninitialized);
    const int status = bz().BZ2_bzBuffToBuffCompress(stream.data(), &size, const_cast<char*>(bytes.constData()),
                                                     unsigned(bytes.size()), kBlockSize, 0, 0);
    if (status != BZ_OK)
        throw RuntimeException("The data could not be compressed.", status);
    return stream.left(size);
}

std::optional<QByteArray> decompress(const QByteArray& stream)
{
    // Limits the memory that a small but highly compressed stream can claim. It is tested before
    // each chunk.
    constexpr qsizetype kLargest = 1 << 30;
    bz_stream state{};
    if (bz().BZ2_bzDecompressInit(&state, 0, 0) != BZ_OK)
        return {};
    // Set up only after a successful init, as there is nothing to release before. It then covers
    // every way out of the loop.
    const ScopeExit end([&] { bz().BZ2_bzDecompressEnd(&state); });
    state.next_in = const_cast<char*>(stream.constData());
    state.avail_in = unsigned(stream.size());

    QByteArray bytes;
    QByteArray chunk(kChunkSize, Qt::Uninitialized);
    while (bytes.size() <= kLargest) {
        state.next_out = chunk.data();
        state.avail_out = kChunkSize;
        const int status = bz().BZ2_bzDecompress(&state);
        // Appended before the status is looked at, since the last bytes arrive together with
        // BZ_STREAM_END. If 100 bytes were produced, avail_out is 65436 and 100 are taken.
        bytes.append(chunk.constData(), kChunkSize - state.avail_out);
        if (status == BZ_STREAM_END)
            return bytes;
        // With the input used up and room left in the chunk, the library can do no more, yet it
        // may still report BZ_OK; without this test the loop would not end. A full chunk is
        // different: more output may be waiting.
        const bool cutOff = state.avail_in == 0 && state.avail_out > 0;
        if (status != BZ_OK || cutOff)
            break;
    }
    return {};
}

} // namespace bzip2

namespace zip {

namespace {

void check(bool succeeded, const QString& name)
{
    if (!succeeded)
        throw IOException(QString("\"%1\" could not be written to the archive.").arg(name), EIO);
}

zip_fileinfo fileInfo(const QDateTime& modified)
{
    zip_fileinfo info{};
    info.tmz_date.tm_sec = modified.time().second();
    info.tmz_date.tm_min = modified.time().minute();
    info.tmz_date.tm_hour = modified.time().hour();
    info.tmz_date.tm_mday = modified.date().day();
    // Qt counts months from 1 and minizip from 0, so March goes from 3 to 2.
    info.tmz_date.tm_mon = modified.date().month() - 1;
    info.tmz_date.tm_year = modified.date().year();
    return info;
}

void add(zipFile archive, const Entry& entry)
{
    // Bit 11 of an entry's flags says that its name and comment are UTF-8.
    constexpr uLong kUtf8Names = 1 << 11;
    const FolderItem source(entry.sourcePath);
    InputStream input(source);
    const zip_fileinfo info = fileInfo(source.ModificationDateTime());
    // Sizes from 0xFFFFFFFF up need the zip64 fields. This must be settled before the data is
    // written, because the entry's header comes first.
    const bool large = source.Length() >= 0xFFFFFFFFLL;
    // The negative window size asks for raw deflate data without a zlib header, as zip entries
    // hold it.
    check(minizip().zipOpenNewFileInZip4_64(archive, entry.name.toUtf8(), &info, nullptr, 0, nullptr, 0,
                                            entry.comment.toUtf8(), Z_DEFLATED, Z_BEST_COMPRESSION, 0, -MAX_WBITS,
                                            DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8Names,
                                            large) == ZIP_OK,
          entry.name);
    while (!input.EndOfFile()) {
        const QByteArray chunk = input.Read(kChunkSize);
        check(minizip().zipWriteInFileInZip(archive, chunk.constData(), unsigned(chunk.size())) == ZIP_OK, entry.name);
    }
    check(minizip().zipCloseFileInZip(archive) == ZIP_OK, entry.name);
}

} // namespace

void write(const FolderItem& archive, const std::vector<Entry>& entries, const QString& comment)
{
    // Declared before the guard below, so that after a failure the archive is closed first and its
    // file removed afterwards.
    FileAside aside(archive);
    zipFile file = minizip().zipOpen64(QFile::encodeName(aside.file().NativePath()).constData(), APPEND_STATUS_CREATE);
    check(file, archive.Name());
    const ScopeExit closeAfterFailure([&] {
        if (file)
            minizip().zipClose(file, nullptr);
    });
    for (const Entry& entry : entries)
        add(file, entry);
    // `file` is set to null before the result is checked, so the guard does not close it again if
    // check() throws. Closing writes the archive's directory, so it must succeed before the
    // commit.
    check(minizip().zipClose(std::exchange(file, nullptr), comment.toUtf8()) == ZIP_OK, archive.Name());
    aside.commit();
}

} // namespace zip
