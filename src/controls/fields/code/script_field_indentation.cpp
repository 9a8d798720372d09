// Indentation: a line's level from the first word of each line above it, shown as the paragraph's left margin.
#include "controls/fields/code/script_field.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_paragraph.h"

#include <cstdlib>

using scriptSyntax::IndentType;

namespace {

constexpr QChar kReturn(13);

} // namespace

// A paragraph whose tag is empty or holds some other type yields a default tag, so callers need no
// check of their own. The result is a copy: a change to it reaches the paragraph only through
// storeTag().
RichScriptTag RichScriptField::tagOf(const RichParagraph& paragraph) const
{
    const QVariant& value = paragraph.tag.value();
    return value.metaType() == QMetaType::fromType<RichScriptTag>() ? value.value<RichScriptTag>() : RichScriptTag();
}

void RichScriptField::storeTag(RichParagraph& paragraph, const RichScriptTag& tag) const
{
    paragraph.tag = QVariant::fromValue(tag);
}

// Works out where a line belongs from the level it had before its type changed. A line at level 2
// whose first word has become "Next" gives 1. The result can be -1 for a line at level 0, so the
// caller clamps it.
qint64 RichScriptField::currentLineLevel(const RichScriptTag& tag)
{
    switch (scriptSyntax::indentTypeOf(tag.type)) {
    case IndentType::Continues:
    case IndentType::Closes: return tag.level - 1;
    default: return tag.level;
    }
}

// Expects a tag whose level is already the line's own, pulled out if need be. "Else" shown at
// level 0 therefore gives 1 for the line below, just as "If" at level 0 does.
qint64 RichScriptField::nextLineLevel(const RichScriptTag& tag)
{
    switch (scriptSyntax::indentTypeOf(tag.type)) {
    case IndentType::Opens:
    case IndentType::Continues: return tag.level + 1;
    default: return tag.level;
    }
}

// Sets the margin only when it differs, so a line that is already in place is left untouched.
void RichScriptField::placeLine(RichParagraph& paragraph, qint64 level)
{
    const double margin = double(level) * Indent;
    if (paragraph.getLeftMargin() != margin)
        paragraph.setLeftMargin(margin);
}

void RichScriptField::setLineLevel(RichScriptTag& tag, RichParagraph& paragraph, qint64& level)
{
    switch (scriptSyntax::indentTypeOf(tag.type)) {
    case IndentType::Neutral: tag.level = level; break;
    case IndentType::Opens: tag.level = level++; break;
    case IndentType::Closes:
        level = std::max<qint64>(level - 1, 0);
        tag.level = level;
        break;
    case IndentType::Continues: tag.level = std::max<qint64>(level - 1, 0); break;
    }
    placeLine(paragraph, tag.level);
}

void RichScriptField::indentLines(qint64 first, qint64 last, qint64 startLevel)
{
    const auto doc = getDoc();
    if (!doc)
        return;
    bool moved = false;
    qint64 level = startLevel;
    for (qint64 index = first; index <= last; ++index) {
        const auto paragraph = doc->getParagraph(index);
        if (!paragraph)
            break;
        const RichScriptTag before = tagOf(*paragraph);
        RichScriptTag tag = before;
        // A type of -1 marks a line not yet classified. Any other type is taken as stored, without
        // reading the text again, so whoever changes a line's first word must renew its tag before
        // calling this.
        if (tag.type == -1) {
            tag.type = qint64(scriptSyntax::indentType(paragraph->getText(false)));
            tag.level = level;
        }
        const double margin = paragraph->getLeftMargin();
        setLineLevel(tag, *paragraph, level);
        moved = moved || paragraph->getLeftMargin() != margin;
        // A paragraph without a valid tag gets one even if its values equal the defaults.
        if (tag.level != before.level || tag.type != before.type || !paragraph->tag.isValid())
            storeTag(*paragraph, tag);
    }
    // A line that moved shows at the next redraw.
    if (moved)
        update();
}

void RichScriptField::indentAllLines()
{
    if (const auto doc = getDoc())
        indentLines(0, doc->getParagraphCount() - 1, 0);
}

bool RichScriptField::callKeyDown(const QString& key)
{
    const auto doc = getDoc();
    // Taken before the key is handled, which may move the insertion point to another line or
    // remove lines; hence also the range check below.
    const qint64 before = doc->getInsertionOffset()->paragraph;
    const bool isReturn = !key.isEmpty() && key.front() == kReturn;
    // Return composes the lines typed so far at once, before a redraw could colour them: colour them first.
    if (isReturn && !ReadOnly && isInitialized())
        composeDirtyParagraphs();
    const bool result = RichTextEditor::callKeyDown(key);
    if (!isReturn && before < doc->getParagraphCount()) {
        // The line that was typed in follows its own first word, by one level at most.
        const auto paragraph = doc->getParagraph(before);
        auto tag = tagOf(*paragraph);
        tag.type = qint64(scriptSyntax::indentType(paragraph->getText(false)));
        // The stored level may already be pulled out for this word, so this one is provisional.
        // When the margin changes, indentAllLines() works the levels out again from the top.
        const qint64 level = std::max<qint64>(currentLineLevel(tag), 0);
        const qint64 previous = before > 0 ? tagOf(*doc->getParagraph(before - 1)).level : 0;
        if (std::abs(previous - level) <= 1) {
            tag.level = level;
            storeTag(*paragraph, tag);
            if (paragraph->getLeftMargin() != double(level) * Indent) {
                placeLine(*paragraph, level);
                indentAllLines();
            }
        } else {
            // Keeps the new type with the old level and leaves the margin alone; the next full
            // pass uses the type.
            storeTag(*paragraph, tag);
        }
    } else if (isReturn) {
        // The new line starts at the level that the line above leaves.
        const qint64 index = doc->getInsertionOffset()->paragraph;
        const auto paragraph = doc->getParagraph(index);
        const auto above = doc->getParagraph(index - 1);
        if (paragraph && above) {
            auto aboveTag = tagOf(*above);
            // Return may have split the line above, so its type is read again from what is left of
            // it.
            aboveTag.type = qint64(scriptSyntax::indentType(above->getText(false)));
            storeTag(*above, aboveTag);
            auto tag = tagOf(*paragraph);
            tag.level = nextLineLevel(aboveTag);
            storeTag(*paragraph, tag);
            if (paragraph->getLeftMargin() != double(tag.level) * Indent) {
                placeLine(*paragraph, tag.level);
                indentAllLines();
            }
        }
    }
    return result;
}
