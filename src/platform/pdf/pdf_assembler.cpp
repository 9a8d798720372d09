#include "platform/pdf/pdf_assembler.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>

namespace pdf_internal {

struct Assembler::State {
    QPDF output;
    std::unique_ptr<QPDF> importing;
    // Every imported file stays readable until the document is written.
    std::vector<std::unique_ptr<QPDF>> imported;
    std::vector<QPDFObjectHandle> templates;
};

namespace {

QPDFObjectHandle::Rectangle rectangle(const Box& box)
{
    return {box.left, box.bottom, box.right, box.top};
}

} // namespace

Assembler::Assembler() : d(std::make_unique<State>())
{
    d->output.emptyPDF();
}

Assembler::~Assembler() = default;

void Assembler::openImport(const std::string& path, const std::string& password)
{
    closeImport();
    auto source = std::make_unique<QPDF>();
    source->setSuppressWarnings(true);
    source->processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    if (QPDFPageDocumentHelper(*source).getAllPages().empty())
        throw std::runtime_error("the file has no pages");
    d->importing = std::move(source);
}

bool Assembler::importing() const
{
    return d->importing != nullptr;
}

int Assembler::importPage(int page, double& width, double& height)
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
    d->templates.push_back(d->output.copyForeignObject(form));
    return int(d->templates.size()) - 1;
}

void Assembler::closeImport()
{
    if (d->importing)
        d->imported.push_back(std::move(d->importing));
}

int Assembler::templateCount() const
{
    return int(d->templates.size());
}

void Assembler::write(const std::string& drawings, const std::vector<Page>& pages,
                      const std::vector<std::pair<std::string, std::string>>& info, bool objectStreams,
                      const std::string& target)
{
    QPDF& output = d->output;
    QPDF drawn;
    std::vector<QPDFObjectHandle> drawingForms;
    if (!drawings.empty()) {
        drawn.setSuppressWarnings(true);
        drawn.processFile(drawings.c_str());
        for (auto& page : QPDFPageDocumentHelper(drawn).getAllPages())
            drawingForms.push_back(output.copyForeignObject(page.getFormXObjectForPage()));
    }
    QPDFPageDocumentHelper document(output);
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

    QPDFWriter writer(output, target.c_str());
    writer.setObjectStreamMode(objectStreams ? qpdf_o_generate : qpdf_o_disable);
    writer.setCompressStreams(true);
    writer.setStreamDataMode(qpdf_s_compress);
    writer.write();
}

} // namespace pdf_internal
