// The undo manager of a rich-text editor and its records. The editor tells the manager of every edit through one save
// operation per kind; the manager makes the record, gathers consecutive keys and consecutive deletions into one step,
// and keeps the undo stack to its limit. After a recorded edit that leaves nothing selected an empty typing record
// stands on top: it marks the edit before it as complete and is not itself a step.
//
// A record keeps its positions and the content it removed or replaced as its own copies, the content in the engine's
// XML format, and restores the document through the document's editing operations.
#pragma once

#include "richtext/model/rich_base.h"
#include "richtext/model/rich_paragraph_attributes.h"
#include "richtext/model/rich_utilities.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class RichUndoManager;

class UndoItemInterface {
public:
    virtual ~UndoItemInterface() = default;
    // Completes the saved data from the document as it is now; may run several times.
    virtual void finish() = 0;
    virtual QString getUndoName() const = 0;
    virtual bool isRedoable() const = 0;
    virtual bool isUndoable() const = 0;
    virtual void redo() = 0;
    virtual void undo() = 0;
};

class RichUndoBase : public RichBase, public UndoItemInterface {
public:
    RichUndoBase(RichUndoManager& manager, const QString& name);

    void finish() override {}
    QString getUndoName() const override { return undoName; }
    bool isRedoable() const override { return true; }
    bool isUndoable() const override { return true; }
    void redo() override {}
    void undo() override {}

    // The document that the record works on; fails with the nil-object error once it is gone.
    RichDocument& document() const;

    QString content;
    Ref<RichInsertionOffset> startPosition, endPosition, paragraphPosition;
    // The items removed by consecutive backspace or forward-delete keys, in the order of removal.
    std::vector<Ref<RichBase>> obj;
    RichUndoManager* parent = nullptr;
    QString undoName;
};

// One stretch of typing without a return, or one return.
class RichUndoContentItem {
public:
    RichUndoContentItem(const RichInsertionOffset& offset, bool isReturn);

    bool hasContent() const { return hasTyping; }
    QString getContent() const { return content; }
    bool hasEndPoint() const { return bool(endOffset); }
    void setContent(const QString& text);
    // Where the stretch now ends, one past its last character.
    void setEndPosition(const RichInsertionOffset& offset, qint64 length);
    // One past the stretch in the document as it is now: the last key's offset and its length on from there.
    Ref<RichInsertionOffset> end() const;

    QString content;
    // Where the last key went, and how many characters it had.
    Ref<RichInsertionOffset> startOffset, endOffset;
    qint64 endLength = 0;
    bool hasTyping = false;
    bool isReturn = false;
};

class RichUndoTyping : public RichUndoBase {
public:
    RichUndoTyping(RichUndoManager& manager, const RichInsertionOffset& offset);

    // The text about to be inserted at `offset`: a single CR is a return, anything else a key of a text stretch.
    void addKey(const RichInsertionOffset& offset, const QString& text);
    // Whether a key at `offset` goes on where the last one ended.
    bool continuesAt(const RichInsertionOffset& offset) const;
    void finish() override;
    bool isUndoable() const override;
    void redo() override;
    void undo() override;

    std::vector<RichUndoContentItem> contents;

private:
    void completeLastItem();
};

// A run of single deletions with backspace (`forward` false) or forward delete.
class RichUndoDeletion : public RichUndoBase {
public:
    void redo() override;
    void undo() override;
    const bool forward;
    // For each item of `obj`, the empty runs that stood right before and after it (nil where none stood), which
    // undo gives back so that text typed next to a restored tab or object takes the style it took before.
    std::vector<std::pair<Ref<RichObject>, Ref<RichObject>>> surroundings;

protected:
    RichUndoDeletion(RichUndoManager& manager, const RichInsertionOffset& offset, bool forward);

private:
    void restoreSurroundings(RichDocument& doc, const Ref<RichObject>& restored,
                             const std::pair<Ref<RichObject>, Ref<RichObject>>& around);
};

class RichUndoBackspace : public RichUndoDeletion {
public:
    RichUndoBackspace(RichUndoManager& manager, const RichInsertionOffset& offset)
        : RichUndoDeletion(manager, offset, false)
    {}
};

class RichUndoForwardDelete : public RichUndoDeletion {
public:
    RichUndoForwardDelete(RichUndoManager& manager, const RichInsertionOffset& offset)
        : RichUndoDeletion(manager, offset, true)
    {}
};

class RichUndoDelete : public RichUndoBase {
public:
    RichUndoDelete(RichUndoManager& manager, const QString& name, const RichInsertionOffset& start,
                   const RichInsertionOffset& end, const QString& content);
    void redo() override;
    void undo() override;
    RichUtilities::ParagraphAttributes firstPa, lastPa;
    // The paragraphs the range touches, whole and as they stood: undo puts them back item for item, also the empty
    // runs beside a tab that hold the style of text typed there and that the XML of the range alone leaves out.
    QString paragraphsBefore;
};

// Character formatting over a range, or paragraph formatting over whole paragraphs: the stretch before and after.
class RichUndoContent : public RichUndoBase {
public:
    RichUndoContent(RichUndoManager& manager, const QString& name, const RichInsertionOffset& start,
                    const RichInsertionOffset& end, const QString& before, const QString& after);
    void redo() override { changeContent(newContent); }
    void undo() override { changeContent(originalContent); }
    QString originalContent, newContent;

protected:
    RichUndoContent(RichUndoManager& manager, const QString& name);
    void changeContent(const QString& text);
    // Paragraph records replace whole paragraphs, which take the attributes of the text.
    bool wholeParagraphs = false;
};

class RichUndoParagraph : public RichUndoContent {
public:
    RichUndoParagraph(RichUndoManager& manager, const QString& name, const RichInsertionOffset& start,
                      const RichInsertionOffset& end);
    void setNewContent();
    void redo() override;
    void undo() override;

private:
    // An empty paragraph is an empty stretch, which no text holds: its attributes and tab stops are kept as copies
    // of the paragraph before and after the change.
    Ref<RichParagraph> emptyBefore, emptyAfter;
    void restoreEmpty(const Ref<RichParagraph>& state);
};

class RichUndoPaste : public RichUndoBase {
public:
    // Without a start or end the paste replaced nothing that undo could give back.
    RichUndoPaste(RichUndoManager& manager, const RichInsertionOffset* start, const RichInsertionOffset* end,
                  const RichInsertionOffset& newOffset, const QString& selectedContent, const QString& newContent,
                  const RichUtilities::ParagraphAttributes& firstPa);
    void redo() override;
    void undo() override;
    Ref<RichInsertionOffset> newOffset;
    QString selectedContent, newContent;
    RichUtilities::ParagraphAttributes firstPa;
    // The paragraphs of the insertion as they stood before it, whole; empty where the caller had none to give.
    QString paragraphsBefore;
};

class RichUndoDrop : public RichUndoBase {
public:
    RichUndoDrop(RichUndoManager& manager, const RichInsertionOffset& start, const RichInsertionOffset& end,
                 const QString& content);
    void redo() override;
    void undo() override;
    // The paragraph dropped into as it stood before, whole; empty where the caller had none to give.
    QString paragraphsBefore;
};

// Text dragged from `start` (its source) to the range from `selectStart` to `selectEnd`.
class RichUndoMove : public RichUndoBase {
public:
    RichUndoMove(RichUndoManager& manager, const RichInsertionOffset& start, const RichInsertionOffset& selectStart,
                 const RichInsertionOffset& selectEnd, const QString& content,
                 const RichUtilities::ParagraphAttributes& firstPa, const RichUtilities::ParagraphAttributes& lastPa);
    void redo() override;
    void undo() override;
    Ref<RichInsertionOffset> selectStart, selectEnd;
    RichUtilities::ParagraphAttributes firstPa, lastPa, selectStartPa, selectEndPa;
};

class RichUndoMargins : public RichUndoBase {
public:
    RichUndoMargins(RichUndoManager& manager, const QString& name, const RichUtilities::DisplayMargins& margins);
    void setNewContent(const RichUtilities::DisplayMargins& margins);
    void redo() override { apply(newMargins); }
    void undo() override { apply(oldMargins); }
    RichUtilities::DisplayMargins oldMargins, newMargins;
    bool complete = false;

private:
    void apply(const RichUtilities::DisplayMargins& margins);
};

class RichUndoPage : public RichUndoBase {
public:
    RichUndoPage(RichUndoManager& manager, const QString& name, const RichUtilities::DocumentMargins& size);
    void setNewContent(const RichUtilities::DocumentMargins& size);
    void redo() override { apply(newDocMargins); }
    void undo() override { apply(oldDocMargins); }
    RichUtilities::DocumentMargins oldDocMargins, newDocMargins;
    bool complete = false;

private:
    void apply(const RichUtilities::DocumentMargins& size);
};

// A page break at `start`, in place of the selection up to `end` when `content` holds it.
class RichUndoPageBreak : public RichUndoBase {
public:
    RichUndoPageBreak(RichUndoManager& manager, const RichInsertionOffset& start, const RichInsertionOffset* end,
                      const QString& content);
    void redo() override;
    void undo() override;
};

class RichUndoManager {
public:
    // A limit of 0 counts as 1, below -1 as -1 (no limit).
    RichUndoManager(const Ref<RichTextEditor>& control, qint64 limit);
    ~RichUndoManager();

    Ref<RichTextEditor> getControl() const { return parentControl.lock(); }
    Ref<RichDocument> getDocument() const { return doc.lock(); }
    void setStackLimit(qint64 limit);
    qint64 getStackLimit() const { return stackLimit; }
    // Both stacks emptied, and one empty typing record at the start of the document.
    void clear();
    void dispose();

    bool isUndoable() const;
    bool isRedoable() const { return !redoStack.empty(); }
    QString getUndoName() const;
    QString getRedoName() const;
    void undo();
    void redo();

    void startNewInsertion();
    void startNewInsertion(const RichInsertionOffset& offset);
    void appendItem(std::unique_ptr<UndoItemInterface> record);

    // Before the text goes in at `offset`.
    void saveTyping(const QString& text, const RichInsertionOffset& offset);
    // After the document removed `item`; the caret stands where the deletion left it.
    void saveBackspace(const Ref<RichBase>& item, const RichInsertionPoint& caret);
    void saveForwardDelete(const Ref<RichBase>& item, const RichInsertionPoint& caret);
    // Before a range goes; `content` is its XML.
    void saveDelete(const QString& name, const QString& content, const RichInsertionOffset& start,
                    const RichInsertionOffset& end);
    // After character formatting changed a range.
    void saveContent(const QString& name, const RichInsertionOffset& start, const RichInsertionOffset& end,
                     const QString& before, const QString& after);
    // Around a change of paragraph formatting over the selection's paragraphs, or the caret's.
    void saveOriginalParagraph(const QString& name);
    void saveNewParagraph();
    // After an insertion at `start` that ends at `newOffset`, in place of the selection from `start` to `end`.
    // `paragraphsBefore`, taken before the insertion (paragraphsXml of `start` and `end`), lets undo give the
    // paragraphs back item for item, also the style of an empty paragraph pasted into.
    void savePaste(const RichInsertionOffset& start, const RichInsertionOffset& end,
                   const RichInsertionOffset& newOffset, const QString& selectedContent, const QString& newContent,
                   const RichUtilities::ParagraphAttributes& firstPa, const QString& paragraphsBefore = QString());
    // The XML of the paragraphs from the one of `start` to the one of `end`, whole; empty where they are no range.
    QString paragraphsXml(const RichInsertionOffset& start, const RichInsertionOffset& end) const;
    // After content went in from `start` to `end`; `paragraphsBefore` as for savePaste.
    void saveDrop(const RichInsertionOffset& start, const RichInsertionOffset& end, const QString& content,
                  const QString& paragraphsBefore = QString());
    // After content moved from `start` to the range `selectStart` to `selectEnd`; the attributes are those of the
    // source's first and last paragraph before the move.
    void saveMove(const RichInsertionOffset& start, const RichInsertionOffset& selectStart,
                  const RichInsertionOffset& selectEnd, const QString& content,
                  const RichUtilities::ParagraphAttributes& firstPa, const RichUtilities::ParagraphAttributes& lastPa);
    void saveOriginalMargins(const QString& name);
    void saveNewMargins();
    void saveOriginalPage(const QString& name);
    void saveNewPage();
    // Once the selection, if any, is gone and before the break goes in.
    void savePageBreak(const RichInsertionOffset& start, const RichInsertionOffset* end, const QString& content);

    qint64 undoCount() const { return qint64(undoStack.size()); }
    // The record n places below the top, or nil.
    UndoItemInterface* peek(qint64 n) const;

private:
    void pop();
    void push(std::unique_ptr<UndoItemInterface> record);
    void saveDeletion(const Ref<RichBase>& item, const RichInsertionPoint& caret, bool forward);
    template <class Record>
    Record* topTwo() const;
    // Runs one step with the editor's updates held back, and gives them back whatever happens.
    void withUpdatesHeld(const std::function<void()>& step);

    WeakRef<RichDocument> doc;
    WeakRef<RichTextEditor> parentControl;
    bool newInsertionFlag = false;
    qint64 stackLimit = -1;
    std::vector<std::unique_ptr<UndoItemInterface>> undoStack, redoStack;
};
