// Content in and out, the caret and the selection for program code, and the Edit commands with the clipboard.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"
#include "richtext/rtf/rich_rtf.h"
#include "richtext/undo/rich_undo.h"
#include "richtext/xml/rich_xml.h"

#include "platform/base/exception.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/text.h"
#include "platform/ui/graphics/clipboard.h"

#include <QScopeGuard>
#include <QUrl>

#include <set>

// Gives the editor its content calls, its caret and selection calls, and the Edit commands, nearly
// all by forwarding to the document m_doc and then raising TextChanged and redrawing.
// Whole-content loads go through replaceContent, which drops the undo steps, while pastes and the
// "WithUndo" calls go through insertClipboardOrDragContent, which records one paste step. RTF, and
// XML that replaces the content, are first read into a scratch document, so input that fails there
// leaves the content alone. The plain insert and delete calls don't look at ReadOnly; the commands
// that change text do. A missing document makes a call do nothing or return an empty result.
const QString RichTextEditor::kXmlMimeType = QStringLiteral("application/x-kalvora-rich-text");
const QString RichTextEditor::kPrivateMimeType = QStringLiteral("application/x-kalvora-rich-text-part");
const QString RichTextEditor::kRtfMimeType = QStringLiteral("text/rtf");
const QString RichTextEditor::kFileListMimeType = QStringLiteral("text/uri-list");

namespace {

// Text as the document takes it: NULs, which binary data brings, are dropped.
QString withoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

// What RTF read into a document apart gives: its content as XML, and the named styles of its style sheet.
struct ReadRtf {
    QString xml;
    std::vector<Ref<RichParagraphStyle>> paragraphStyles;
    std::vector<Ref<RichCharacterStyle>> characterStyles;
};

// RTF read into a document apart, so that malformed RTF changes nothing here. Nothing for bytes that are no RTF, or
// that the reader gives up on.
std::optional<ReadRtf> readApart(const Ref<RichTextEditor>& control, const QByteArray& rtf)
{
    // Works on a copy without NULs, the same cleaning that setRTF repeats before it loads the
    // bytes for real.
    QByteArray bytes = rtf;
    bytes.replace(QByteArray(1, '\0'), QByteArray());
    // What calls itself RTF must at least begin as RTF does.
    if (!RTFReader::withoutByteOrderMark(bytes.trimmed()).startsWith("{\\rtf"))
        return std::nullopt;
    auto scratch = makeRef<RichDocument>(control);
    // The guard disposes of the scratch document on every way out, the early returns included. The
    // XML is a plain string and the styles are held by Ref, so the result doesn't need the scratch
    // document to stay in use.
    const auto release = qScopeGuard([&] { scratch->dispose(); });
    // The styles that a document has of its own are none of the RTF's.
    std::set<const void*> ownStyles;
    for (const auto& [name, style] : scratch->paragraphStyles)
        ownStyles.insert(style.get());
    for (const auto& [id, style] : scratch->characterStyles)
        ownStyles.insert(style.get());
    try {
        scratch->addNewParagraph();
        scratch->resetInsertionCaret();
        RichRtf::setRTF(*scratch, bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // back() below needs at least one paragraph, so a document left without any counts as RTF that
    // gave nothing.
    if (scratch->paragraphs.empty())
        return std::nullopt;
    const auto& last = scratch->paragraphs.back();
    // The range runs from the start of the first paragraph to the end of the last. With three
    // paragraphs, the last 12 long, it goes from 0, 0 to the last one's absolute index, 12.
    ReadRtf read{RichXml::getXML(*scratch, *scratch->newInsertionOffset(0, 0),
                                 *scratch->newInsertionOffset(last->getAbsoluteIndex(), last->getLength())),
                 {},
                 {}};
    for (const auto& [name, style] : scratch->paragraphStyles)
        if (!ownStyles.contains(style.get()))
            read.paragraphStyles.push_back(style);
    for (const auto& [id, style] : scratch->characterStyles)
        if (!ownStyles.contains(style.get()))
            read.characterStyles.push_back(style);
    return read;
}

// What a paste replaces, taken before anything goes in, for its "Paste" step.
struct PasteStep {
    Ref<RichInsertionOffset> start, end;
    QString replaced;
    RichUtilities::ParagraphAttributes firstParagraph;
    QString paragraphsBefore;

    // Must be built while the old selection still stands. getSelectedXML comes first because it
    // also fills start and end, which are null until then and are dereferenced by the lines after
    // it.
    PasteStep(RichDocument& doc, const RichUndoManager& undo)
    {
        replaced = RichXml::getSelectedXML(doc, start, end);
        if (const auto paragraph = doc.getParagraph(start->paragraph))
            firstParagraph = paragraph->getParagraphAttributes();
        paragraphsBefore = undo.paragraphsXml(*start, *end);
    }

    // Once what came in ends at `newOffset`.
    void save(RichDocument& doc, RichUndoManager& undo, const RichInsertionOffset& newOffset) const
    {
        // The inserted content is read back from the document between start and newOffset, so this
        // can only run after the insertion and while start still marks where it began.
        undo.savePaste(*start, *end, newOffset, replaced, doc.getXML(*start, newOffset), firstParagraph,
                       paragraphsBefore);
    }
};

// What a file put on the clipboard as a URL pastes: a text-like file its text, or its RTF when the text is RTF; any
// other file, and one too large to read in, its name; a missing file nothing.
struct PastedFile {
    QByteArray rtf;
    std::optional<QString> text;
};

// Turns a clipboard file list into at most one of RTF or text. Both stay unset when nothing is to
// be pasted, and the paste then inserts nothing.
PastedFile pastedFile(const QByteArray& uriList)
{
    QString first;
    // Only the first real entry counts: blank lines and comment lines starting with # are passed
    // over, and later files are ignored. Trimming also takes off the carriage return that ends
    // each line of such a list.
    for (const QByteArray& line : uriList.split('\n'))
        if (const QString entry = QString::fromUtf8(line).trimmed(); !entry.isEmpty() && !entry.startsWith('#')) {
            first = entry;
            break;
        }
    const QUrl url(first);
    // An empty list leaves the URL empty, which is not a local file, so that case ends here too.
    if (!url.isLocalFile())
        return {};
    const FolderItem file(url.toLocalFile());
    if (!file.Exists() || file.IsFolder())
        return {};
    // The size is checked before the file is read, so a huge file is never loaded just to be
    // turned down.
    if (!RichUtilities::isTextfile(&file) || file.Length() > RichTextEditor::kLargestInsertedFile)
        return {{}, file.Name()};
    QString content;
    if (!RichUtilities::readTextFile(&file, content))
        return {{}, file.Name()};
    if (content.left(5).compare(QStringLiteral("{\\rtf"), Qt::CaseInsensitive) == 0)
        return {content.toUtf8(), std::nullopt};
    return {{}, content};
}

} // namespace

// ======== The caret and the selection

void RichTextEditor::setInsertionPoint(const RichInsertionOffset& offset, bool recalculate)
{
    if (m_doc)
        m_doc->setInsertionPoint(&offset, recalculate);
}

void RichTextEditor::setInsertionPoint(qint64 paragraph, qint64 offset, bool recalculate)
{
    if (m_doc)
        m_doc->setInsertionPoint(paragraph, offset, recalculate);
}

void RichTextEditor::moveCaretToBeginning()
{
    setInsertionPoint(0, 0, true);
}

// Selects the range, or only places the caret when both ends are equal. The anchor is set after
// the document has its new caret or selection, and both cases bring the caret into sight at the
// redraw.
void RichTextEditor::selectSegment(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    if (!m_doc)
        return;
    // An empty range is where the caret goes: a click on a compiler message shows it on that line.
    if (start.isSet() && end.isSet() && start.compare(&end) == 0) {
        m_doc->deselectAll();
        // The caret position is clamped to the content first, since a caller may name a place that
        // the text doesn't have.
        m_doc->setInsertionPoint(m_doc->clamped(start).get(), true);
        m_doc->setAnchor();
        blinkCaret(true);
    } else {
        m_doc->selectSegment(start, end);
        m_doc->setAnchor();
    }
    scrollToCaretFlag = true;
    update(true, true);
}

void RichTextEditor::selectSegment(qint64 startParagraph, qint64 startOffset, qint64 endParagraph, qint64 endOffset)
{
    if (m_doc)
        selectSegment(*m_doc->newInsertionOffset(startParagraph, startOffset),
                      *m_doc->newInsertionOffset(endParagraph, endOffset));
}

void RichTextEditor::selectAll()
{
    if (!m_doc)
        return;
    m_doc->selectAll();
    m_doc->setAnchor();
    update(true, true);
}

void RichTextEditor::deselectAll()
{
    // With nothing selected there is no redraw and the anchor stays where it is.
    if (!m_doc || !m_doc->isSelected())
        return;
    m_doc->deselectAll();
    m_doc->setAnchor();
    update(true, true);
}

// ======== Content

QString RichTextEditor::getText() const
{
    return m_doc ? m_doc->getText() : QString();
}

void RichTextEditor::setText(const QString& text)
{
    if (!m_doc)
        return;
    replaceContent([&] { m_doc->setText(text); });
}

// The common frame for setText, setRTF and setXML; `fill` puts the new content in. Callers check
// m_doc and the validity of their input beforehand, because the undo steps and the selection are
// already gone when `fill` runs.
void RichTextEditor::replaceContent(const std::function<void()>& fill)
{
    // The completions were for the text that goes.
    closeAutoCompleteWindow();
    {
        // Updates are held back while the content is half replaced. The guard puts the earlier
        // state back even if `fill` throws, and it does so at the end of this block, so that
        // updateFull below runs with that state restored.
        const bool previous = setInhibitUpdates(true);
        const auto release = qScopeGuard([&] { setInhibitUpdates(previous); });
        // Undo steps hold positions in the old content, so they must not outlive it.
        getUndoManager().clear();
        m_doc->clearSelection();
        m_doc->anchor = RichDocument::AnchorTag::None;
        styleBinding = nullptr;
        fill();
        m_doc->clearSelection();
        resize();
        TextChanged();
    }
    updateFull();
}

bool RichTextEditor::setRTF(const QByteArray& rtf)
{
    if (!m_doc)
        return false;
    // This reading is only a test and its result is thrown away. Bytes that fail it return false
    // before replaceContent has cleared anything.
    if (!readApart(refTo(this), rtf))
        return false;
    replaceContent([&] {
        m_doc->deleteAll();
        QByteArray bytes = rtf;
        bytes.replace(QByteArray(1, '\0'), QByteArray());
        RichRtf::setRTF(*m_doc, bytes);
    });
    return true;
}

QByteArray RichTextEditor::getRTF() const
{
    return m_doc ? RichRtf::getRTF(*m_doc) : QByteArray();
}

QByteArray RichTextEditor::getRTF(const RichInsertionOffset& start, const RichInsertionOffset& end) const
{
    return m_doc ? RichRtf::getRTF(*m_doc, start, end) : QByteArray();
}

// Parses the XML twice: once into a scratch document, where an exception means false and no
// change, then into the real one. NULs are removed once, so both passes see the same text.
bool RichTextEditor::setXML(const QString& xml)
{
    if (!m_doc)
        return false;
    const QString clean = withoutNul(xml);
    {
        // Read apart first: malformed XML must leave the content as it is.
        auto scratch = makeRef<RichDocument>(refTo(this));
        const auto release = qScopeGuard([&] { scratch->dispose(); });
        try {
            RichXml::setXML(*scratch, clean);
        } catch (const std::exception&) {
            return false;
        }
    }
    replaceContent([&] { RichXml::setXML(*m_doc, clean); });
    return true;
}

QString RichTextEditor::getXML() const
{
    return m_doc ? RichXml::getXML(*m_doc) : QString();
}

// Saves no paste step of its own; InsertTextWithUndo wraps this call when one is wanted.
void RichTextEditor::insertText(const QString& text)
{
    if (!m_doc)
        return;
    m_doc->insertString(text, nullptr);
    TextChanged();
    update(true, true);
}

bool RichTextEditor::insertRTF(const QByteArray& rtf)
{
    const auto read = m_doc ? readApart(refTo(this), rtf) : std::nullopt;
    // The content goes in before the styles, so when the XML is empty or refused the document's
    // styles stay as they were.
    if (!read || !insertXML(read->xml))
        return false;
    // The RTF's named styles join the document's, in place of those of the same name or number.
    for (const auto& style : read->paragraphStyles)
        m_doc->addParagraphStyle(style);
    for (const auto& style : read->characterStyles)
        m_doc->addCharacterStyle(style);
    // insertXML has already redrawn, so a second redraw is needed only when styles came along that
    // may change how the text looks.
    if (!read->paragraphStyles.empty() || !read->characterStyles.empty())
        update(true, true);
    return true;
}

bool RichTextEditor::insertXML(const QString& xml)
{
    if (!m_doc)
        return false;
    const QString clean = withoutNul(xml);
    // XML that is empty or only white space counts as a failure, so that no change is reported for
    // it.
    if (clean.trimmed().isEmpty())
        return false;
    try {
        m_doc->insertXml(clean, false, false);
    } catch (const std::exception&) {
        return false;
    }
    TextChanged();
    update(true, true);
    return true;
}

// Inserts the first form that is present, in the order XML, RTF, text, and records it as one paste
// step. There is no falling back: if XML is given and refused, the RTF and the text are not tried.
// A failed insertion or an empty text returns false and saves no step. The caller must make sure
// that m_doc is set.
bool RichTextEditor::insertClipboardOrDragContent(const QString& xml, const QByteArray& rtf,
                                                  const std::optional<QString>& text)
{
    // Taken before the insertion, which replaces the selection that the step has to remember.
    const PasteStep step(*m_doc, getUndoManager());
    bool inserted = false;
    if (!xml.isEmpty())
        inserted = insertXML(xml);
    else if (!rtf.isEmpty())
        inserted = insertRTF(rtf);
    else if (text) {
        insertText(*text);
        inserted = !text->isEmpty();
    }
    if (!inserted)
        return false;
    auto newOffset = m_doc->getInsertionOffset();
    if (const auto paragraph = newOffset->getParagraph()) {
        // The caret may stand past the paragraph's length. With a length of 5 and an offset of 7
        // the excess is 2: the end becomes 5, and a start offset of 3 becomes 1. A start offset of
        // 1 would stop at 0 rather than go negative.
        const qint64 excess = newOffset->offset - paragraph->getLength();
        if (excess > 0) {
            newOffset->offset -= excess;
            step.start->offset = std::max<qint64>(step.start->offset - excess, 0);
        }
    }
    step.save(*m_doc, getUndoManager(), *newOffset);
    TextChanged();
    return true;
}

void RichTextEditor::InsertTextWithUndo(const QString& text)
{
    if (ReadOnly || !m_doc)
        return;
    insertClipboardOrDragContent({}, {}, text);
}

bool RichTextEditor::InsertRTFWithUndo(const QByteArray& rtf)
{
    if (ReadOnly || !m_doc)
        return false;
    return insertClipboardOrDragContent({}, rtf, std::nullopt);
}

void RichTextEditor::insertTab(qint64 count)
{
    if (count < 1 || !m_doc)
        return;
    // Each tab needs an object of its own, but the change is reported and drawn once, after the
    // last one.
    for (qint64 i = 0; i < count; ++i)
        m_doc->insertObject(makeRef<RichTab>(refTo(this), true));
    TextChanged();
    update(true, true);
}

void RichTextEditor::insertObject(const Ref<RichObject>& item)
{
    if (!m_doc || !item)
        return;
    m_doc->insertObject(item);
    TextChanged();
    update(true, true);
}

// Puts a page break at the caret or in place of the selection, with an undo step for both. Without
// a selection `end` stays null and the content empty, which is what the step then receives.
void RichTextEditor::insertPageBreak()
{
    if (!m_doc)
        return;
    Ref<RichInsertionOffset> start, end;
    QString content;
    if (m_doc->isSelected()) {
        m_doc->getSelectionRange(start, end);
        // The XML has to be read before deleteSelected takes the content away.
        content = m_doc->getXML(*start, *end);
        m_doc->deleteSelected();
    } else {
        start = m_doc->getInsertionOffset();
    }
    getUndoManager().savePageBreak(*start, end.get(), content);
    // The caret goes back to the start of the former selection, the same position that the undo
    // step was given.
    m_doc->setInsertionPoint(start.get(), false);
    m_doc->insertPageBreak();
    TextChanged();
    m_doc->markAllPagesDirty();
    update(true, true);
}

void RichTextEditor::deleteSelected()
{
    if (!m_doc || !m_doc->isSelected())
        return;
    m_doc->deleteSelected();
    m_doc->setAnchor();
    TextChanged();
    update(true, true);
}

// Empties the document without a way back, and returns both scroll positions to 0 because the old
// ones belonged to the removed content.
void RichTextEditor::deleteAll()
{
    if (!m_doc)
        return;
    m_doc->deleteAll();
    // The positions that the steps hold are gone with the content.
    getUndoManager().clear();
    styleBinding = nullptr;
    resize();
    vScrollTo(0);
    hScrollTo(0);
    TextChanged();
    updateFull();
}

qint64 RichTextEditor::getWordCount() const
{
    return m_doc ? m_doc->getWordCount() : 0;
}

Ref<RichDocument> RichTextEditor::clone(const Ref<RichTextEditor>& target) const
{
    return m_doc ? m_doc->clone(target) : nullptr;
}

void RichTextEditor::appendEditor(const Ref<RichTextEditor>& other)
{
    if (!m_doc || !other)
        return;
    m_doc->appendEditor(other);
    TextChanged();
    updateFull();
}

// ======== Edit commands

void RichTextEditor::saveUndoDelete(const QString& name)
{
    if (!m_doc || !m_doc->isSelected())
        return;
    Ref<RichInsertionOffset> start, end;
    m_doc->getSelectionRange(start, end);
    // A start beyond the end of its paragraph is moved back by one: with a length of 5, offset 6
    // becomes 5. The bound keeps it from going below 0.
    if (const auto paragraph = start->getParagraph(); paragraph && start->offset > paragraph->getLength())
        start->offset = std::max<qint64>(start->offset - 1, 0);
    getUndoManager().saveDelete(name, m_doc->getXML(*start, *end), *start, *end);
}

// Offers the same range in three forms, so that the receiver can choose: the editor's own XML, RTF
// for other word processors, and plain text. editPasteAction looks for them in that order.
// ReadOnly is no obstacle, as copying changes nothing.
void RichTextEditor::copySelected()
{
    if (!m_doc || !m_doc->isSelected())
        return;
    Ref<RichInsertionOffset> start, end;
    m_doc->getSelectionRange(start, end);
    Clipboard clipboard;
    clipboard.SetRawData(kXmlMimeType, m_doc->getXML(*start, *end).toUtf8());
    clipboard.SetRawData(kRtfMimeType, RichRtf::getRTF(*m_doc, *start, *end));
    clipboard.SetText(m_doc->getText(*start, *end));
}

void RichTextEditor::editCopyAction()
{
    copySelected();
}

void RichTextEditor::editCutAction()
{
    if (ReadOnly || !m_doc || !m_doc->isSelected())
        return;
    // The order matters: the copy, the undo step and the style are all taken from the selection,
    // which deleteSelected then removes.
    copySelected();
    saveUndoDelete("Cut");
    Ref<RichInsertionOffset> start, end;
    m_doc->getSelectionRange(start, end);
    // Looks one position past the start, inside the selected text, for the run whose look is kept
    // in styleBinding.
    if (const auto run = m_doc->getObjectAtOffset(*(*start + 1)).as<RichStyleRun>()) {
        styleBinding = makeRef<RichCharacterStyle>(refTo(this), *run);
    }
    deleteSelected();
}

void RichTextEditor::editClearAction()
{
    if (ReadOnly || !m_doc || !m_doc->isSelected())
        return;
    // Holds back the redraw inside deleteSelected, so that the deletion and the new style show up
    // together in the single update at the end.
    const bool previous = setInhibitUpdates(true);
    saveUndoDelete("Clear");
    deleteSelected();
    // Text typed next takes the look of the text where the cleared text stood.
    if (const auto run = m_doc->getObjectAtOffset(*m_doc->getInsertionOffset()).as<RichStyleRun>())
        styleBinding = makeRef<RichCharacterStyle>(refTo(this), *run);
    setInhibitUpdates(previous);
    update(true, true);
}

// Lets PasteAction handle the paste first, and otherwise takes the richest form on the clipboard.
// A form is chosen by being present, not by being readable, so a later one is not tried if the
// chosen one fails.
void RichTextEditor::editPasteAction()
{
    if (ReadOnly || !m_doc)
        return;
    SetMouseCursor(MouseCursor::Wait);
    const auto restoreCursor = qScopeGuard([this] { SetMouseCursor(MouseCursor::None); });
    // Taken before PasteAction, which may change the document. It is saved only when PasteAction
    // returns true; the other path builds its own step in insertClipboardOrDragContent.
    const PasteStep step(*m_doc, getUndoManager());
    if (PasteAction()) {
        step.save(*m_doc, getUndoManager(), *m_doc->getInsertionOffset());
        TextChanged();
        return;
    }
    const Clipboard clipboard;
    if (clipboard.RawDataAvailable(kXmlMimeType))
        insertClipboardOrDragContent(QString::fromUtf8(clipboard.RawData(kXmlMimeType)), {}, std::nullopt);
    else if (clipboard.RawDataAvailable(kRtfMimeType))
        insertClipboardOrDragContent({}, clipboard.RawData(kRtfMimeType), std::nullopt);
    else if (clipboard.RawDataAvailable("application/rtf"))
        insertClipboardOrDragContent({}, clipboard.RawData("application/rtf"), std::nullopt);
    else if (clipboard.RawDataAvailable(kFileListMimeType)) {
        const auto [rtf, text] = pastedFile(clipboard.RawData(kFileListMimeType));
        insertClipboardOrDragContent({}, rtf, text ? std::optional(withoutNul(*text)) : std::nullopt);
    } else if (clipboard.TextAvailable())
        insertClipboardOrDragContent({}, {}, withoutNul(clipboard.Text()));
    // The end of what came in is brought into sight at the next redraw.
    scrollToCaretFlag = true;
    update(true, true);
}

// The shared body of undo and redo, which differ only in the manager's method passed in. The
// anchor is set again afterwards because the step may have moved the caret.
void RichTextEditor::runUndoStep(void (RichUndoManager::*step)())
{
    if (ReadOnly || !m_doc)
        return;
    (getUndoManager().*step)();
    m_doc->setAnchor();
    scrollToCaretFlag = true;
    TextChanged();
    update(true, true);
}

void RichTextEditor::editUndoAction()
{
    runUndoStep(&RichUndoManager::undo);
}

void RichTextEditor::editRedoAction()
{
    runUndoStep(&RichUndoManager::redo);
}

// Needs only a selection, so copying stays available in a read-only editor; cut and clear add the
// ReadOnly test to this one.
bool RichTextEditor::isCopyActionAvailable() const
{
    return m_doc && m_doc->isSelected();
}

bool RichTextEditor::isCutActionAvailable() const
{
    return !ReadOnly && isCopyActionAvailable();
}

bool RichTextEditor::isClearActionAvailable() const
{
    return !ReadOnly && isCopyActionAvailable();
}

bool RichTextEditor::isPasteActionAvailable() const
{
    if (ReadOnly)
        return false;
    const Clipboard clipboard;
    return clipboard.RawDataAvailable(kXmlMimeType) || clipboard.RawDataAvailable(kRtfMimeType) ||
           clipboard.TextAvailable();
}

// Tests m_undoManager itself, so an editor that has no undo manager yet simply answers false.
bool RichTextEditor::isUndoActionAvailable() const
{
    return !ReadOnly && m_undoManager && m_undoManager->isUndoable();
}

bool RichTextEditor::isRedoActionAvailable() const
{
    return !ReadOnly && m_undoManager && m_undoManager->isRedoable();
}
