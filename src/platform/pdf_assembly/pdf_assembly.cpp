// The module's work: the pages of other files imported as templates, a document's pages put together from its
// drawings and those templates, and the table of its operations that the program calls.
#include "platform/pdf_assembly/pdf_assembly.h"

#include "platform/pdf_assembly/pdf_file_writer.h"
#include "platform/pdf_assembly/pdf_pictures.h"
#include "platform/pdf_assembly/pdf_subset_tags.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace pdf_internal {

namespace {

QPDFObjectHandle::Rectangle rectangle(const Box& box)
{
    return {box.left, box.bottom, box.right, box.top};
}

// A file that pages were imported from, kept open until the document is written: its templates are read from it
// then.
struct Source {
    std::unique_ptr<QPDF> pdf;
    // Its path, size and time of change.
    std::string identity;
};

struct Template {
    Source* source;
    // In the source.
    QPDFObjectHandle form;
};

// A file being written: the tree of its pages, and the numbers given to the objects of the templates, which are
// written once, after the last page.
struct Writing {
    // The number of the page tree's root is taken before any page exists, so that leaves can name
    // it as /Parent. The root itself is written in endWrite(), when all leaves are known. The file
    // must stay declared before pagesRoot, whose initialiser uses it.
    Writing(const std::string& target, bool packed) : file(target, packed), pagesRoot(file.reserve()) {}

    FileWriter file;
    int pagesRoot;
    std::vector<int> leaves;
    int64_t pageCount = 0;
    // One numbering to a source, as object ids are unique only within one PDF file: two sources
    // may both have an object 5.
    std::map<const Source*, Numbering> templateObjects;
    // How large each template's pictures are drawn, and the placements already measured.
    std::map<const Source*, PictureSizes::Sizes> templatePictures;
    std::set<std::pair<int, std::string>> measured;

    Numbering& numbering(const Source* source) { return templateObjects.try_emplace(source, file).first->second; }
};

// Names a file's present state: path, size and time on three lines. A file changed on disk thus
// gets another identity and is opened anew. The error_code forms do not throw: a size or time that
// cannot be read is left empty, and the path stays as given.
std::string identityOf(const std::string& path)
{
    std::error_code noPath, noSize, noTime;
    const std::filesystem::path file(path);
    const auto canonical = std::filesystem::canonical(file, noPath);
    const auto size = std::filesystem::file_size(file, noSize);
    const auto changed = std::filesystem::last_write_time(file, noTime).time_since_epoch().count();
    return (noPath ? path : canonical.string()) + '\n' + (noSize ? "" : std::to_string(size)) + '\n' +
           (noTime ? "" : std::to_string(changed));
}

// The work of one Assembler.
class Work {
public:
    void openImport(const std::string& path, const std::string& password);
    bool importing() const { return m_importing != nullptr; }
    int importPage(int page, double& width, double& height);
    void closeImport();

    void beginWrite(const std::string& target, bool packed);
    void writePages(const std::string& drawings, const std::vector<Assembler::Page>& pages, int optimizeResolution);
    void endWrite(const std::vector<std::pair<std::string, std::string>>& info, int optimizeResolution);
    void abandonWrite() { m_writing.reset(); }

private:
    Writing& writing();
    void measureTemplate(int handle, const QPDFMatrix& placement);

    // Files from which at least one page was taken, kept for the life of this object. Declared
    // before the templates and the writing, so destroyed after them.
    std::vector<std::unique_ptr<Source>> m_sources;
    // Opened, and no page taken from it yet.
    std::unique_ptr<Source> m_fresh;
    Source* m_importing = nullptr;
    // A handle is an index into this list. Nothing is removed from it, so a handle also serves for
    // later files written by the same object.
    std::vector<Template> m_templates;
    // The template of each page imported so far, by file and page: a page imported again is the same template.
    std::map<std::pair<std::string, int>, int> m_copies;
    std::unique_ptr<Writing> m_writing;
    // A page of no document, by which templates are placed.
    QPDFPageObjectHelper m_placing{QPDFObjectHandle::parse("<</Type /Page /MediaBox [0 0 612 792]>>")};
};

void Work::openImport(const std::string& path, const std::string& password)
{
    // Done first, so that a failure below leaves no file open for importing.
    closeImport();
    const std::string identity = identityOf(path);
    // A template placed on every page is read once.
    for (const auto& source : m_sources)
        if (source->identity == identity) {
            m_importing = source.get();
            return;
        }
    auto source = std::make_unique<Source>();
    source->pdf = std::make_unique<QPDF>();
    source->pdf->setSuppressWarnings(true);
    source->pdf->processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    if (QPDFPageDocumentHelper(*source->pdf).getAllPages().empty())
        throw std::runtime_error("the file has no pages");
    source->identity = identity;
    m_fresh = std::move(source);
    m_importing = m_fresh.get();
}

int Work::importPage(int page, double& width, double& height)
{
    if (!m_importing)
        throw std::runtime_error("no file is open for importing");
    const auto pages = QPDFPageDocumentHelper(*m_importing->pdf).getAllPages();
    if (page < 1 || page > int(pages.size()))
        throw std::runtime_error("the file has no page " + std::to_string(page));
    QPDFPageObjectHelper source = pages[size_t(page - 1)];
    const auto box = source.getTrimBox().getArrayAsRectangle();
    width = box.urx - box.llx;
    height = box.ury - box.lly;
    auto rotation = source.getAttribute("/Rotate", false);
    // A quarter turn exchanges the sides: /Rotate 90 gives 1 and 270 gives 3, both odd, so a 612
    // by 792 page reports 792 by 612. 180 gives 2 and leaves them. Comparing with 0 also covers
    // -90, whose remainder is -1.
    if (rotation.isInteger() && (rotation.getIntValue() / 90) % 2 != 0)
        std::swap(width, height);
    // The next index is used only if the page is new: with three templates held, a new page gets
    // handle 3, a known one its earlier handle.
    const auto [copy, added] = m_copies.try_emplace({m_importing->identity, page}, int(m_templates.size()));
    if (added) {
        m_templates.push_back({m_importing, source.getFormXObjectForPage()});
        // The first page taken moves the file to m_sources, so closeImport() no longer destroys
        // it. m_importing stays valid, as only the ownership moves; for further pages m_fresh is
        // null and the test fails.
        if (m_importing == m_fresh.get())
            m_sources.push_back(std::move(m_fresh));
    }
    return copy->second;
}

void Work::closeImport()
{
    m_fresh.reset();
    m_importing = nullptr;
}

void Work::beginWrite(const std::string& target, bool packed)
{
    m_writing = std::make_unique<Writing>(target, packed);
}

Writing& Work::writing()
{
    if (!m_writing)
        throw std::runtime_error("no file is being written");
    return *m_writing;
}

// The largest size at which the template's pictures are drawn, for the optimising; a placement is measured once.
void Work::measureTemplate(int handle, const QPDFMatrix& placement)
{
    // The key holds the matrix as text, so a template placed in two sizes is measured twice, but
    // one repeated at the same place on a hundred pages is parsed once.
    if (!writing().measured.emplace(handle, placement.unparse()).second)
        return;
    Template& form = m_templates.at(size_t(handle));
    QPDFMatrix ctm = placement;
    QPDFObjectHandle dictionary = form.form.getDict();
    // The form's own /Matrix applies to its contents before the placement does, so the two are
    // concatenated, as drawing the form would.
    if (dictionary.getKey("/Matrix").isMatrix())
        ctm.concat(QPDFMatrix(dictionary.getKey("/Matrix").getArrayAsMatrix()));
    PictureSizes walker(dictionary.getKey("/Resources"), ctm, writing().templatePictures[form.source], 1);
    form.form.parseAsContents(&walker);
}

// Writes one batch of pages under a leaf of its own in the page tree. It can be called repeatedly
// between beginWrite() and endWrite(); the order of the calls is the order of the pages.
void Work::writePages(const std::string& drawings, const std::vector<Assembler::Page>& pages, int optimizeResolution)
{
    Writing& out = writing();
    // The drawings of these pages only: what they hold is written with them and then let go.
    QPDF drawn;
    std::vector<QPDFObjectHandle> drawingForms;
    if (!drawings.empty()) {
        drawn.setSuppressWarnings(true);
        drawn.processFile(drawings.c_str());
        tagSubsets(drawn);
        for (auto& page : QPDFPageDocumentHelper(drawn).getAllPages())
            drawingForms.push_back(page.getFormXObjectForPage());
        // Pictures of the drawings are reduced before anything of this file is written, because a
        // written object cannot be changed any more. All forms are walked first, so that a picture
        // used on several pages is judged by all of them.
        if (optimizeResolution > 0) {
            PictureSizes::Sizes sizes;
            for (auto& form : drawingForms) {
                PictureSizes walker(form.getDict().getKey("/Resources"), QPDFMatrix(), sizes, 1);
                form.parseAsContents(&walker);
            }
            for (const auto& [id, size] : sizes)
                downsample(drawn.getObjectByObjGen(id), size, optimizeResolution);
        }
    }
    Numbering drawnObjects(out.file);
    const int leaf = out.file.reserve();
    std::string kids;
    for (const auto& page : pages) {
        const int object = out.file.reserve();
        const int contents = out.file.reserve();
        kids += reference(object) + ' ';
        std::string content;
        std::string forms;
        int count = 0;
        for (const auto& item : page.items) {
            const std::string name = "/Fm" + std::to_string(count++);
            if (item.drawing >= 0) {
                forms += name + ' ' + reference(drawnObjects.numberOf(drawingForms.at(size_t(item.drawing)))) + ' ';
                content += "q " + name + " Do Q\n";
            } else {
                const Template& form = m_templates.at(size_t(item.templateHandle));
                QPDFMatrix placement;
                // Fits the template into the box, keeping its proportions and centring it: 612 by
                // 792 in a box 306 wide and 792 high is drawn at half size, 306 by 396. The matrix
                // used comes back in placement, for the measuring.
                content +=
                    m_placing.placeFormXObject(form.form, name, rectangle(item.box), placement, true, true, true);
                // This only reserves a number and queues the form; endWrite() writes it, after the
                // pictures have been measured on all pages.
                forms += name + ' ' + reference(out.numbering(form.source).numberOf(form.form)) + ' ';
                if (optimizeResolution > 0)
                    measureTemplate(item.templateHandle, placement);
            }
        }
        std::string annotations;
        for (const auto& link : page.links) {
            const int annotation = out.file.reserve();
            out.file.write(annotation, "<</Type /Annot /Subtype /Link /Rect " + boxText(link.box) +
                                           " /Border [0 0 0] /A <</S /URI /URI " +
                                           QPDFObjectHandle::newString(link.url).unparseBinary() + ">>>>");
            annotations += reference(annotation) + ' ';
        }
        out.file.write(object, "<</Type /Page /Parent " + reference(leaf) + " /MediaBox " +
                                   boxText({0, 0, page.width, page.height}) + " /Resources <</XObject <<" + forms +
                                   ">>>> /Contents " + reference(contents) +
                                   (annotations.empty() ? "" : " /Annots [" + annotations + "]") + ">>");
        const std::string packed = deflated(content);
        out.file.writeStream(contents, "<</Filter /FlateDecode /Length " + std::to_string(packed.size()) + ">>",
                             packed);
        // Writes the drawings' objects that this page was first to use. Their numbers are
        // remembered, so a font shared with a later page is referred to and not written again.
        drawnObjects.writePending();
    }
    out.file.write(leaf, "<</Type /Pages /Parent " + reference(out.pagesRoot) + " /Kids [" + kids + "] /Count " +
                             std::to_string(pages.size()) + ">>");
    out.leaves.push_back(leaf);
    out.pageCount += int64_t(pages.size());
}

void Work::endWrite(const std::vector<std::pair<std::string, std::string>>& info, int optimizeResolution)
{
    Writing& out = writing();
    // Must come before writePending(), which copies the streams as they then are.
    if (optimizeResolution > 0)
        for (const auto& [source, sizes] : out.templatePictures)
            for (const auto& [id, size] : sizes)
                downsample(source->pdf->getObjectByObjGen(id), size, optimizeResolution);
    for (auto& [source, objects] : out.templateObjects)
        objects.writePending();
    std::string kids;
    for (const int leaf : out.leaves)
        kids += reference(leaf) + ' ';
    // /Count is of pages, not of kids: batches of 3 and 2 pages give two kids and a count of 5.
    out.file.write(out.pagesRoot, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(out.pageCount) + ">>");
    const int catalog = out.file.reserve();
    out.file.write(catalog, "<</Type /Catalog /Pages " + reference(out.pagesRoot) + ">>");
    const int information = out.file.reserve();
    std::string entries = "<<";
    // The key is put in as it is, so it must come with its slash, such as /Title; the value is
    // taken as UTF-8.
    for (const auto& [key, value] : info)
        entries += key + ' ' + QPDFObjectHandle::newUnicodeString(value).unparseBinary() + ' ';
    out.file.write(information, entries + ">>");
    out.file.finish(catalog, information);
    // Reached only if the file was finished; after a throw the writing stays until abandonWrite(),
    // a new beginWrite() or destruction.
    m_writing.reset();
}

// What the operations threw, as the reason of their failure.
template <typename Operation>
bool reporting(std::string& error, Operation operation)
{
    // Exceptions derived from std::exception end here and become false with a text; on success
    // error is left untouched.
    try {
        operation();
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

Work& work(void* made)
{
    return *static_cast<Work*>(made);
}

// Filled by position: the order must be that of the members of Functions. Lambdas without captures
// convert to the plain function pointers it holds.
const pdf_assembly::Functions kFunctions{
    // create
    [](std::string& error) -> void* {
        Work* made = nullptr;
        reporting(error, [&] { made = new Work; });
        return made;
    },
    // destroy
    [](void* made) { delete static_cast<Work*>(made); },
    // openImport
    [](void* made, const std::string& path, const std::string& password, std::string& error) {
        return reporting(error, [&] { work(made).openImport(path, password); });
    },
    // importing
    [](const void* made) { return static_cast<const Work*>(made)->importing(); },
    // importPage
    [](void* made, int page, double& width, double& height, int& handle, std::string& error) {
        return reporting(error, [&] { handle = work(made).importPage(page, width, height); });
    },
    // closeImport
    [](void* made) { work(made).closeImport(); },
    // beginWrite
    [](void* made, const std::string& target, bool packed, std::string& error) {
        return reporting(error, [&] { work(made).beginWrite(target, packed); });
    },
    // writePages
    [](void* made, const std::string& drawings, const std::vector<Assembler::Page>& pages, int optimizeResolution,
       std::string& error) {
        return reporting(error, [&] { work(made).writePages(drawings, pages, optimizeResolution); });
    },
    // endWrite
    [](void* made, const std::vector<std::pair<std::string, std::string>>& info, int optimizeResolution,
       std::string& error) { return reporting(error, [&] { work(made).endWrite(info, optimizeResolution); }); },
    // abandonWrite
    [](void* made) { work(made).abandonWrite(); },
    // tagFontSubsets
    [](const std::string& path, std::string& error) { return reporting(error, [&] { tagFontSubsetsOf(path); }); },
};

} // namespace

} // namespace pdf_internal

// C linkage keeps the name unmangled, so it must stay equal to kEntryName for a lookup by that
// name. The table is static and not to be freed.
extern "C" __attribute__((visibility("default"))) const pdf_assembly::Functions* kalvoraPdfAssembly()
{
    return &pdf_internal::kFunctions;
}
