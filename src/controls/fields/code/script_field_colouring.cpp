// Colouring: each changed line is cut into pieces, and its runs are made again from them.
#include "controls/fields/code/script_field.h"

#include "controls/fields/code/script_language.h"
#include "platform/base/text.h"
#include "richtext/document/rich_document.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"

#include <QSet>

#include <unordered_set>

namespace {

// The engine's function names, folded, for a lookup without a call above for each word.
struct FunctionNames {
    QSet<QString> folded;
    QColor colour;
};

const FunctionNames& functionNames()
{
    static const FunctionNames names = [] {
        FunctionNames all;
        if (const auto language = ScriptLanguage::current) {
            for (const QString& name : language->functionNames())
                all.folded.insert(text::key(name));
            all.colour = language->functionColor();
        }
        return all;
    }();
    return names;
}

bool isFunctionName(QStringView word, const void* context)
{
    const auto& names = *static_cast<const QSet<QString>*>(context);
    return !names.isEmpty() && names.contains(word.toString().toCaseFolded());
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

void RichScriptField::colorCodeLine(qint64 index)
{
    const auto paragraph = getDoc()->getParagraph(index);
    if (!paragraph)
        return;
    const QString line = paragraph->getText(false);
    const auto& names = functionNames();
    scriptSyntax::colour(line, m_pieces, isFunctionName, &names.folded);

    // The runs go back to the cache, the tabs are kept for their places in the line.
    std::vector<Ref<RichObject>> tabs;
    for (qint64 i = paragraph->getItemCount() - 1; i >= 0; --i) {
        auto item = paragraph->getItem(i);
        if (auto run = item.as<RichStyleRun>())
            m_cache.push_back(std::move(run));
        else if (item.as<RichTab>())
            tabs.push_back(std::move(item));
    }
    paragraph->clear();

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
    paragraph->makeDirty();
}

void RichScriptField::composeDirtyParagraphs()
{
    const auto doc = getDoc();
    if (!doc)
        return;
    // Lines that change while text is selected wait, since colouring makes their runs again.
    for (const qint64 index : doc->getDirtyIndexes())
        if (const auto paragraph = doc->getParagraph(index))
            m_pendingLines.push_back(paragraph);
    if (doc->isSelected())
        return;
    auto pending = std::move(m_pendingLines);
    m_pendingLines.clear();
    std::unordered_set<const RichParagraph*> done;
    for (const auto& weak : pending) {
        const auto paragraph = weak.lock();
        if (!paragraph || paragraph->getDocument() != doc || !done.insert(paragraph.get()).second)
            continue;
        const qint64 index = paragraph->getAbsoluteIndex();
        if (doc->getParagraph(index) != paragraph)
            continue;
        colorCodeLine(index);
        auto tag = tagOf(*paragraph);
        tag.type = qint64(scriptSyntax::indentType(paragraph->getText(false)));
        storeTag(*paragraph, tag);
    }
}
