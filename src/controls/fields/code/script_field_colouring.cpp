// Colouring: each changed line is cut into pieces, and its runs are made again from them.
#include "controls/fields/code/script_field.h"

#include "controls/fields/code/script_language.h"
#include "richtext/document/rich_document.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"

#include <algorithm>
#include <utility>

namespace {

// The engine's function names, for a lookup without a call above for each word; made again when another engine is
// installed.
struct FunctionNames {
    const ScriptLanguage* language = nullptr;
    scriptSyntax::WordTable words;
    QColor colour;
};

const FunctionNames& functionNames()
{
    static FunctionNames names;
    if (names.language != ScriptLanguage::current.get()) {
        names = {};
        names.language = ScriptLanguage::current.get();
        if (const auto language = names.language) {
            for (const QString& name : language->functionNames())
                names.words.insert(name, 1);
            names.colour = language->functionColor();
        }
    }
    return names;
}

bool isFunctionName(QStringView word, const void* context)
{
    return static_cast<const scriptSyntax::WordTable*>(context)->find(word).has_value();
}

} // namespace

Ref<RichStyleRun> RichScriptField::createStyleRun(const QString& text, const QColor& color)
{
    Ref<RichStyleRun> run;
    if (m_cache.empty()) {
        run = makeRef<RichStyleRun>(refTo(this), text, true, -1);
    } else {
        run = std::move(m_cache.back());
        m_cache.pop_back();
        run->setText(text, -1);
    }
    // A run taken back may come from a line of another size or font.
    if (run->font() != DefaultFont)
        run->setFont(DefaultFont);
    if (run->fontSize() != DefaultFontSize)
        run->setFontSize(DefaultFontSize);
    run->textColor = color;
    return run;
}

QString RichScriptField::colourParagraph(RichParagraph& p)
{
    const Ref<RichParagraph> paragraph = refTo(&p);
    const QString line = paragraph->getText(false);
    const auto& names = functionNames();
    scriptSyntax::colour(line, m_pieces, isFunctionName, &names.words);

    // The runs go back to the cache, the tabs are kept for their places in the line.
    std::vector<Ref<RichObject>> tabs;
    for (qint64 i = paragraph->getItemCount() - 1; i >= 0; --i) {
        auto item = paragraph->getItem(i);
        if (auto run = item.as<RichStyleRun>())
            m_cache.push_back(std::move(run));
        else if (item.as<RichTab>())
            tabs.push_back(std::move(item));
    }
    // Only the items go: the lines are composed again from the first, and the part on the page stays, so that the
    // page takes the new part in its place.
    paragraph->clearItems(-1);
    paragraph->setComposeLinesHint(-1);

    const auto colourOf = [&](scriptSyntax::Category category) {
        switch (category) {
        case scriptSyntax::Category::Keyword: return Keywords;
        case scriptSyntax::Category::String: return Strings;
        case scriptSyntax::Category::Comment: return Comments;
        case scriptSyntax::Category::Integer: return Integers;
        case scriptSyntax::Category::Floating: return Floating;
        case scriptSyntax::Category::Function: return names.colour;
        case scriptSyntax::Category::Source: break;
        }
        return Source;
    };
    // A tab inside a piece stands as a tab item between runs of the piece's colour.
    const auto append = [&](qsizetype start, qsizetype length, const QColor& colour) {
        for (qsizetype end = start + length; start < end;) {
            qsizetype tab = line.indexOf(QChar(9), start);
            if (tab < 0 || tab >= end)
                tab = end;
            if (tab > start)
                paragraph->addObjectFast(createStyleRun(line.sliced(start, tab - start), colour));
            if (tab < end) {
                Ref<RichObject> item;
                if (tabs.empty()) {
                    item = makeRef<RichTab>(refTo(this), true);
                } else {
                    item = std::move(tabs.back());
                    tabs.pop_back();
                }
                paragraph->addObjectFast(item);
            }
            start = tab + 1;
        }
    };

    // Every line starts with an empty run, which carries the look of an empty line.
    paragraph->addObjectFast(createStyleRun(QString(), Source));
    qsizetype plainStart = 0, plainLength = 0;
    for (const auto& piece : m_pieces) {
        if (piece.category == scriptSyntax::Category::Source) {
            if (plainLength == 0)
                plainStart = piece.start;
            plainLength += piece.length;
            continue;
        }
        if (plainLength > 0)
            append(plainStart, plainLength, Source);
        plainLength = 0;
        append(piece.start, piece.length, colourOf(piece.category));
    }
    if (plainLength > 0)
        append(plainStart, plainLength, Source);
    paragraph->updatePositions(true);
    if (!paragraph->isDirty())
        paragraph->makeDirty();
    return line;
}

void RichScriptField::typeLine(RichParagraph& paragraph, const QString& text)
{
    auto tag = tagOf(paragraph);
    tag.type = qint64(scriptSyntax::indentType(text));
    storeTag(paragraph, tag);
}

void RichScriptField::refreshChangedLines()
{
    // Lines that came or went, as a paste of several lines makes them, leave the document's marks by index stale, and
    // the lines made apart were never marked: their own flags tell, as they do when the document composes.
    if (const auto doc = getDoc(); doc && doc->layoutInvalid)
        doc->scanForDirtyParagraphs();
}

void RichScriptField::composeDirtyParagraphs()
{
    const auto doc = getDoc();
    if (!doc)
        return;
    refreshChangedLines();
    // Lines that change while text is selected wait, since colouring makes their runs again.
    if (doc->isSelected()) {
        for (const qint64 index : doc->dirtyIndexes)
            if (const auto paragraph = doc->getParagraph(index))
                m_pendingLines.push_back(paragraph);
        return;
    }
    const std::vector<qint64> dirty = doc->getDirtyIndexes();
    // Those that waited and are not among the changed lines now; colouring marks them for composing.
    for (const auto& weak : std::exchange(m_pendingLines, {})) {
        const auto paragraph = weak.lock();
        if (!paragraph)
            continue;
        const qint64 index = paragraph->getAbsoluteIndex();
        if (doc->getParagraph(index) == paragraph && !std::binary_search(dirty.begin(), dirty.end(), index))
            typeLine(*paragraph, colourParagraph(*paragraph));
    }
    for (const qint64 index : dirty) {
        if (index < 0 || index >= doc->getParagraphCount())
            continue;
        auto& paragraph = *doc->paragraphs[size_t(index)];
        typeLine(paragraph, colourParagraph(paragraph));
    }
}
