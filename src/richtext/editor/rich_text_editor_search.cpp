// Finding a text forward through the paragraphs, and replacing every occurrence of it.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/undo/rich_undo.h"

#include "platform/base/text.h"

namespace {

// A nil start is the document's start, a nil end its end.
void resolveRange(const RichDocument& doc, const RichInsertionOffset* start, const RichInsertionOffset* end,
                  Ref<RichInsertionOffset>& from, Ref<RichInsertionOffset>& to)
{
    // The caller's positions are copied into new offsets.
    from = start ? doc.newInsertionOffset(*start) : doc.newInsertionOffset(0, 0);
    if (end) {
        to = doc.newInsertionOffset(*end);
    } else {
        // A document without paragraphs gives index 0 here and, as the paragraph is missing,
        // offset 0 below. With a nil start the range is then empty, and both callers stop at their
        // comparison of the two ends.
        const qint64 last = std::max<qint64>(doc.getParagraphCount() - 1, 0);
        const auto paragraph = doc.getParagraph(last);
        to = doc.newInsertionOffset(last, paragraph ? paragraph->getLength() : 0);
    }
}

// The first occurrence at or after `from` in the paragraph's text, objects counting one character; -1 for none.
qint64 occurrence(const RichParagraph& paragraph, const QString& text, qint64 from)
{
    if (paragraph.getLength() == 0)
        return -1;
    return text::indexOf(paragraph.getText(true), text, from);
}

} // namespace

// Each paragraph is searched on its own, so a text that runs across a paragraph break is never
// found. The result is the earliest match that lies wholly inside the range.
bool RichTextEditor::search(const QString& text, const RichInsertionOffset* start, const RichInsertionOffset* end,
                            Ref<RichInsertionOffset>& matchStart, Ref<RichInsertionOffset>& matchEnd) const
{
    const auto doc = getDoc();
    Ref<RichInsertionOffset> from, to;
    resolveRange(*doc, start, end, from, to);
    if (from->compare(to.get()) >= 0)
        return false;
    const qint64 length = text::length(text);
    for (qint64 index = from->paragraph; index <= to->paragraph; ++index) {
        const auto paragraph = doc->getParagraph(index);
        if (!paragraph)
            break;
        // Only the first paragraph starts at the range's offset; later ones are searched from
        // their beginning.
        const qint64 found = occurrence(*paragraph, text, index == from->paragraph ? from->offset : 0);
        if (found < 0)
            continue;
        // Paragraphs before the last lie in the range up to their end, so only the last one needs
        // the check. With an end offset of 5 and a text of 3 characters, a match at 2 ends at 5
        // and counts, while one at 3 ends at 6 and does not. Testing the first occurrence is
        // enough, since later ones end further on.
        if (index < to->paragraph || found + length <= to->offset) {
            matchStart = doc->newInsertionOffset(index, found);
            matchEnd = doc->newInsertionOffset(index, found + length);
            return true;
        }
    }
    matchStart = nullptr;
    matchEnd = nullptr;
    return false;
}

void RichTextEditor::replaceAll(const QString& text, const QString& replacement, const RichInsertionOffset* start,
                                const RichInsertionOffset* end)
{
    const auto doc = getDoc();
    Ref<RichInsertionOffset> from, to;
    resolveRange(*doc, start, end, from, to);
    if (text.isEmpty() || from->compare(to.get()) >= 0)
        return;

    // The paragraphs of the range before and after, as one step that undo takes back whole.
    const auto first = doc->newInsertionOffset(from->paragraph, 0);
    // Taken before any edit, because replacements in the last paragraph change its length and the
    // undo record needs the old end as well as the new one.
    const auto oldEnd = doc->newInsertionOffset(to->paragraph, doc->getParagraph(to->paragraph)->getLength());
    const QString before = doc->getXML(*first, *oldEnd);
    const auto firstAttributes = doc->getParagraph(from->paragraph)->getParagraphAttributes();

    const qint64 length = text::length(text);
    // Negative when the replacement is the shorter text.
    const qint64 grown = text::length(replacement) - length;
    bool replaced = false;
    qint64 limit = to->offset;
    for (qint64 index = from->paragraph; index <= to->paragraph; ++index) {
        const auto paragraph = doc->getParagraph(index);
        if (!paragraph)
            break;
        qint64 at = index == from->paragraph ? from->offset : 0;
        for (;;) {
            // The paragraph's text is read afresh on each round, so the search sees the
            // replacements already made.
            const qint64 found = occurrence(*paragraph, text, at);
            if (found < 0 || (index == to->paragraph && found + length > limit))
                break;
            // The match is selected so that the inserted string takes its place.
            doc->selectSegment(*doc->newInsertionOffset(index, found), *doc->newInsertionOffset(index, found + length));
            doc->insertString(replacement, nullptr);
            replaced = true;
            // Continuing behind the inserted text keeps the loop finite when the replacement
            // contains the searched text, as in replacing "a" by "aa".
            at = found + text::length(replacement);
            // The range's end moves with the text before it. Replacing "a" by "xyz" in "a b a"
            // with limit 5, the first round makes "xyz b a" and limit 7; the second "a", now at 6,
            // ends at 7 and is still replaced. With the old limit it would be missed.
            if (index == to->paragraph)
                limit += grown;
        }
    }
    if (replaced) {
        const auto newEnd = doc->newInsertionOffset(to->paragraph, doc->getParagraph(to->paragraph)->getLength());
        // One record holds the XML of whole paragraphs from before and after, however many matches
        // were replaced.
        auto record = std::make_unique<RichUndoPaste>(getUndoManager(), first.get(), oldEnd.get(), *newEnd, before,
                                                      doc->getXML(*first, *newEnd), firstAttributes);
        record->undoName = QStringLiteral("Replace All");
        getUndoManager().appendItem(std::move(record));
        TextChanged();
    }
    update(true, true);
}
