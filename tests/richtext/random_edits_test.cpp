// Random edits of a small document, each followed by composition: every paragraph passes its own audit, its lines
// cover its text, and its text is what the same edits make of plain strings.
#include "paragraph_fixture.h"

#include <random>

namespace {

// Holds a document and a model of it, one string in expected for each paragraph at the same index.
// The strings are UTF-32 because the document counts a character outside the basic plane, such as
// the emoji, as one, where a QString would count two.
class RandomEdits : public ParagraphFixture {
protected:
    RandomEdits()
    {
        // Leaves 2.2 of the page width for the left margin and the text together, a narrow column
        // in which few words fit on a line.
        doc->margins.right = doc->docMargins.pageWidth - 1 - 1.2;
        for (const auto& text : {"first paragraph of words", "", "\tsecond\twith tabs", "caf\u00e9 \U0001F600 end"})
            expected.push_back(QString::fromUtf8(text).toStdU32String());
        for (const auto& text : expected)
            add(QString::fromStdU32String(text));
        doc->compose();
    }

    // Both ends are included, and from must not exceed to, or the distribution's behaviour is
    // undefined.
    qint64 pick(qint64 from, qint64 to) { return std::uniform_int_distribution<qint64>(from, to)(random); }

    RichParagraph& paragraphAt(qint64 index) { return *doc->paragraphs[size_t(index)]; }

    // One edit, made to the document and to the strings that model it.
    void edit()
    {
        const qint64 index = pick(0, doc->getParagraphCount() - 1);
        auto& paragraph = paragraphAt(index);
        auto& text = expected[size_t(index)];
        const qint64 length = qint64(text.size());
        // A gap between characters, from 0 before the first to length after the last. Deletions
        // below count characters from 1 instead, hence their "- 1" in the model.
        const qint64 offset = pick(0, length);
        static const std::u32string pieces[] = {U"a", U"word ", U" ", U"\U0001F600", U"xyz"};
        // Two of the ten equally likely values insert text, so pieces go in twice as often as any
        // other edit is picked.
        switch (pick(0, 9)) {
        case 0:
        case 1: {
            const auto& piece = pieces[pick(0, 4)];
            paragraph.setComposeLinesHint(offset);
            paragraph.insertString(offset, QString::fromStdU32String(piece));
            text.insert(size_t(offset), piece);
            break;
        }
        case 2:
            paragraph.insertTabCharacter(offset);
            text.insert(size_t(offset), U"\t");
            break;
        case 3:
            if (length > 0) {
                const qint64 position = pick(1, length);
                paragraph.deleteCharacter(position);
                text.erase(size_t(position - 1), 1);
            }
            break;
        case 4: {
            // The largest last is length and the smallest is first - 1, which is an empty range.
            // For an empty text this gives first 1 and last 0, and nothing is erased; 2 to 4 of
            // five characters erases indexes 1 to 3.
            const qint64 first = pick(1, std::max<qint64>(length, 1)), last = pick(first - 1, length);
            paragraph.deleteSegment(first, last);
            paragraph.makeDirty();
            if (last >= first)
                text.erase(size_t(first - 1), size_t(last - first + 1));
            break;
        }
        case 5: {
            // The ends are picked independently, so reversed and empty ranges occur too. The model
            // stays untouched: styling must not alter the text.
            const qint64 first = pick(0, length), last = pick(0, length);
            paragraph.changeStyle(first, last, pick(0, 6), pick(0, 1) == 1);
            paragraph.changeSize(first, last, pick(8, 30));
            break;
        }
        case 6:
            // Splits runs only, at places up to one past the length; the text must stay the same.
            paragraph.findAndSplitSegment(pick(0, length + 1));
            paragraph.makeDirty();
            break;
        case 7: {
            // The paragraph breaks in two, as a typed return breaks it.
            auto rest = paragraph.getLeftOvers(offset + 1);
            // The rest is taken from offset + 1, counted from 1: a break at 2 in "abcd" moves "cd"
            // on. The new paragraph is built from the old one, so its items are cleared before the
            // rest goes in.
            auto next = makeRef<RichParagraph>(editor, index + 1, paragraph);
            next->clearItems(-1);
            next->addObjects(rest);
            doc->insertParagraph(index + 1, next);
            // Inserting may reallocate the vector and leave text dangling, so the tail is copied
            // first and the shortening below goes through the index.
            expected.insert(expected.begin() + index + 1, text.substr(size_t(offset)));
            expected[size_t(index)].resize(size_t(offset));
            break;
        }
        case 8:
            if (index + 1 < doc->getParagraphCount()) {
                // The break after it is deleted.
                paragraph.addParagraph(paragraphAt(index + 1));
                // Removed only after its content has been joined to the paragraph before it. The
                // last paragraph has no break after it, and then nothing happens.
                doc->removeParagraph(index + 1);
                text += expected[size_t(index + 1)];
                expected.erase(expected.begin() + index + 1);
            }
            break;
        case 9:
            paragraph.setAlignment(Alignment_Type(pick(0, 3)));
            // From -0.25 to 0.5 in eighths, so hanging indents occur as well.
            paragraph.setFirstIndent(double(pick(-2, 4)) / 8);
            break;
        }
    }

    // A fixed seed repeats the same edits on each run with the same standard library, so the step
    // in a failure message can be reached again.
    std::mt19937 random{20261228};
    std::vector<std::u32string> expected;
};

TEST_F(RandomEdits, LeaveEveryParagraphConsistent)
{
    for (int step = 0; step < 1500; ++step) {
        edit();
        doc->compose();
        ASSERT_EQ(doc->getParagraphCount(), qint64(expected.size()));
        for (qint64 i = 0; i < doc->getParagraphCount(); ++i) {
            const auto& paragraph = paragraphAt(i);
            ASSERT_TRUE(paragraph.isConsistent()) << "step " << step << "\n" << paragraph.dump().toStdString();
            ASSERT_TRUE(linesCover(paragraph)) << "step " << step;
            ASSERT_EQ(paragraph.getText(false).toStdU32String(), expected[size_t(i)]) << "step " << step;
            ASSERT_EQ(paragraph.getLength(), qint64(expected[size_t(i)].size())) << "step " << step;
        }
    }
}

// Several edits between two compositions: what the paragraph keeps of its lines and composes anew is what composing
// it whole gives.
TEST_F(RandomEdits, ComposeAfterSeveralAsWhenComposedWhole)
{
    for (int step = 0; step < 1500; ++step) {
        for (qint64 n = pick(1, 4); n > 0; --n)
            edit();
        doc->compose();
        // The lines from the partial composition are saved before makeDirty() has each paragraph
        // composed afresh for the comparison.
        std::vector<std::vector<QString>> composed;
        for (qint64 i = 0; i < doc->getParagraphCount(); ++i) {
            ASSERT_TRUE(linesCover(paragraphAt(i))) << "step " << step;
            composed.push_back(lines(paragraphAt(i)));
            paragraphAt(i).makeDirty();
        }
        doc->compose();
        for (qint64 i = 0; i < doc->getParagraphCount(); ++i)
            ASSERT_EQ(lines(paragraphAt(i)), composed[size_t(i)]) << "step " << step << ", paragraph " << i;
    }
}

} // namespace
