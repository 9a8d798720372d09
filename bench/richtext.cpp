#include "bench/support/figures.h"
#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_paragraph.h"
#include "support/driver.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <malloc.h>

namespace {

constexpr int kLines = 10'000;
constexpr int kFewLines = 10;
// The text column of a letter page with margins of an inch, in points.
constexpr double kWidth = 6.5 * 72;

// Lines of a script, as the code field holds them: of varied length, some longer than the column.
QString lineOf(int index)
{
    static const QString words[] = {"Dim", "total", "As", "Integer", "=", "price", "*", "count", "'", "sum"};
    QString line;
    for (int word = 0; word < 6 + index % 17; ++word)
        line += words[(index + word * 7) % 10] + ' ';
    return line;
}

double allocatedMegabytes()
{
    const auto heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / (1024 * 1024);
}

class RichText : public testing::Test {
protected:
    static void SetUpTestSuite() { Driver::startToolkit(); }

    // A composed document of plain lines, one paragraph each.
    static std::pair<Ref<RichTextEditor>, Ref<RichDocument>> composed(int lines)
    {
        auto editor = makeRef<RichTextEditor>();
        editor->DefaultFont = "Liberation Sans";
        auto doc = makeRef<RichDocument>(editor);
        editor->setDoc(doc);
        for (int line = 0; line < lines; ++line)
            doc->addNewParagraph()->addText(lineOf(line));
        doc->compose();
        return {editor, doc};
    }

    static std::unique_ptr<QTextDocument> laidOut(int lines)
    {
        QStringList text;
        for (int line = 0; line < lines; ++line)
            text << lineOf(line);
        auto document = std::make_unique<QTextDocument>();
        document->setDefaultFont(QFont("Liberation Sans", 12));
        document->setPlainText(text.join('\n'));
        document->setTextWidth(kWidth);
        document->documentLayout()->documentSize();
        return document;
    }

    // A character typed in the middle line, and the document composed again.
    static double typingSeconds(RichDocument& doc)
    {
        const auto paragraph = doc.getParagraph(doc.getParagraphCount() / 2);
        return bench::seconds(
            [&] {
                for (int key = 0; key < 20; ++key) {
                    paragraph->setComposeLinesHint(3 + key);
                    paragraph->insertString(3 + key, "x");
                    doc.compose();
                }
            },
            5);
    }
};

TEST_F(RichText, Composing)
{
    const double ours = bench::seconds([] { composed(kLines); });
    const double theirs = bench::seconds([] { laidOut(kLines); });
    bench::report("richtext_compose_10000_lines_vs_qtextdocument", ours / theirs, 2);
}

TEST_F(RichText, Typing)
{
    auto [manyEditor, many] = composed(kLines);
    auto [fewEditor, few] = composed(kFewLines);
    bench::report("richtext_type_in_line_5000_of_10000_vs_10_lines", typingSeconds(*many) / typingSeconds(*few), 1.5);
}

TEST_F(RichText, Memory)
{
    malloc_trim(0);
    double before = allocatedMegabytes();
    auto ours = composed(kLines);
    const double oursMegabytes = allocatedMegabytes() - before;
    before = allocatedMegabytes();
    const auto theirs = laidOut(kLines);
    const double theirsMegabytes = allocatedMegabytes() - before;
    bench::report("richtext_10000_lines_memory_vs_qtextdocument", oursMegabytes / theirsMegabytes, 2);
}

} // namespace
