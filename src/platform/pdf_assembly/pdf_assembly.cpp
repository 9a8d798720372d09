#include "platform/pdf_assembly/pdf_assembly.h"

#include <QImage>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace pdf_internal {

namespace {

struct State {
    QPDF output;
    std::unique_ptr<QPDF> importing;
    // The file being imported, as it stands: its path, size and time of change.
    std::string importingFile;
    bool copiedFromImporting = false;
    // Every file that pages were copied from stays readable until the document is written.
    std::vector<std::unique_ptr<QPDF>> imported;
    std::vector<QPDFObjectHandle> templates;
    // The copies made so far by file and page: a page imported again shares its fonts and pictures with the first.
    std::map<std::pair<std::string, int>, QPDFObjectHandle> copies;
};

QPDFObjectHandle::Rectangle rectangle(const Box& box)
{
    return {box.left, box.bottom, box.right, box.top};
}

// The largest size, in points, at which each picture is drawn, found by following the contents and the forms they
// draw.
class PictureSizes : public QPDFObjectHandle::ParserCallbacks {
public:
    using Sizes = std::map<QPDFObjGen, std::pair<double, double>>;

    PictureSizes(QPDFObjectHandle resources, QPDFMatrix ctm, Sizes& sizes, int depth)
        : m_resources(resources), m_ctm(ctm), m_sizes(sizes), m_depth(depth)
    {}

    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string name = object.getOperatorValue();
        if (name == "q") {
            m_saved.push_back(m_ctm);
        } else if (name == "Q" && !m_saved.empty()) {
            m_ctm = m_saved.back();
            m_saved.pop_back();
        } else if (name == "cm" && m_operands.size() == 6 && numbers()) {
            m_ctm.concat(QPDFMatrix(number(0), number(1), number(2), number(3), number(4), number(5)));
        } else if (name == "Do" && m_operands.size() == 1 && m_operands[0].isName()) {
            draw(m_operands[0].getName());
        }
        m_operands.clear();
    }
    void handleEOF() override {}

private:
    bool numbers()
    {
        for (auto& operand : m_operands)
            if (!operand.isNumber())
                return false;
        return true;
    }
    double number(size_t index) { return m_operands[index].getNumericValue(); }

    void draw(const std::string& name)
    {
        if (!m_resources.isDictionary())
            return;
        QPDFObjectHandle forms = m_resources.getKey("/XObject");
        QPDFObjectHandle object = forms.isDictionary() ? forms.getKey(name) : QPDFObjectHandle::newNull();
        if (object.isImage()) {
            auto& size = m_sizes[object.getObjGen()];
            size.first = std::max(size.first, std::hypot(m_ctm.a, m_ctm.b));
            size.second = std::max(size.second, std::hypot(m_ctm.c, m_ctm.d));
        } else if (object.isFormXObject() && m_depth < 20) {
            QPDFMatrix ctm = m_ctm;
            QPDFObjectHandle matrix = object.getDict().getKey("/Matrix");
            if (matrix.isMatrix())
                ctm.concat(QPDFMatrix(matrix.getArrayAsMatrix()));
            QPDFObjectHandle resources = object.getDict().getKey("/Resources");
            PictureSizes inner(resources.isDictionary() ? resources : m_resources, ctm, m_sizes, m_depth + 1);
            object.parseAsContents(&inner);
        }
    }

    QPDFObjectHandle m_resources;
    QPDFMatrix m_ctm;
    std::vector<QPDFMatrix> m_saved;
    std::vector<QPDFObjectHandle> m_operands;
    Sizes& m_sizes;
    int m_depth;
};

bool isName(QPDFObjectHandle object, const char* name)
{
    return object.isName() && object.getName() == name;
}

bool hasSubsetTag(const std::string& name)
{
    return name.size() > 8 && name[7] == '+' &&
           std::all_of(name.begin() + 1, name.begin() + 7, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Six capitals taken from the font's name and from the glyphs that its subset holds: two subsets of one font differ,
// also where one comes from a template, and the same file written again gets the same tags.
std::string subsetTag(const std::string& name, QPDFObjectHandle program)
{
    uint64_t hash = 14695981039346656037ULL;
    const auto add = [&hash](unsigned char c) { hash = (hash ^ c) * 1099511628211ULL; };
    for (const char c : name)
        add(static_cast<unsigned char>(c));
    const auto data = program.getRawStreamData();
    for (size_t i = 0; i < data->getSize(); ++i)
        add(data->getBuffer()[i]);
    std::string tag;
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += char('A' + hash % 26);
    return tag;
}

// The fonts that the drawings embed hold only the glyphs that they use: each gets the tag that marks such a subset
// in front of its name, in the font, in the font it stands for and in its descriptor.
void tagSubsets(QPDF& drawings)
{
    for (QPDFObjectHandle font : drawings.getAllObjects()) {
        if (!font.isDictionary() || !isName(font.getKey("/Type"), "/Font"))
            continue;
        QPDFObjectHandle subtype = font.getKey("/Subtype");
        // A composite font's descendant is named with it.
        if (isName(subtype, "/CIDFontType0") || isName(subtype, "/CIDFontType2"))
            continue;
        std::vector<QPDFObjectHandle> named{font};
        QPDFObjectHandle described = font;
        if (isName(subtype, "/Type0")) {
            QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
            if (!descendants.isArray() || descendants.getArrayNItems() != 1)
                continue;
            described = descendants.getArrayItem(0);
            named.push_back(described);
        }
        QPDFObjectHandle descriptor = described.getKey("/FontDescriptor");
        QPDFObjectHandle baseFont = described.getKey("/BaseFont");
        if (!descriptor.isDictionary() || !baseFont.isName() || hasSubsetTag(baseFont.getName()))
            continue;
        QPDFObjectHandle program;
        for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"})
            if (descriptor.getKey(key).isStream())
                program = descriptor.getKey(key);
        if (!program.isStream())
            continue;
        const QPDFObjectHandle name = QPDFObjectHandle::newName('/' + subsetTag(baseFont.getName(), program) + '+' +
                                                                baseFont.getName().substr(1));
        for (QPDFObjectHandle& each : named)
            each.replaceKey("/BaseFont", name);
        descriptor.replaceKey("/FontName", name);
    }
}

// Stores a picture of 8-bit RGB or grey anew at `resolution` dots per inch where it has more; others stay.
void downsample(QPDFObjectHandle image, std::pair<double, double> size, int resolution)
{
    QPDFObjectHandle dict = image.getDict();
    const std::string space = dict.getKey("/ColorSpace").isName() ? dict.getKey("/ColorSpace").getName() : "";
    const int components = space == "/DeviceRGB" ? 3 : space == "/DeviceGray" ? 1 : 0;
    if (!components || !dict.getKey("/BitsPerComponent").isInteger() ||
        dict.getKey("/BitsPerComponent").getIntValue() != 8 || dict.hasKey("/SMask") || dict.hasKey("/Mask") ||
        !dict.getKey("/Width").isInteger() || !dict.getKey("/Height").isInteger())
        return;
    const int width = dict.getKey("/Width").getIntValueAsInt();
    const int height = dict.getKey("/Height").getIntValueAsInt();
    const int wantedWidth = std::max(1, int(std::ceil(size.first / 72 * resolution)));
    const int wantedHeight = std::max(1, int(std::ceil(size.second / 72 * resolution)));
    if (width <= wantedWidth || height <= wantedHeight || width > 30000 || height > 30000)
        return;
    const auto data = image.getStreamData(qpdf_dl_all);
    const size_t line = size_t(width) * size_t(components);
    if (data->getSize() < line * size_t(height))
        return;
    const QImage source(data->getBuffer(), width, height, qsizetype(line),
                        components == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const QImage smaller = source.scaled(wantedWidth, wantedHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::string samples;
    samples.reserve(size_t(wantedWidth) * size_t(wantedHeight) * size_t(components));
    for (int y = 0; y < smaller.height(); ++y)
        samples.append(reinterpret_cast<const char*>(smaller.constScanLine(y)),
                       size_t(wantedWidth) * size_t(components));
    image.replaceStreamData(samples, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(wantedWidth));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(wantedHeight));
}

void downsamplePictures(QPDF& output, int resolution)
{
    PictureSizes::Sizes sizes;
    for (auto& page : QPDFPageDocumentHelper(output).getAllPages()) {
        PictureSizes walker(page.getAttribute("/Resources", false), QPDFMatrix(), sizes, 0);
        page.parseContents(&walker);
    }
    for (const auto& [id, size] : sizes)
        downsample(output.getObjectByObjGen(id), size, resolution);
}

// The work of one Assembler.
class Work {
public:
    Work() { d->output.emptyPDF(); }

    void openImport(const std::string& path, const std::string& password);
    bool importing() const { return d->importing != nullptr; }
    int importPage(int page, double& width, double& height);
    void closeImport();
    void write(const std::string& drawings, const std::vector<Assembler::Page>& pages,
               const std::vector<std::pair<std::string, std::string>>& info, int optimizeResolution,
               const std::string& target);

private:
    std::unique_ptr<State> d = std::make_unique<State>();
};

void Work::openImport(const std::string& path, const std::string& password)
{
    closeImport();
    auto source = std::make_unique<QPDF>();
    source->setSuppressWarnings(true);
    source->processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    if (QPDFPageDocumentHelper(*source).getAllPages().empty())
        throw std::runtime_error("the file has no pages");
    d->importing = std::move(source);
    d->copiedFromImporting = false;
    std::error_code noPath, noSize, noTime;
    const std::filesystem::path file(path);
    const auto canonical = std::filesystem::canonical(file, noPath);
    const auto size = std::filesystem::file_size(file, noSize);
    const auto changed = std::filesystem::last_write_time(file, noTime).time_since_epoch().count();
    d->importingFile = (noPath ? path : canonical.string()) + '\n' + (noSize ? "" : std::to_string(size)) + '\n' +
                       (noTime ? "" : std::to_string(changed));
}

int Work::importPage(int page, double& width, double& height)
{
    if (!d->importing)
        throw std::runtime_error("no file is open for importing");
    const auto pages = QPDFPageDocumentHelper(*d->importing).getAllPages();
    if (page < 1 || page > int(pages.size()))
        throw std::runtime_error("the file has no page " + std::to_string(page));
    QPDFPageObjectHelper source = pages[size_t(page - 1)];
    QPDFObjectHandle form = source.getFormXObjectForPage();
    const auto box = source.getTrimBox().getArrayAsRectangle();
    width = box.urx - box.llx;
    height = box.ury - box.lly;
    auto rotation = source.getAttribute("/Rotate", false);
    if (rotation.isInteger() && (rotation.getIntValue() / 90) % 2 != 0)
        std::swap(width, height);
    const auto copy = d->copies.find({d->importingFile, page});
    if (copy != d->copies.end()) {
        d->templates.push_back(copy->second);
    } else {
        d->templates.push_back(d->output.copyForeignObject(form));
        d->copies.emplace(std::pair{d->importingFile, page}, d->templates.back());
        d->copiedFromImporting = true;
    }
    return int(d->templates.size()) - 1;
}

void Work::closeImport()
{
    if (d->importing && d->copiedFromImporting)
        d->imported.push_back(std::move(d->importing));
    d->importing.reset();
}

void Work::write(const std::string& drawings, const std::vector<Assembler::Page>& pages,
                 const std::vector<std::pair<std::string, std::string>>& info, int optimizeResolution,
                 const std::string& target)
{
    QPDF& output = d->output;
    QPDF drawn;
    std::vector<QPDFObjectHandle> drawingForms;
    if (!drawings.empty()) {
        drawn.setSuppressWarnings(true);
        drawn.processFile(drawings.c_str());
        tagSubsets(drawn);
        for (auto& page : QPDFPageDocumentHelper(drawn).getAllPages())
            drawingForms.push_back(output.copyForeignObject(page.getFormXObjectForPage()));
    }
    QPDFPageDocumentHelper document(output);
    // The pages of a write that failed before this one.
    for (auto& page : document.getAllPages())
        document.removePage(page);
    for (const auto& page : pages) {
        QPDFObjectHandle object = output.makeIndirectObject(QPDFObjectHandle::newDictionary());
        object.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        object.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({0, 0, page.width, page.height}));
        QPDFObjectHandle forms = QPDFObjectHandle::newDictionary();
        QPDFPageObjectHelper helper(object);
        std::string content;
        int count = 0;
        for (const auto& item : page.items) {
            const std::string name = "/Fm" + std::to_string(count++);
            if (item.drawing >= 0) {
                forms.replaceKey(name, drawingForms.at(size_t(item.drawing)));
                content += "q " + name + " Do Q\n";
            } else {
                const auto& form = d->templates.at(size_t(item.templateHandle));
                forms.replaceKey(name, form);
                content += helper.placeFormXObject(form, name, rectangle(item.box), true, true, true);
            }
        }
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", forms);
        object.replaceKey("/Resources", resources);
        object.replaceKey("/Contents", QPDFObjectHandle::newStream(&output, content));
        if (!page.links.empty()) {
            QPDFObjectHandle annotations = QPDFObjectHandle::newArray();
            for (const auto& link : page.links) {
                QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
                action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
                action.replaceKey("/URI", QPDFObjectHandle::newString(link.url));
                QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
                annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
                annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
                annotation.replaceKey("/Rect", QPDFObjectHandle::newFromRectangle(rectangle(link.box)));
                annotation.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 0]"));
                annotation.replaceKey("/A", action);
                annotations.appendItem(output.makeIndirectObject(annotation));
            }
            object.replaceKey("/Annots", annotations);
        }
        document.addPage(helper, false);
    }
    QPDFObjectHandle information = output.makeIndirectObject(QPDFObjectHandle::newDictionary());
    for (const auto& [key, value] : info)
        information.replaceKey(key, QPDFObjectHandle::newUnicodeString(value));
    output.getTrailer().replaceKey("/Info", information);

    if (optimizeResolution > 0)
        downsamplePictures(output, optimizeResolution);
    QPDFWriter writer(output, target.c_str());
    writer.setObjectStreamMode(optimizeResolution > 0 ? qpdf_o_generate : qpdf_o_disable);
    writer.setCompressStreams(true);
    writer.setStreamDataMode(qpdf_s_compress);
    writer.write();
}

// What the operations threw, as the reason of their failure.
template <typename Operation>
bool reporting(std::string& error, Operation operation)
{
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
    // write
    [](void* made, const std::string& drawings, const std::vector<Assembler::Page>& pages,
       const std::vector<std::pair<std::string, std::string>>& info, int optimizeResolution, const std::string& target,
       std::string& error) {
        return reporting(error, [&] { work(made).write(drawings, pages, info, optimizeResolution, target); });
    },
};

} // namespace

} // namespace pdf_internal

extern "C" __attribute__((visibility("default"))) const pdf_assembly::Functions* kalvoraPdfAssembly()
{
    return &pdf_internal::kFunctions;
}
