// Reading the document: its plain text, a range of it, one character, its length and words, and the item at a
// position. Also the word and link boundaries that the word-wise keys and the formatting commands look for.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/exception.h"
#include "platform/system/sound.h"

namespace {

// The character at a 0-based index counted in characters, not UTF-16 units; empty past the end.
QString characterAt(const QString& text, qint64 index)
{
    if (index < 0)
        return {};
    // Without surrogates each UTF-16 unit is one character and the index can be used directly,
    // which spares the conversion. With them the two counts differ: after one surrogate pair,
    // character 1 is unit 2.
    bool plain = true;
    for (const QChar c : text)
        if (c.isSurrogate()) {
            plain = false;
            break;
        }
    if (plain)
        return index < text.size() ? QString(text[qsizetype(index)]) : QString();
    const std::u32string wide = text.toStdU32String();
    return index < qint64(wide.size()) ? QString::fromUcs4(&wide[size_t(index)], 1) : QString();
}

// An empty string stands for a paragraph end and is no divider here; the word search handles it
// apart.
bool isDivider(const QString& character)
{
    return !character.isEmpty() && RichUtilities::isWordDivider(character);
}

} // namespace

QString RichDocument::getText() const
{
    QString text;
    // The separator goes between paragraphs and not after the last one: three paragraphs give two.
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            text += QChar('\r');
        text += paragraphs[i]->getText(false);
    }
    return text;
}

// Expects from to come no later than to, since the loop looks for the last paragraph after the
// first. Offsets lie between characters while the paragraph counts characters from 1, so offsets 2
// to 5 read characters 3 to 5.
QString RichDocument::getText(const RichInsertionOffset& from, const RichInsertionOffset& to) const
{
    const auto first = getParagraph(from.paragraph);
    const auto last = getParagraph(to.paragraph);
    if (!first || !last)
        return {};
    if (first->getId() == last->getId())
        return first->getText(from.offset + 1, to.offset);
    QString text = first->getText(from.offset + 1, first->getLength()) + QChar('\r');
    for (qint64 i = first->getAbsoluteIndex() + 1; i < getParagraphCount(); ++i) {
        const auto& paragraph = paragraphs[size_t(i)];
        if (paragraph->getId() == last->getId())
            break;
        text += paragraph->getText(false) + QChar('\r');
    }
    return text + last->getText(1, to.offset);
}

// Gives the character just after the position. The result is empty at a paragraph's end and for a
// paragraph that does not exist, and the word search relies on the first to notice paragraph ends.
QString RichDocument::getCharacter(const RichInsertionOffset& position) const
{
    const auto paragraph = getParagraph(position.paragraph);
    return paragraph ? characterAt(paragraph->getText(true), position.offset) : QString();
}

// Paragraph separators are not counted: paragraphs of 3 and 4 give 7, although getText puts one
// more character between them.
qint64 RichDocument::getLength() const
{
    qint64 length = 0;
    for (const auto& paragraph : paragraphs)
        length += paragraph->getLength();
    return length;
}

qint64 RichDocument::getWordCount() const
{
    qint64 words = 0;
    for (const auto& paragraph : paragraphs)
        words += paragraph->getWordCount();
    return words;
}

bool RichDocument::HasContent() const
{
    return std::any_of(paragraphs.begin(), paragraphs.end(), [](const auto& p) { return p->HasContent(); });
}

Ref<RichObject> RichDocument::getObjectAtOffset(const RichInsertionOffset& position) const
{
    const auto paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return nullptr;
    const auto item = paragraph->getItem(paragraph->findItem(position.offset, false));
    if (!item)
        return nullptr;
    // The item is cloned because a run is then cut down to one character, which must not touch the
    // document.
    auto copy = item->clone();
    if (const auto run = copy.as<RichStyleRun>()) {
        // The character's place in the run, counted from 1: in a run that starts at 5, offset 7
        // gives 3. The right side is cut first, because cutting the left would shift the place
        // that k names.
        const qint64 k = position.offset - run->getStartPosition() + 1;
        run->deleteRight(k);
        run->deleteLeft(k);
    }
    return copy;
}

Ref<RichStyleRun> RichDocument::getCurrentStyleRun() const
{
    const auto paragraph = insertionPoint->getCurrentParagraph();
    if (!paragraph || paragraph->getItemCount() == 0)
        return nullptr;
    const qint64 last = paragraph->getItemCount() - 1;
    const qint64 offset = insertionPoint->getOffset()->offset;
    // Looks at the caret's offset and then one before it, so that an item without style next to
    // the caret does not hide the run beside it. Indexes outside the items are brought to the
    // first or last; null means that neither was a run.
    for (const qint64 at : {offset, offset - 1}) {
        const qint64 i = paragraph->findItem(at, false);
        if (const auto run = paragraph->getItem(i > last ? last : std::max<qint64>(i, 0)).as<RichStyleRun>())
            return run;
    }
    return nullptr;
}

void RichDocument::Speak() const
{
    if (!isSelected())
        return;
    Ref<RichInsertionOffset> start, end;
    getSelectionRange(start, end);
    sound::speak(getText(*start, *end));
}

// ======== Words and links

Ref<RichInsertionOffset> RichDocument::findWordBoundaryAtInsertion(bool forward, bool includeDividers) const
{
    auto p = getInsertionOffset();
    const auto atBoundary = [&] { return forward ? p->isEnd() : p->isBeginning(); };
    // A step that yields no position leaves p where it is.
    const auto advance = [&] {
        if (auto next = forward ? *p + 1 : *p - 1)
            p = next;
    };
    if (forward ? p->isEnd() : p->isBeginning())
        return p;
    // getCharacter reads the character after a position, so going back starts one step earlier to
    // read the one before the caret. In "ab cd" from offset 5 the search reads d, then c, stops at
    // the space at 2, and the step forward at the end gives 3.
    if (!forward)
        advance();
    QString c = getCharacter(*p);
    // A paragraph end: step over it, once.
    const auto crossEnd = [&]() -> bool {
        if (!c.isEmpty())
            return false;
        advance();
        if (atBoundary())
            return true;
        // If the paragraph stepped into is empty, c is empty again. Neither loop takes that for a
        // divider or a letter, so they do not run on through it.
        c = getCharacter(*p);
        return false;
    };
    // Steps over a paragraph end and the dividers after it; true where the document ends on the way. Before the word
    // a NUL is part of it; after the word it counts as a divider.
    const auto skipDividers = [&](bool nulIsDivider) -> bool {
        if (crossEnd())
            return true;
        while (isDivider(c) && (nulIsDivider || c != QChar(0))) {
            // Going back, the document's first position still has a character after it, so
            // crossEnd does not stop there and this test has to end the loop.
            if (!forward && p->isBeginning())
                return true;
            advance();
            c = getCharacter(*p);
            if (crossEnd())
                return true;
        }
        return false;
    };
    if (skipDividers(false))
        return p;
    // A paragraph end ends the word.
    while (!c.isEmpty() && (c == QChar(0) || !isDivider(c))) {
        advance();
        // At the document's edge p is the boundary itself, so it returns before the step forward
        // that ends a backward search.
        if (atBoundary())
            return p;
        c = getCharacter(*p);
    }
    if (includeDividers && skipDividers(true))
        return p;
    // A backward search stops before the character that ended it, and the boundary lies after that
    // character.
    if (!forward)
        p = *p + 1;
    return p;
}

bool RichDocument::findWordBoundaryAtInsertion(Ref<RichInsertionOffset>& wordStart,
                                               Ref<RichInsertionOffset>& wordEnd) const
{
    return findWordBoundaryAtOffset(*getInsertionOffset(), wordStart, wordEnd);
}

bool RichDocument::findWordBoundaryAtOffset(const RichInsertionOffset& position, Ref<RichInsertionOffset>& wordStart,
                                            Ref<RichInsertionOffset>& wordEnd) const
{
    // A caller may pass null and gets a copy of the position. Of a position passed in, only the
    // offset is changed, so it must already name the same paragraph.
    if (!wordStart)
        wordStart = position.clone();
    if (!wordEnd)
        wordEnd = position.clone();
    const auto paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        throwNilObject();
    const std::u32string text = paragraph->getText(false).toStdU32String();
    const qint64 length = qint64(text.size());
    const qint64 o = position.offset;
    const auto divides = [&](qint64 oneBased) {
        return RichUtilities::isWordDivider(QString::fromUcs4(&text[size_t(oneBased - 1)], 1));
    };
    // Succeeds only strictly inside a word, with a character that is no divider on both sides. In
    // "ab cd" offset 4 gives 3 to 5, while offsets 3 and 5 return false and leave the offsets
    // alone.
    if (o < 1 || o >= length || divides(o) || divides(o + 1))
        return false;
    qint64 end = o;
    for (qint64 i = o; i <= length && !divides(i); ++i)
        end = i;
    qint64 start = 0;
    for (qint64 n = o; n >= 1; --n)
        if (divides(n)) {
            start = n;
            break;
        }
    wordStart->offset = start;
    wordEnd->offset = end;
    return true;
}

bool RichDocument::inSameWord(const RichInsertionOffset& a, const RichInsertionOffset& b) const
{
    if (!a.isSet() || !b.isSet() || a.paragraph != b.paragraph)
        return false;
    if (a.offset == b.offset)
        return true;
    const auto paragraph = getParagraph(a.paragraph);
    if (!paragraph)
        throwOutOfBounds(a.paragraph, getParagraphCount());
    const std::u32string text = paragraph->getText(true).toStdU32String();
    // The order of the two positions does not matter. The characters between them are tested: in
    // "ab cd" offsets 0 and 2 share a word, 2 and 3 have the space between them.
    const auto [low, high] = std::minmax(a.offset, b.offset);
    for (qint64 i = low; i < high && i < qint64(text.size()); ++i)
        if (RichUtilities::isWordDivider(QString::fromUcs4(&text[size_t(i)], 1)))
            return false;
    return true;
}

bool RichDocument::findHyperLinkBoundaryAtOffset(const RichInsertionOffset& position,
                                                 Ref<RichInsertionOffset>& linkStart,
                                                 Ref<RichInsertionOffset>& linkEnd) const
{
    Ref<RichStyleRun> run = getCurrentStyleRun();
    if (!run || !run->isHyperlink()) {
        run = nullptr;
        // With no link at the caret, the items one position after and then two before the given
        // position are tried.
        for (const qint64 step : {1, -2}) {
            const auto at = position + step;
            if (const auto candidate = at ? getObjectAtOffset(*at).as<RichStyleRun>() : Ref<RichStyleRun>();
                candidate && candidate->isHyperlink()) {
                run = candidate;
                break;
            }
        }
    }
    if (!run)
        return false;
    const QString link = run->decorations().HyperLink;
    linkStart = position.clone();
    linkEnd = position.clone();
    // Run positions count characters from 1, so the offset before the first is one less: a run
    // over characters 4 to 8 gives offsets 3 to 8.
    linkStart->offset = run->getStartPosition() - 1;
    linkEnd->offset = run->getEndPosition();
    const auto paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        throwNilObject();
    const qint64 index = findParagraphIndex(paragraph->getId());
    // Both passes below begin with this item itself, so the link covers the whole item even when
    // the run found is the one-character copy from getObjectAtOffset.
    const qint64 startItem = paragraph->findItem(run->getStartPosition(), false);
    // Which way a run takes the link on: another target ends it, items without text are passed over.
    const auto visit = [&](qint64 j, qint64 i, bool forward) -> bool {
        const auto candidate = paragraphs[size_t(j)]->getItem(i).as<RichStyleRun>();
        if (!candidate || candidate->getLength() == 0)
            return true;
        if (!text::same(candidate->decorations().HyperLink, link))
            return false;
        // The paragraph index is passed along with the item, because a link can go on over
        // paragraph ends and its two ends may lie in different paragraphs.
        if (forward)
            linkEnd = RichInsertionOffset::make(linkEnd->getDocument(), j, candidate->getEndPosition(), false);
        else
            linkStart =
                RichInsertionOffset::make(linkStart->getDocument(), j, candidate->getStartPosition() - 1, false);
        return true;
    };
    bool going = true;
    for (qint64 j = index; going && j < getParagraphCount(); ++j)
        for (qint64 i = j == index ? std::max<qint64>(startItem, 0) : 0;
             going && i < paragraphs[size_t(j)]->getItemCount(); ++i)
            going = visit(j, i, true);
    // The forward pass may have ended on another target, which must not keep the backward pass
    // from starting.
    going = true;
    // Earlier paragraphs are read from their last item to their first. One without items starts at
    // -1 and is passed over, so it does not end the link.
    for (qint64 j = index; going && j >= 0; --j)
        for (qint64 i = j == index ? std::max<qint64>(startItem, 0) : paragraphs[size_t(j)]->getItemCount() - 1;
             going && i >= 0; --i)
            going = visit(j, i, false);
    return true;
}
