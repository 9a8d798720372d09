// Tagging the embedded fonts of a file as subsets, by their names and the glyphs that they hold, and mending the text
// that their glyphs stand for.
#include "platform/pdf_assembly/pdf_subset_tags.h"

#include "platform/pdf_assembly/pdf_text_maps.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <vector>

namespace pdf_internal {

namespace {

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

} // namespace

void tagSubsets(QPDF& drawings)
{
    std::set<QPDFObjGen> tagged;
    for (auto& page : QPDFPageDocumentHelper(drawings).getAllPages()) {
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
        if (!fonts.isDictionary())
            continue;
        for (auto [name, font] : fonts.ditems())
            if (!font.isIndirect() || tagged.insert(font.getObjGen()).second) {
                mendTextMap(font);
                tagSubset(font);
            }
    }
}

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

} // namespace pdf_internal
