// The code field's life cycle and how text comes into it.
#include "controls/fields/code/script_field.h"

#include "controls/fields/code/held_updates.h"
#include "controls/fields/code/script_language.h"
#include "platform/base/timer.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/window/control_host.h"
#include "richtext/document/rich_document.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/rtf/rich_text_converters.h"

#include <algorithm>
#include <optional>
#include <type_traits>

namespace {

constexpr int kIndentPeriod = 2000;

// The text of rich text without its NUL characters; nothing when it cannot be read.
template <class Rich>
std::optional<QString> plainTextOf(Rich rich)
{
    rich.replace(decltype(rich)(1, '\0'), decltype(rich)());
    try {
        if constexpr (std::is_same_v<Rich, QByteArray>)
            return RichUtilities::convertRTFToText(rich);
        else
            return RichUtilities::convertXMLToText(rich);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

RichScriptField::RichScriptField()
{
    // A fixed-pitch font; where it is not installed, the fonts give the nearest fixed-pitch one.
    setDefaultFont(QStringLiteral("Source Code Pro"));
    AutoComplete = true;
    RichTextEditor::Open.connect(this, &RichScriptField::opened);
    RichTextEditor::TextChanged.connect(this, &RichScriptField::onTextChanged);
    RichTextEditor::DefaultParagraphStyle.connect(this, &RichScriptField::defaultParagraphStyle);
    RichTextEditor::DrawLine.connect(this, [this](RichParagraphProxy* proxy, RichLine* line, Graphics& g,
                                                  bool drawBeforeSpace, qint64 firstIndent, qint64 page, double x,
                                                  double y, qint64 left, qint64 right, Alignment_Type alignment,
                                                  bool printing, double scale) {
        drawLine(proxy, line, g, left, right, y, printing, scale);
        DrawLine(proxy, line, g, drawBeforeSpace, firstIndent, page, x, y, left, right, alignment, printing, scale);
    });
    RichTextEditor::PostPageDraw.connect(this, [this](Graphics& g, RichPage& page, bool printing, double scale) {
        drawGutter(g, printing, scale);
        PostPageDraw(g, page, printing, scale);
    });
}

RichScriptField::~RichScriptField() = default;

Ref<DesktopScrollbar> RichScriptField::makeOwnScrollbar(bool horizontal)
{
    const auto owner = Owner();
    if (!owner)
        return nullptr;
    // Across the field's bottom or down its right side: the editor places it exactly.
    constexpr int kBar = 16;
    const QRect bounds = horizontal ? QRect(Left(), Top() + Height() - kBar, std::max(Width(), kBar + 1), kBar)
                                    : QRect(Left() + Width() - kBar, Top(), kBar, std::max(Height(), kBar + 1));
    return owner->add<DesktopScrollbar>({Name() + (horizontal ? "HScrollbar" : "VScrollbar"), bounds});
}

void RichScriptField::opened()
{
    HScrollbarAutoHide = true;
    {
        HeldUpdates held(*this);
        m_indentTimer = std::make_unique<Timer>(kIndentPeriod);
        m_indentTimer->Action.connect(this, [this] {
            indentAllLines();
            findWidth();
        });
        m_indentTimer->SetRunMode(Timer::RunModes::Multiple);
        AllowBackgroundUpdates = false;
        ShowMarginGuides = false;
        ShowPilcrows = false;
        m_scratchPicture = makeRef<Picture>(1, 1, 32);
        setupScratchGraphic();
        // Script lines in the field's font, without the space that a document leaves after its paragraphs.
        const auto style = defaultParagraphStyle();
        getDoc()->setDefaultParagraphStyle(style);
        // The paragraph the field was made with took the document's spacing, and every line typed after it takes its.
        for (qint64 i = 0; i < getDoc()->getParagraphCount(); ++i)
            getDoc()->getParagraph(i)->updateSettings(*style);
        setSoftwrap(Softwrap, true);
        if (const auto language = ScriptLanguage::current.get())
            setAutoCompleteOptions(language->functionNames());
        Open();
        showLineNumbers(ShowLineNumbers, true);
    }
    findWidth();
    updateFull();
}

void RichScriptField::onClosing()
{
    if (m_indentTimer)
        m_indentTimer->SetRunMode(Timer::RunModes::Off);
    m_indentTimer.reset();
    m_cache.clear();
    RichTextEditor::onClosing();
}

void RichScriptField::onTextChanged()
{
    widenForChangedLines();
    TextChanged();
}

void RichScriptField::setText(const QString& text)
{
    {
        HeldUpdates held(*this);
        RichTextEditor::setText(scriptSyntax::trimAllLines(text));
    }
    indentAllLines();
    updateFull();
}

bool RichScriptField::setRTF(const QByteArray& rtf)
{
    const auto text = plainTextOf(rtf);
    if (text)
        setText(*text);
    return text.has_value();
}

bool RichScriptField::setXML(const QString& xml)
{
    const auto text = plainTextOf(xml);
    if (text)
        setText(*text);
    return text.has_value();
}

void RichScriptField::insertText(const QString& text, bool trim)
{
    {
        HeldUpdates held(*this);
        const auto doc = getDoc();
        Ref<RichInsertionOffset> start, end;
        if (doc->isSelected())
            doc->getSelectionRange(start, end);
        else
            start = doc->getInsertionOffset();
        // The first line goes in after what stands before the caret on its line, so it keeps its blanks unless it
        // starts the line.
        const QString inserted = trim ? scriptSyntax::trimAllLines(text, !start || start->offset == 0) : text;
        const qint64 first = start ? start->paragraph : 0;
        RichTextEditor::insertText(inserted);
        // The lines that the text went into keep the types of what they held before; typed again from what they hold
        // now, the pass places them at once.
        const qint64 last = std::min(doc->getInsertionOffset()->paragraph, doc->getParagraphCount() - 1);
        for (qint64 index = first; index <= last; ++index)
            if (const auto paragraph = doc->getParagraph(index))
                typeLine(*paragraph, paragraph->getText(false));
        indentAllLines();
    }
    update(true, true);
}

bool RichScriptField::insertRTF(const QByteArray& rtf)
{
    const auto text = plainTextOf(rtf);
    if (text)
        insertText(*text, true);
    return text.has_value();
}

bool RichScriptField::insertXML(const QString& xml)
{
    const auto text = plainTextOf(xml);
    if (text)
        insertText(*text, true);
    return text.has_value();
}

void RichScriptField::update(bool compose, bool draw)
{
    if (compose && !inhibitUpdates && isInitialized())
        composeDirtyParagraphs();
    RichTextEditor::update(compose, draw);
}
