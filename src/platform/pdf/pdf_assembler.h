// The part of writing that works on PDF objects: importing pages of other files and putting the pages together.
// Kept apart, in plain C++17, because the PDF library's headers do not compile as C++20. The work is done by a module
// that is loaded when first needed (platform/pdf_assembly): where it cannot be, each operation that needs it throws.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pdf_internal {

struct Box {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

class Assembler {
public:
    struct Item {
        // One of the pages of the drawings file, or a template.
        int drawing = -1;
        int templateHandle = -1;
        Box box;
    };
    struct Link {
        Box box;
        std::string url;
    };
    struct Page {
        double width = 0;
        double height = 0;
        std::vector<Item> items;
        std::vector<Link> links;
    };

    Assembler();
    ~Assembler();

    // Each throws std::exception with a message.
    void openImport(const std::string& path, const std::string& password);
    bool importing() const;
    // The template's handle; its size, turned as the page is shown.
    int importPage(int page, double& width, double& height);
    void closeImport();

    // Writing a file, a few hundred pages at a time: what each call writes goes to the file and is not kept, but for
    // the templates, which endWrite writes once after the last page. The drawings file of those pages may be empty
    // when nothing was drawn on them. A packed file has its objects in object streams. An optimising resolution above
    // 0 stores pictures at no more dots per inch than that at the largest size at which they are drawn; it must be the
    // same in every call of one file.
    void beginWrite(const std::string& target, bool packed);
    void writePages(const std::string& drawings, const std::vector<Page>& pages, int optimizeResolution);
    void endWrite(const std::vector<std::pair<std::string, std::string>>& info, int optimizeResolution);
    // Closes the file unfinished; the caller removes it.
    void abandonWrite();

private:
    struct State;
    // The module's document, made by the first operation that needs it.
    void* work();

    std::unique_ptr<State> d;
};

// Gives the font subsets that a PDF file of another writer embeds, as the toolkit's printing to a file does, the tag
// that marks a subset in front of their names. Throws std::exception with a message; the file is then as it was.
void tagFontSubsets(const std::string& path);

} // namespace pdf_internal
