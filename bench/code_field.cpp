#include "bench/support/samples.h"
#include "controls/fields/code/script_field.h"
#include "controls/fields/code/script_syntax.h"
#include "richtext/document/rich_document.h"
#include "richtext/model/rich_paragraph.h"
#include "support/driver.h"

#include <QRegularExpression>

namespace {

constexpr int kLines = 5'000;
constexpr int kFewLines = 10;

// About ten lines high, so that both scripts fill it and a redraw paints as much of either.
class CodeWindow : public DesktopWindow {
public:
    CodeWindow() : DesktopWindow({.title = "Script", .size = {800, 152}}) {}
    Ref<RichScriptField> field = add<RichScriptField>({"code", {0, 0, 800, 152}, Lock::All});
};

class CodeField : public WindowTest {
protected:
    Ref<RichScriptField> open(int lines)
    {
        const auto window = makeWindow<CodeWindow>();
        window->Show();
        settle();
        window->field->setText(bench::scriptOf(lines));
        settle();
        return window->field;
    }

    // Keys typed in the middle line, each coloured, composed and painted before the next.
    double typingSeconds(RichScriptField& field)
    {
        const qint64 middle = field.getDoc()->getParagraphCount() / 2;
        click(refTo(&field));
        field.setInsertionPoint(middle, 4, true);
        return bench::seconds(
            [&] {
                for (int key = 0; key < 20; ++key) {
                    type("x");
                    field.update(true, true);
                    field.Refresh(true);
                }
            },
            5);
    }
};

TEST_F(CodeField, TypingInALongScript)
{
    const auto many = open(kLines);
    const double inMany = typingSeconds(*many);
    const auto few = open(kFewLines);
    const double inFew = typingSeconds(*few);
    bench::report("code_field_key_in_line_2500_of_5000_vs_10_lines", inMany / inFew, 1.5);
}

TEST_F(CodeField, ColouringFromScratch)
{
    const auto field = open(kLines);
    const auto doc = field->getDoc();
    QStringList lines;
    for (qint64 i = 0; i < doc->getParagraphCount(); ++i)
        lines << doc->getParagraph(i)->getText(false);

    double ours = std::numeric_limits<double>::max();
    for (int run = 0; run < 5; ++run) {
        doc->markAllParagraphsDirty();
        ours = std::min(ours, bench::seconds([&] { field->composeDirtyParagraphs(); }, 1));
    }
    QRegularExpression pattern(scriptSyntax::kColouringPattern, QRegularExpression::CaseInsensitiveOption |
                                                                    QRegularExpression::UseUnicodePropertiesOption);
    pattern.optimize();
    qsizetype matched = 0;
    const double theirs = bench::seconds(
        [&] {
            for (const QString& line : lines)
                for (auto matches = pattern.globalMatch(line); matches.hasNext();)
                    matched += matches.next().capturedLength(0);
        },
        5);
    EXPECT_GT(matched, 0);
    bench::report("code_field_colour_5000_lines_vs_pattern_pass", ours / theirs, 2);
}

} // namespace
