#include "platform/pdf_assembly/pdf_assembly.h"

#include <QByteArray>
#include <QImage>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

namespace pdf_internal {

namespace {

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

// A font that the drawings embed holds only the glyphs that they use: it gets the tag that marks such a subset in
// front of its name, in the font, in the font it stands for and in its descriptor.
void tagSubset(QPDFObjectHandle font)
{
    if (!font.isDictionary() || !isName(font.getKey("/Type"), "/Font"))
        return;
    QPDFObjectHandle subtype = font.getKey("/Subtype");
    // A composite font's descendant is named with it.
    if (isName(subtype, "/CIDFontType0") || isName(subtype, "/CIDFontType2"))
        return;
    std::vector<QPDFObjectHandle> named{font};
    QPDFObjectHandle described = font;
    if (isName(subtype, "/Type0")) {
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        if (!descendants.isArray() || descendants.getArrayNItems() != 1)
            return;
        described = descendants.getArrayItem(0);
        named.push_back(described);
    }
    QPDFObjectHandle descriptor = described.getKey("/FontDescriptor");
    QPDFObjectHandle baseFont = described.getKey("/BaseFont");
    if (!descriptor.isDictionary() || !baseFont.isName() || hasSubsetTag(baseFont.getName()))
        return;
    QPDFObjectHandle program;
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"})
        if (descriptor.getKey(key).isStream())
            program = descriptor.getKey(key);
    if (!program.isStream())
        return;
    const QPDFObjectHandle name =
        QPDFObjectHandle::newName('/' + subsetTag(baseFont.getName(), program) + '+' + baseFont.getName().substr(1));
    for (QPDFObjectHandle& each : named)
        each.replaceKey("/BaseFont", name);
    descriptor.replaceKey("/FontName", name);
}

// The fonts of the drawings' pages, found by their resources: the rest of the file is not read for them.
void tagSubsets(QPDF& drawings)
{
    std::set<QPDFObjGen> tagged;
    for (auto& page : QPDFPageDocumentHelper(drawings).getAllPages()) {
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
        if (!fonts.isDictionary())
            continue;
        for (auto [name, font] : fonts.ditems())
            if (!font.isIndirect() || tagged.insert(font.getObjGen()).second)
                tagSubset(font);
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

// Deflated as the FlateDecode filter reads it: the toolkit's compression less its four bytes of length.
std::string deflated(const std::string& data)
{
    const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(data.data()), qsizetype(data.size()), 6);
    return std::string(packed.constData() + 4, size_t(packed.size() - 4));
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::abs(value) < 0.00005 ? 0.0 : value);
    std::string result = text;
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.')
        result.pop_back();
    return result;
}

std::string reference(int object)
{
    return std::to_string(object) + " 0 R";
}

std::string boxText(const Box& box)
{
    return '[' + number(box.left) + ' ' + number(box.bottom) + ' ' + number(box.right) + ' ' + number(box.top) + ']';
}

// The file being written. Each object goes out as soon as it is made and is not kept: the file remembers only where
// each begins, for the table at its end. Packed, the objects that are no streams go a hundred at a time into
// compressed object streams, and the table is a stream too.
class FileWriter {
public:
    FileWriter(const std::string& target, bool packed) : m_file(std::fopen(target.c_str(), "wb")), m_packed(packed)
    {
        if (!m_file)
            throw std::runtime_error(std::strerror(errno)); // the caller names the file
        std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20);
        put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter()
    {
        if (m_file)
            std::fclose(m_file);
    }

    // The number of an object to be written later.
    int reserve()
    {
        m_offsets.push_back(0);
        return int(m_offsets.size());
    }

    void write(int object, const std::string& body)
    {
        if (m_packed) {
            m_packing.emplace_back(object, body);
            m_offsets.at(size_t(object) - 1) = kPacked;
            if (m_packing.size() >= kObjectsInAStream)
                pack();
            return;
        }
        begin(object);
        put(body);
        put("\nendobj\n");
    }

    void writeStream(int object, const std::string& dictionary, const std::string& data)
    {
        begin(object);
        put(dictionary);
        put("\nstream\n");
        put(data);
        put("\nendstream\nendobj\n");
    }

    // The table of the objects and the trailer; every object reserved and never written is null.
    void finish(int catalog, int info)
    {
        pack();
        for (size_t i = 0; i < m_offsets.size(); ++i)
            if (m_offsets[i] == 0)
                write(int(i) + 1, "null");
        pack();
        const std::string trailer = " /Root " + reference(catalog) + " /Info " + reference(info) + " /ID [<" +
                                    randomId() + "><" + randomId() + ">]";
        const uint64_t table = m_offset;
        if (m_packed) {
            const int object = reserve();
            m_offsets.back() = table;
            const std::string entries = deflated(crossReferences());
            writeStream(object,
                        "<</Type /XRef /Size " + std::to_string(m_offsets.size() + 1) + " /W [1 5 2]" + trailer +
                            " /Filter /FlateDecode /Length " + std::to_string(entries.size()) + ">>",
                        entries);
        } else {
            put("xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n");
            char line[24];
            for (const uint64_t offset : m_offsets) {
                std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
                put(line);
            }
            put("trailer\n<</Size " + std::to_string(m_offsets.size() + 1) + trailer + ">>\n");
        }
        put("startxref\n" + std::to_string(table) + "\n%%EOF\n");
        const bool flushed = std::fflush(m_file) == 0 && !std::ferror(m_file);
        const bool closed = std::fclose(std::exchange(m_file, nullptr)) == 0;
        if (!flushed || !closed)
            throw std::runtime_error(std::strerror(errno));
    }

private:
    static constexpr size_t kObjectsInAStream = 100;
    // The place of an object in an object stream: the stream's number shifted by 16 bits, and its index.
    static constexpr uint64_t kPacked = uint64_t(1) << 63;

    void begin(int object)
    {
        m_offsets.at(size_t(object) - 1) = m_offset;
        put(std::to_string(object) + " 0 obj\n");
    }

    void put(const std::string& text)
    {
        if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
            throw std::runtime_error(std::strerror(errno));
        m_offset += text.size();
    }

    void pack()
    {
        if (m_packing.empty())
            return;
        const int stream = reserve();
        std::string head;
        std::string bodies;
        for (size_t i = 0; i < m_packing.size(); ++i) {
            const auto& [object, body] = m_packing[i];
            head += std::to_string(object) + ' ' + std::to_string(bodies.size()) + ' ';
            bodies += body + '\n';
            m_offsets.at(size_t(object) - 1) = kPacked | (uint64_t(stream) << 16) | i;
        }
        const std::string data = deflated(head + bodies);
        writeStream(stream,
                    "<</Type /ObjStm /N " + std::to_string(m_packing.size()) + " /First " +
                        std::to_string(head.size()) + " /Filter /FlateDecode /Length " + std::to_string(data.size()) +
                        ">>",
                    data);
        m_packing.clear();
    }

    // The entries of the table as a stream of rows of 1, 5 and 2 bytes.
    std::string crossReferences() const
    {
        std::string rows;
        const auto row = [&rows](int type, uint64_t second, unsigned third) {
            rows += char(type);
            for (int shift = 32; shift >= 0; shift -= 8)
                rows += char((second >> shift) & 0xFF);
            rows += char((third >> 8) & 0xFF);
            rows += char(third & 0xFF);
        };
        row(0, 0, 0xFFFF);
        for (const uint64_t offset : m_offsets)
            if (offset & kPacked)
                row(2, (offset & ~kPacked) >> 16, unsigned(offset & 0xFFFF));
            else
                row(1, offset, 0);
        return rows;
    }

    static std::string randomId()
    {
        std::random_device random;
        char part[12];
        std::string id;
        for (int i = 0; i < 4; ++i) {
            std::snprintf(part, sizeof part, "%08x", unsigned(random()));
            id += part;
        }
        return id;
    }

    std::FILE* m_file;
    const bool m_packed;
    uint64_t m_offset = 0;
    std::vector<uint64_t> m_offsets;
    std::vector<std::pair<int, std::string>> m_packing;
};

// The numbers in the written file of the objects of one PDF file, given as they are met; what was met and not yet
// written waits until writePending().
class Numbering {
public:
    explicit Numbering(FileWriter& file) : m_file(file) {}

    int numberOf(QPDFObjectHandle object)
    {
        const auto [at, added] = m_numbers.try_emplace(object.getObjGen(), 0);
        if (added) {
            at->second = m_file.reserve();
            m_pending.emplace_back(object, at->second);
        }
        return at->second;
    }

    // What was met, and what that meets in turn.
    void writePending()
    {
        while (!m_pending.empty()) {
            auto [object, written] = m_pending.back();
            m_pending.pop_back();
            write(object, written);
        }
    }

private:
    void write(QPDFObjectHandle object, int written)
    {
        if (!object.isStream()) {
            std::string body;
            direct(body, object);
            m_file.write(written, body);
            return;
        }
        const auto raw = object.getRawStreamData();
        std::string data(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
        QPDFObjectHandle dictionary = object.getDict();
        std::string head = "<<";
        for (auto [key, value] : dictionary.ditems())
            if (key != "/Length")
                entry(head, key, value);
        if (dictionary.getKey("/Filter").isNull() && dictionary.getKey("/DecodeParms").isNull()) {
            data = deflated(data);
            head += "/Filter /FlateDecode ";
        }
        m_file.writeStream(written, head + "/Length " + std::to_string(data.size()) + ">>", data);
    }

    void entry(std::string& out, const std::string& key, QPDFObjectHandle value)
    {
        if (value.isNull())
            return;
        out += QPDFObjectHandle::newName(key).unparse();
        out += ' ';
        item(out, value);
        out += ' ';
    }

    void item(std::string& out, QPDFObjectHandle object)
    {
        if (object.isIndirect())
            out += reference(numberOf(object));
        else
            direct(out, object);
    }

    void direct(std::string& out, QPDFObjectHandle object)
    {
        if (object.isArray()) {
            out += '[';
            for (auto each : object.aitems()) {
                item(out, each);
                out += ' ';
            }
            out += ']';
        } else if (object.isDictionary()) {
            out += "<<";
            for (auto [key, value] : object.ditems())
                entry(out, key, value);
            out += ">>";
        } else if (object.isString()) {
            out += object.unparseBinary();
        } else {
            out += object.unparse();
        }
    }

    FileWriter& m_file;
    std::map<QPDFObjGen, int> m_numbers;
    std::vector<std::pair<QPDFObjectHandle, int>> m_pending;
};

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
    Writing(const std::string& target, bool packed) : file(target, packed), pagesRoot(file.reserve()) {}

    FileWriter file;
    int pagesRoot;
    std::vector<int> leaves;
    int64_t pageCount = 0;
    std::map<const Source*, Numbering> templateObjects;
    // How large each template's pictures are drawn, and the placements already measured.
    std::map<const Source*, PictureSizes::Sizes> templatePictures;
    std::set<std::pair<int, std::string>> measured;

    Numbering& numbering(const Source* source) { return templateObjects.try_emplace(source, file).first->second; }
};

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

    std::vector<std::unique_ptr<Source>> m_sources;
    // Opened, and no page taken from it yet.
    std::unique_ptr<Source> m_fresh;
    Source* m_importing = nullptr;
    std::vector<Template> m_templates;
    // The template of each page imported so far, by file and page: a page imported again is the same template.
    std::map<std::pair<std::string, int>, int> m_copies;
    std::unique_ptr<Writing> m_writing;
    // A page of no document, by which templates are placed.
    QPDFPageObjectHelper m_placing{QPDFObjectHandle::parse("<</Type /Page /MediaBox [0 0 612 792]>>")};
};

void Work::openImport(const std::string& path, const std::string& password)
{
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
    if (rotation.isInteger() && (rotation.getIntValue() / 90) % 2 != 0)
        std::swap(width, height);
    const auto [copy, added] = m_copies.try_emplace({m_importing->identity, page}, int(m_templates.size()));
    if (added) {
        m_templates.push_back({m_importing, source.getFormXObjectForPage()});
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
    if (!writing().measured.emplace(handle, placement.unparse()).second)
        return;
    Template& form = m_templates.at(size_t(handle));
    QPDFMatrix ctm = placement;
    QPDFObjectHandle dictionary = form.form.getDict();
    if (dictionary.getKey("/Matrix").isMatrix())
        ctm.concat(QPDFMatrix(dictionary.getKey("/Matrix").getArrayAsMatrix()));
    PictureSizes walker(dictionary.getKey("/Resources"), ctm, writing().templatePictures[form.source], 1);
    form.form.parseAsContents(&walker);
}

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
                content +=
                    m_placing.placeFormXObject(form.form, name, rectangle(item.box), placement, true, true, true);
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
    if (optimizeResolution > 0)
        for (const auto& [source, sizes] : out.templatePictures)
            for (const auto& [id, size] : sizes)
                downsample(source->pdf->getObjectByObjGen(id), size, optimizeResolution);
    for (auto& [source, objects] : out.templateObjects)
        objects.writePending();
    std::string kids;
    for (const int leaf : out.leaves)
        kids += reference(leaf) + ' ';
    out.file.write(out.pagesRoot, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(out.pageCount) + ">>");
    const int catalog = out.file.reserve();
    out.file.write(catalog, "<</Type /Catalog /Pages " + reference(out.pagesRoot) + ">>");
    const int information = out.file.reserve();
    std::string entries = "<<";
    for (const auto& [key, value] : info)
        entries += key + ' ' + QPDFObjectHandle::newUnicodeString(value).unparseBinary() + ' ';
    out.file.write(information, entries + ">>");
    out.file.finish(catalog, information);
    m_writing.reset();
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

// Written aside and renamed, so that a failure leaves the file as it was.
void tagFontSubsetsOf(const std::string& path)
{
    const std::string aside = path + ".tagging";
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        tagSubsets(pdf);
        QPDFWriter writer(pdf, aside.c_str());
        writer.write();
    } catch (...) {
        std::remove(aside.c_str());
        throw;
    }
    std::error_code failure;
    std::filesystem::rename(aside, path, failure);
    if (failure) {
        std::remove(aside.c_str());
        throw std::runtime_error(failure.message());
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

extern "C" __attribute__((visibility("default"))) const pdf_assembly::Functions* kalvoraPdfAssembly()
{
    return &pdf_internal::kFunctions;
}
