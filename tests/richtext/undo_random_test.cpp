// Random edits recorded as the editor records them, with undo and redo in between: every paragraph stays
// consistent, and undoing everything gives back the document's XML of the start, byte for byte.
#include "paragraph_fixture.h"

#include "richtext/model/rich_insertion_point.h"
#include "richtext/undo/rich_undo.h"
#include "richtext/xml/rich_xml.h"

#include <random>

namespace {

// The fixture keeps one document, one undo manager and one seeded generator. Each random choice
// goes through pick(), so adding, dropping or reordering a draw changes all edits that follow it.
class UndoRandom : public ParagraphFixture {
protected:
    UndoRandom()
    {
        for (const char* text : {"first paragraph of words", "", "caf\u00e9 \U0001F600 end", "\tafter a tab"})
            add(QString::fromUtf8(text));
        // Characters count from 1 here and both ends are included, so 1 to 4 makes "café" bold and
        // leaves the space after it plain.
        doc->paragraphs[2]->changeStyle(1, 4, 1, true);
        doc->compose();
        manager = std::make_unique<RichUndoManager>(editor, -1);
        // Clearing comes after the text, the style and the first compose, so the bottom of the
        // undo list is the state the test later compares with.
        manager->clear();
    }

    // Both ends can be drawn, and from must not be greater than to.
    qint64 pick(qint64 from, qint64 to) { return std::uniform_int_distribution<qint64>(from, to)(random); }

    Ref<RichInsertionOffset> anywhere()
    {
        const qint64 paragraph = pick(0, doc->getParagraphCount() - 1);
        // The offset may equal the length, which is the place behind the last character; in an
        // empty paragraph 0 is the one choice.
        return RichInsertionOffset::make(doc, paragraph, pick(0, doc->getParagraph(paragraph)->getLength()), false);
    }

    // Two places in order, at least one character apart when the document has any.
    std::pair<Ref<RichInsertionOffset>, Ref<RichInsertionOffset>> range()
    {
        auto a = anywhere(), b = anywhere();
        if (a->compare(b.get()) > 0)
            std::swap(a, b);
        return {a, b};
    }

    Ref<RichInsertionOffset> caret() { return doc->getInsertionOffset(); }

    void moveCaret()
    {
        const auto to = anywhere();
        doc->setInsertionPoint(to.get(), false);
        // A click or an arrow key starts a new insertion; a Ctrl or Shift move, Home or Find do not.
        if (pick(0, 1) == 0)
            manager->startNewInsertion(*to);
    }

    // Makes one of sixteen equally likely moves; typing has three of the numbers, so it comes up 3
    // times in 16. What is recorded must match what is done to the document, and whether the
    // record comes before or after the change depends on which of the two states it needs.
    void edit()
    {
        // The emoji takes two UTF-16 units in a QString and "xyz" puts in several characters with
        // one call, so offsets do not always grow by one.
        static const char* keys[] = {"a", "b", " ", "\U0001F600", "xyz"};
        switch (pick(0, 15)) {
        case 0: moveCaret(); break;
        case 1:
        case 2:
        case 3: {
            const QString key = QString::fromUtf8(keys[pick(0, 4)]);
            // Recorded before the insertion, while the caret still stands where the text will go.
            manager->saveTyping(key, *caret());
            doc->insertString(key);
            break;
        }
        case 4:
            manager->saveTyping("\r", *caret());
            doc->insertString("\r");
            break;
        case 5:
            // The record needs the item that was taken out, so it follows the deletion; a null
            // result means nothing was deleted and nothing is recorded.
            if (const auto item = doc->deleteCharacter(false))
                manager->saveBackspace(item, *doc->getInsertionPoint());
            break;
        case 6:
            if (const auto item = doc->deleteCharacter(true))
                manager->saveForwardDelete(item, *doc->getInsertionPoint());
            break;
        case 7: {
            const auto [start, end] = range();
            // The two places are drawn independently and can coincide, which leaves nothing to
            // delete.
            if (start->compare(end.get()) == 0)
                break;
            // The XML of the range has to be read while the text is still there, as undo can bring
            // it back from nowhere else.
            manager->saveDelete("Delete", doc->getXML(*start, *end), *start, *end);
            doc->deleteSegment(*start, *end);
            break;
        }
        case 8: {
            // Bold over part of one paragraph, left selected as the command leaves it.
            const auto at = anywhere();
            const auto paragraph = doc->getParagraph(at->paragraph);
            const qint64 last = pick(at->offset, paragraph->getLength());
            if (last == at->offset)
                break;
            const auto end = RichInsertionOffset::make(doc, at->paragraph, last, false);
            const QString before = doc->getXML(*at, *end);
            // Offsets lie between characters while changeStyle counts characters from 1, hence the
            // + 1: offsets 2 and 5 style characters 3 to 5.
            paragraph->changeStyle(at->offset + 1, last, 1, pick(0, 1) == 1);
            paragraph->makeDirty();
            doc->selectSegment(*at, *end);
            manager->saveContent("Bold", *at, *end, before, doc->getXML(*at, *end));
            break;
        }
        case 9: {
            if (pick(0, 1) == 0)
                doc->selectSegment(*anywhere(), *anywhere());
            // Saving the original and saving the new paragraphs form a pair around the change, and
            // the selection must stay the same between them.
            manager->saveOriginalParagraph("Right Alignment");
            Ref<RichInsertionOffset> start, end;
            if (doc->isSelected())
                doc->getSelectionRange(start, end);
            else
                start = end = caret();
            start = doc->clamped(*start);
            end = doc->clamped(*end);
            // The selection above is made from two places in no particular order; with the ends
            // reversed over several paragraphs the loop would not run at all.
            if (start->compare(end.get()) > 0)
                std::swap(start, end);
            for (qint64 i = start->paragraph; i <= end->paragraph; ++i) {
                doc->getParagraph(i)->setAlignment(Alignment_Type(pick(1, 3)));
                // Eighths from 0 to 0.5 are exact in binary, so rounding plays no part when the
                // XML is compared.
                doc->getParagraph(i)->setLeftMargin(double(pick(0, 4)) / 8);
                doc->getParagraph(i)->makeDirty();
            }
            manager->saveNewParagraph();
            break;
        }
        case 10: {
            doc->deselectAll();
            manager->savePageBreak(*caret(), nullptr, QString());
            doc->insertPageBreak();
            break;
        }
        case 11: {
            manager->saveOriginalMargins("Margins");
            auto margins = doc->getDisplayMargins();
            margins.left = double(pick(4, 16)) / 8;
            doc->setDisplayMargins(margins);
            manager->saveNewMargins();
            break;
        }
        // Undo and redo are drawn without asking whether there is anything to undo or redo, so
        // both must cope with an empty list.
        case 12: manager->undo(); break;
        case 13: manager->redo(); break;
        case 14: {
            // Paste of a copy of a short stretch of the document at the caret.
            const auto from = anywhere();
            const auto to = *from + pick(1, 12);
            // The end can be null or fail to lie behind the start, and then there is nothing to
            // copy.
            if (!to || from->compare(to.get()) >= 0)
                break;
            const QString copied = doc->getXML(*from, *to);
            doc->deselectAll();
            const auto start = caret();
            // Attributes and XML of the target paragraph are taken before the paste, which can
            // change them; the end of the pasted stretch is known only afterwards, from the caret.
            const auto pa = doc->getParagraph(start->paragraph)->getParagraphAttributes();
            const QString before = manager->paragraphsXml(*start, *start);
            doc->insertXml(copied, false, false);
            const auto end = caret();
            manager->savePaste(*start, *start, *end, QString(), doc->getXML(*start, *end), pa, before);
            break;
        }
        case 15: {
            // Underline over a range of paragraphs, as the editor's command changes it, left selected.
            const auto [start, end] = range();
            if (start->compare(end.get()) == 0)
                break;
            const QString before = doc->getXML(*start, *end);
            doc->selectSegment(*start, *end);
            doc->changeUnderlineStyle(*start, *end, pick(0, 1) == 1);
            manager->saveContent("Underline", *start, *end, before, doc->getXML(*start, *end));
            break;
        }
        }
    }

    ::testing::AssertionResult consistent()
    {
        for (qint64 i = 0; i < doc->getParagraphCount(); ++i) {
            const auto paragraph = doc->getParagraph(i);
            if (paragraph->getAbsoluteIndex() != i)
                return ::testing::AssertionFailure()
                       << "paragraph " << i << " has index " << paragraph->getAbsoluteIndex();
            if (!paragraph->isConsistent())
                return ::testing::AssertionFailure() << paragraph->dump().toStdString();
            if (!linesCover(*paragraph))
                return ::testing::AssertionFailure() << "paragraph " << i;
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<RichUndoManager> manager;
    // A fixed seed repeats the same edits on each run with the same standard library, so a
    // reported step number can be reached again.
    std::mt19937 random{20261228};
};

TEST_F(UndoRandom, TenThousandEditsUndoToTheStartByteForByte)
{
    const QString start = RichXml::getXML(*doc);
    for (int step = 0; step < 10'000; ++step) {
        // The view changes every 500 steps: normal at 0 and 1000, page view at 500 and 1500. The
        // last change, at step 9500, is to page view, so the whole unwinding below runs in it.
        if (step % 500 == 0)
            editor->Mode =
                step % 1000 == 0 ? RichTextEditor::Display_Mode::NormalView : RichTextEditor::Display_Mode::PageView;
        edit();
        doc->compose();
        ASSERT_TRUE(consistent()) << "step " << step;
        // Composing and checking go over the paragraphs at each step, so unbounded growth would
        // make the run ever slower.
        ASSERT_LE(doc->getParagraphCount(), 400) << "step " << step;
    }
    int steps = 0;
    while (manager->isUndoable()) {
        manager->undo();
        doc->compose();
        ASSERT_TRUE(consistent()) << "undo " << steps;
        ++steps;
    }
    EXPECT_EQ(RichXml::getXML(*doc).toStdString(), start.toStdString());
}

} // namespace
