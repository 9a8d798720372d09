#include "platform/workbook/xls/compound_file.h"

#include "platform/base/loaded_library.h"
#include "platform/workbook/xls/biff.h"

#include <memory>

#undef signals // GLib has a struct member of that name.
// The casts of the library's types would each call a function of it; every object here has the type it is cast to.
#define G_DISABLE_CAST_CHECKS
#include <gsf/gsf.h>

namespace xls {

namespace {

// clang-format off
#define GSF_FUNCTIONS(F) \
    F(gsf_init) F(gsf_input_memory_new) F(gsf_infile_msole_new) F(gsf_input_size) F(gsf_input_read) \
    F(gsf_input_name) F(gsf_infile_num_children) F(gsf_infile_msole_get_class_id) F(gsf_infile_child_by_index) \
    F(gsf_output_memory_new) F(gsf_outfile_msole_new) F(gsf_outfile_msole_set_class_id) F(gsf_output_write) \
    F(gsf_outfile_new_child) F(gsf_output_close) F(gsf_output_memory_get_bytes) F(gsf_output_size) \
    F(g_object_unref) F(g_log_set_handler) F(g_log_remove_handler)
// clang-format on

// The library and the libraries that it needs take some milliseconds to load, which a run without workbooks never uses.
struct Gsf {
    LOADED_FUNCTIONS(GSF_FUNCTIONS)
};

const Gsf& gsf()
{
    static const Gsf functions = loadFunctions<Gsf>("libgsf-1.so.114", [](const QString& failure) {
        throw Failure{"The workbook library could not be loaded: " + failure};
    });
    return functions;
}

constexpr int kMaxFolderDepth = 16;

struct Release {
    void operator()(void* object) const { gsf().g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Release>;

constexpr auto kRemarks = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);

void ignoreRemark(const char*, GLogLevelFlags, const char*, void*) {}

void initializeLibrary()
{
    [[maybe_unused]] static const bool once = [] {
        gsf().gsf_init();
        // Damage is reported to the caller; the library's own remarks would only clutter the terminal.
        for (const char* domain : {"libgsf", "libgsf:msole"})
            gsf().g_log_set_handler(domain, kRemarks, ignoreRemark, nullptr);
        return true;
    }();
}

/// Some remarks of the library about damaged folders come without a domain; they are silenced only while reading.
class QuietReading {
public:
    QuietReading() : m_handler(gsf().g_log_set_handler(nullptr, kRemarks, ignoreRemark, nullptr)) {}
    ~QuietReading() { gsf().g_log_remove_handler(nullptr, m_handler); }
    QuietReading(const QuietReading&) = delete;
    QuietReading& operator=(const QuietReading&) = delete;

private:
    guint m_handler;
};

/// `budget` is what the streams may still hold together: a forged size cannot ask for more memory than the file has.
QByteArray readStream(GsfInput* input, qint64& budget)
{
    const qint64 size = gsf().gsf_input_size(input);
    if (size < 0 || size > budget)
        failAsDamaged();
    budget -= size;
    QByteArray content(size, Qt::Uninitialized);
    if (size > 0 && !gsf().gsf_input_read(input, size, reinterpret_cast<guint8*>(content.data())))
        failAsDamaged();
    return content;
}

CompoundEntry readEntry(GsfInput* input, qint64& budget, int depth)
{
    if (!input || depth > kMaxFolderDepth)
        failAsDamaged();
    CompoundEntry entry;
    entry.name = gsf().gsf_input_name(input);
    const int childCount = gsf().gsf_infile_num_children(GSF_INFILE(input));
    entry.isFolder = childCount >= 0;
    if (!entry.isFolder) {
        entry.content = readStream(input, budget);
        return entry;
    }
    gsf().gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(input), entry.classId.data());
    for (int i = 0; i < childCount; ++i) {
        const Owned<GsfInput> child(gsf().gsf_infile_child_by_index(GSF_INFILE(input), i));
        entry.children.push_back(readEntry(child.get(), budget, depth + 1));
    }
    return entry;
}

bool writeEntry(GsfOutput* output, const CompoundEntry& entry)
{
    if (!output)
        return false;
    bool written = true;
    if (entry.isFolder)
        gsf().gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(output), entry.classId.data());
    else if (!entry.content.isEmpty())
        written =
            gsf().gsf_output_write(output, entry.content.size(), reinterpret_cast<const guint8*>(entry.content.data()));
    for (const auto& child : entry.children) {
        const Owned<GsfOutput> target(
            gsf().gsf_outfile_new_child(GSF_OUTFILE(output), child.name.data(), child.isFolder));
        written = writeEntry(target.get(), child) && written;
    }
    return gsf().gsf_output_close(output) && written;
}

} // namespace

CompoundEntry readCompoundFile(const QByteArray& file)
{
    initializeLibrary();
    const QuietReading quiet;
    const Owned<GsfInput> source(
        gsf().gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()), file.size(), false));
    const Owned<GsfInfile> root(gsf().gsf_infile_msole_new(source.get(), nullptr));
    if (!root)
        throw Failure{"The file is not an Excel 97-2003 workbook (.xls)."};
    qint64 budget = file.size();
    return readEntry(GSF_INPUT(root.get()), budget, 0);
}

QByteArray writeCompoundFile(const CompoundEntry& root)
{
    initializeLibrary();
    const Owned<GsfOutput> sink(gsf().gsf_output_memory_new());
    const Owned<GsfOutfile> file(gsf().gsf_outfile_msole_new(sink.get()));
    if (!writeEntry(GSF_OUTPUT(file.get()), root))
        throw Failure{"The workbook file could not be assembled."};
    return {reinterpret_cast<const char*>(gsf().gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()))),
            gsf().gsf_output_size(sink.get())};
}

} // namespace xls
