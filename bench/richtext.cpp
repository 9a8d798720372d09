#include "bench/support/figures.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/window/window.h"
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

    // Twenty characters typed in the middle line, the document composed again after each.
    static void type(RichDocument& doc)
    {
        const auto paragraph = doc.getParagraph(doc.getParagraphCount() / 2);
        for (int key = 0; key < 20; ++key) {
            paragraph->setComposeLinesHint(3 + key);
            paragraph->insertString(3 + key, "x");
            doc.compose();
        }
    }
};

// The two sides of each figure take turns, so that a spell of load on the machine falls on both alike.
TEST_F(RichText, Composing)
{
    const auto [ours, theirs] = bench::inTurns([] { composed(kLines); }, [] { laidOut(kLines); });
    bench::report("richtext_compose_10000_lines_vs_qtextdocument", ours / theirs, 2);
}

TEST_F(RichText, Typing)
{
    auto [manyEditor, many] = composed(kLines);
    auto [fewEditor, few] = composed(kFewLines);
    const auto [inMany, inFew] = bench::inTurns([&] { type(*many); }, [&] { type(*few); }, 5);
    bench::report("richtext_type_in_line_5000_of_10000_vs_10_lines", inMany / inFew, 1.5);
}

// The editor control on a window, in edit view, holding that many lines.
struct EditorOnScreen {
    explicit EditorOnScreen(int lines)
    {
        window = makeRef<DesktopWindow>(DesktopWindow::Design{.size = {800, 152}});
        bar = window->add<DesktopScrollbar>({.name = "bar", .bounds = {0, 0, 16, 100}});
        editor = window->add<RichTextEditor>({.name = "editor", .bounds = {0, 0, 800, 152}});
        editor->DefaultFont = "Liberation Sans";
        editor->GetVerticalScrollbar.connect([this] { return bar; });
        window->finishOpening();
        editor->setEditViewMode(0.06);
        window->Show();
        QStringList text;
        for (int line = 0; line < lines; ++line)
            text << lineOf(line);
        editor->setText(text.join(QChar(13)));
        editor->update(true, true);
    }
    ~EditorOnScreen() { window->Close(); }

    // Keys in the middle line through the editor's key handling, each composed and drawn before the next.
    void type()
    {
        editor->setInsertionPoint(editor->getDoc()->getParagraphCount() / 2, 4, true);
        for (int key = 0; key < 20; ++key) {
            editor->callKeyDown("x");
            editor->updateDraw();
            editor->update(true, true);
        }
    }

    Ref<DesktopWindow> window;
    Ref<DesktopScrollbar> bar;
    Ref<RichTextEditor> editor;
};

TEST_F(RichText, TypingInTheEditor)
{
    EditorOnScreen many(kLines / 2);
    EditorOnScreen few(kFewLines);
    const auto [inMany, inFew] = bench::inTurns([&] { many.type(); }, [&] { few.type(); }, 5);
    bench::report("richtext_editor_key_in_line_2500_of_5000_vs_10_lines", inMany / inFew, 1.5);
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
