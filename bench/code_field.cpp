/*
 * Measures the script field in two ways: typing in the middle of a long script against typing in a
 * short one, and colouring a whole script against a bare regular expression pass over the same
 * lines. Each test opens its fields in windows of one fixed size, so that the painting is alike.
 * The slower parts of the setup stay outside the timings, and the fastest of several runs is kept.
 * The typing test also checks the text afterwards, so that keys which went astray cannot pass as
 * fast ones.
 */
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

    // Keys typed in the middle line, each coloured, composed and painted before the next. The field takes the keys
    // first, which is not counted.
    double typingSeconds(RichScriptField& field)
    {
        // The test has two such windows open and alternates between them, so each run must
        // activate its own window again before the keys are typed.
        activate(*field.Window()->shell());
        field.SetFocus();
        settle();
        // Each run starts at offset 4 of the middle paragraph, in front of what earlier runs typed
        // there. The inserted letters therefore stay in one unbroken stretch.
        field.setInsertionPoint(field.getDoc()->getParagraphCount() / 2, 4, true);
        return bench::seconds(
            [&] {
                for (int key = 0; key < 20; ++key) {
                    type("x");
                    // Updating and repainting inside the loop makes each key pay its full cost.
                    // Done once after the loop, the twenty keys would share a single pass.
                    field.update(true, true);
                    field.Refresh(true);
                }
            },
            1);
    }
};

// The two fields take turns, so that a spell of load on the machine falls on both alike.
TEST_F(CodeField, TypingInALongScript)
{
    const auto many = open(kLines);
    const auto few = open(kFewLines);
    double inMany = std::numeric_limits<double>::max();
    double inFew = inMany;
    for (int run = 0; run < 5; ++run) {
        inMany = std::min(inMany, typingSeconds(*many));
        inFew = std::min(inFew, typingSeconds(*few));
    }
    for (const auto& field : {many, few}) {
        const auto& doc = *field->getDoc();
        // Five runs of 20 keys leave 100 letters from offset 4 on, in both fields.
        EXPECT_EQ(doc.getParagraph(doc.getParagraphCount() / 2)->getText(false).mid(4, 100), QString(100, QChar(u'x')));
    }
    bench::report("code_field_key_in_line_2500_of_5000_vs_10_lines", inMany / inFew, 1.5);
}

// The field's side includes composing the paragraphs as well as colouring them, while the
// pattern's side only finds the matches.
TEST_F(CodeField, ColouringFromScratch)
{
    const auto field = open(kLines);
    const auto doc = field->getDoc();
    // The lines are copied out beforehand, so that reading them from the document does not count
    // towards the pattern's time.
    QStringList lines;
    for (qint64 i = 0; i < doc->getParagraphCount(); ++i)
        lines << doc->getParagraph(i)->getText(false);

    double ours = std::numeric_limits<double>::max();
    for (int run = 0; run < 5; ++run) {
        // Composing leaves nothing dirty for the next run, so all paragraphs are marked again each
        // time, outside the timing.
        doc->markAllParagraphsDirty();
        ours = std::min(ours, bench::seconds([&] { field->composeDirtyParagraphs(); }, 1));
    }
    QRegularExpression pattern(scriptSyntax::kColouringPattern, QRegularExpression::CaseInsensitiveOption |
                                                                    QRegularExpression::UseUnicodePropertiesOption);
    // Compiles the pattern now instead of at its first match, which would fall into the timing.
    pattern.optimize();
    // Summing the lengths gives the pass a result that is used, and the check below it shows that
    // the pattern matched at all.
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
