/*
 * Drives one run through 5000 random inserts, deletions and appends, makes the same change to a
 * UTF-32 string and compares the two after each step. The string has one element per character,
 * which is how the run is expected to count, so lengths and indexes match directly. The seed is
 * fixed, so a failing step comes up again on the next run of the test.
 */
#include "runs_fixture.h"

#include <QRandomGenerator>

namespace {

using RunEditing = RunsTest;

// Thousands of random edits against plain text kept beside the run, with characters of every width.
TEST_F(RunEditing, RandomEditsKeepTextAndLengthInStep)
{
    const std::u32string alphabet = U"ab é🙈\tß𝄞z";
    QRandomGenerator random(30);
    // Both ends are included, hence the + 1, as bounded() leaves out its upper limit.
    const auto pick = [&](qint64 low, qint64 high) { return low + qint64(random.bounded(quint32(high - low + 1))); };
    const auto piece = [&] {
        std::u32string text;
        for (qint64 i = pick(0, 3); i > 0; --i)
            text += alphabet[std::size_t(pick(0, qint64(alphabet.size()) - 1))];
        return text;
    };
    const auto qt = [](const std::u32string& text) { return QString::fromStdU32String(text); };

    const auto r = run("");
    std::u32string expected;
    for (int step = 0; step < 5000; ++step) {
        const qint64 length = qint64(expected.size());
        const qint64 start = pick(1, 4);
        // The run moves at each step. insertText and deleteText take paragraph positions and must
        // follow the move: with start 3 and at 2, position 4 inserts after the second character.
        // The other deletions count from the run's own first character.
        r->setPosition(start);
        switch (pick(0, 5)) {
        case 0: {
            const qint64 at = pick(0, length);
            const auto text = piece();
            r->insertText(start - 1 + at, qt(text));
            expected.insert(std::size_t(at), text);
            break;
        }
        case 1:
            if (length > 0) {
                const qint64 at = pick(1, length);
                r->deleteText(start - 1 + at);
                expected.erase(std::size_t(at - 1), 1);
            }
            break;
        case 2:
            if (length > 0) {
                const qint64 first = pick(1, length);
                const qint64 last = pick(first, length);
                r->deleteMid(first, last);
                expected.erase(std::size_t(first - 1), std::size_t(last - first + 1));
            }
            break;
        case 3: {
            const qint64 count = pick(0, length);
            // The argument is the number of characters kept on the left.
            r->deleteRight(count);
            if (length > 0)
                expected.resize(std::size_t(count));
            break;
        }
        case 4: {
            const qint64 from = pick(1, length + 1);
            // The argument is the first character that stays, so length + 1 empties the run.
            r->deleteLeft(from);
            if (length > 0)
                expected.erase(0, std::size_t(std::min(from - 1, length)));
            break;
        }
        default: {
            const auto text = piece();
            r->appendText(qt(text));
            expected += text;
            break;
        }
        }
        ASSERT_EQ(r->getText(false), qt(expected)) << "step " << step;
        ASSERT_EQ(r->getLength(), qint64(expected.size())) << "step " << step;
        const qint64 first = pick(1, qint64(expected.size()) + 1);
        // The range may be empty, with last one below first, or reach one past the end, where
        // substr cuts it off as getText must.
        const qint64 last = pick(first - 1, qint64(expected.size()) + 1);
        ASSERT_EQ(r->getText(first, last), qt(expected.substr(std::size_t(first - 1), std::size_t(last - first + 1))));
        ASSERT_GE(r->getWidth(1, 0), 0);
    }
}

} // namespace
