#include "bench/support/figures.h"
#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/rtf/rich_rtf.h"
#include "support/driver.h"

namespace {

// Paragraphs as a word processor writes them: runs in two fonts, faces and colours, escaped and Unicode characters,
// a tab now and then. `text` receives the same paragraphs as plain lines.
QByteArray rtfOf(qint64 bytes, QStringList& text)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Liberation Sans;}"
                     "{\\f1\\froman\\fcharset0 Liberation Serif;}}{\\colortbl;\\red200\\green10\\blue20;}\n";
    for (int line = 0; rtf.size() < bytes; ++line) {
        rtf += "\\pard\\plain\\f0\\fs24 Line ";
        rtf += QByteArray::number(line);
        rtf += " of the {\\b bold} and {\\i\\cf1 red italic} caf\\'e9 text\\tab with \\u8364\\'80 euros and "
               "{\\f1 another font} in it.\\par\n";
        text << QString("Line %1 of the bold and red italic caf\u00e9 text\twith \u20ac euros and another font in it.")
                    .arg(line);
    }
    return rtf + "}";
}

class RichTextRtf : public testing::Test {
protected:
    static void SetUpTestSuite() { Driver::startToolkit(); }

    static std::pair<Ref<RichTextEditor>, Ref<RichDocument>> empty()
    {
        auto editor = makeRef<RichTextEditor>();
        auto doc = makeRef<RichDocument>(editor);
        editor->setDoc(doc);
        doc->addNewParagraph();
        doc->setInsertionPoint(0, 0, false);
        return {editor, doc};
    }

    static double reading(const QByteArray& rtf)
    {
        return bench::seconds(
            [&] {
                auto [editor, doc] = empty();
                RichRtf::setRTF(*doc, rtf);
            },
            1);
    }
};

TEST_F(RichTextRtf, Reading)
{
    QStringList small, large;
    const QByteArray one = rtfOf(1'000'000, small);
    const QByteArray ten = rtfOf(10'000'000, large);
    const auto plain = [&] {
        auto [editor, doc] = empty();
        doc->removeAllParagraphs();
        for (const QString& line : small)
            doc->addNewParagraph()->addText(line);
    };
    // The three are taken in turns, the fastest of each, so that a busy moment of the machine falls on all alike.
    double oneSeconds = 1e9, tenSeconds = 1e9, plainSeconds = 1e9;
    for (int round = 0; round < 5; ++round) {
        oneSeconds = std::min(oneSeconds, reading(one));
        plainSeconds = std::min(plainSeconds, bench::seconds(plain, 1));
        tenSeconds = std::min(tenSeconds, reading(ten));
    }
    std::printf("seconds: 1 MB %.3f, 10 MB %.3f, plain %.3f\n", oneSeconds, tenSeconds, plainSeconds);
    bench::report("richtext_rtf_read_10_vs_1_megabyte", tenSeconds / oneSeconds, 11);
    bench::report("richtext_rtf_read_1_megabyte_vs_its_plain_text", oneSeconds / plainSeconds, 3);
}

// One paragraph of many short groups: its runs go into the paragraph at once, so that twice the pairs cost about twice
// the time.
TEST_F(RichTextRtf, ReadingOneLongParagraph)
{
    const auto pairs = [](int count) {
        QByteArray rtf = "{\\rtf1\\ansi ";
        for (int i = 0; i < count; ++i)
            rtf += "{\\b a}{\\i b}";
        return rtf + "}";
    };
    const QByteArray half = pairs(25'000), whole = pairs(50'000);
    double halfSeconds = 1e9, wholeSeconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        halfSeconds = std::min(halfSeconds, reading(half));
        wholeSeconds = std::min(wholeSeconds, reading(whole));
    }
    std::printf("seconds: 25,000 pairs %.3f, 50,000 pairs %.3f\n", halfSeconds, wholeSeconds);
    bench::report("richtext_rtf_read_paragraph_50000_vs_25000_pairs", wholeSeconds / halfSeconds, 2.5);
}

} // namespace
