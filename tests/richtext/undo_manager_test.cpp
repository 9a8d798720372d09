// The undo manager's steps and names, the faults of gathering keys and deletions, and page view composition.
#include "paragraph_fixture.h"

#include "richtext/model/rich_insertion_point.h"
#include "richtext/undo/rich_undo.h"
#include "richtext/xml/rich_xml.h"

#include "platform/base/exception.h"
#include "platform/ui/graphics/picture.h"

namespace {

class UndoManager : public ParagraphFixture {
protected:
    UndoManager()
    {
        add(QStringLiteral("hello world"));
        doc->compose();
        manager = std::make_unique<RichUndoManager>(editor, 128);
        manager->clear();
    }

    Ref<RichInsertionOffset> at(qint64 paragraph, qint64 offset)
    {
        return RichInsertionOffset::make(doc, paragraph, offset, false);
    }

    void type(const QString& text)
    {
        manager->saveTyping(text, *doc->getInsertionOffset());
        doc->insertString(text);
        doc->compose();
    }

    // One backspace (or forward delete) as the editor records it.
    void deleteKey(bool forward)
    {
        const auto removed = doc->deleteCharacter(forward);
        if (forward)
            manager->saveForwardDelete(removed, *doc->getInsertionPoint());
        else
            manager->saveBackspace(removed, *doc->getInsertionPoint());
        doc->compose();
    }

    QString text(qint64 paragraph = 0) const { return doc->getParagraph(paragraph)->getText(false); }

    std::unique_ptr<RichUndoManager> manager;
};

TEST_F(UndoManager, TypingIsOneStepUntilTheCaretMovesElsewhere)
{
    EXPECT_FALSE(manager->isUndoable());
    EXPECT_EQ(manager->undoCount(), 1);
    doc->setInsertionPoint(0, 5, false);
    type("a");
    type("b");
    type("\U0001F600");
    EXPECT_EQ(manager->getUndoName(), "Typing");
    // A move that starts no new insertion (Home, a Ctrl or Shift move) and a key elsewhere: a step of its own.
    doc->setInsertionPoint(0, 0, false);
    type("c");
    EXPECT_EQ(text(), QString::fromUtf8("chelloab\U0001F600 world"));
    manager->undo();
    EXPECT_EQ(text(), QString::fromUtf8("helloab\U0001F600 world"));
    manager->undo();
    EXPECT_EQ(text(), "hello world");
    EXPECT_EQ(doc->getInsertionOffset()->offset, 5);
    manager->redo();
    EXPECT_EQ(text(), QString::fromUtf8("helloab\U0001F600 world"));
}

TEST_F(UndoManager, TheEditorKeepsOneManagerForItsDocument)
{
    auto& own = editor->getUndoManager();
    EXPECT_EQ(&own, &editor->getUndoManager());
    EXPECT_EQ(own.getDocument(), doc);
    EXPECT_EQ(own.getStackLimit(), 128);
    EXPECT_EQ(own.undoCount(), 1);
}

TEST_F(UndoManager, TextOfSeveralCharactersIsUndoneWhole)
{
    doc->setInsertionPoint(0, 0, false);
    type("abc");
    type("\r");
    type("de");
    EXPECT_EQ(doc->getParagraphCount(), 2);
    manager->undo();
    EXPECT_EQ(doc->getParagraphCount(), 1);
    EXPECT_EQ(text(), "hello world");
    manager->redo();
    EXPECT_EQ(text(0), "abc");
    EXPECT_EQ(text(1), "dehello world");
}

TEST_F(UndoManager, TheFirstKeyAfterAnUndoEmptiesTheRedoStack)
{
    doc->setInsertionPoint(0, 11, false);
    type("!");
    manager->undo();
    EXPECT_TRUE(manager->isRedoable());
    doc->setInsertionPoint(0, 0, false);
    type("x");
    EXPECT_FALSE(manager->isRedoable());
    manager->redo();
    EXPECT_EQ(text(), "xhello world");
}

TEST_F(UndoManager, BackspacesGatherOnlyWhereTheLastOneLeftTheCaret)
{
    doc->setInsertionPoint(0, 11, false);
    for (int key = 0; key < 3; ++key)
        manager->saveBackspace(doc->deleteCharacter(false), *doc->getInsertionPoint());
    // The caret jumps without starting an insertion: the next backspace is a step of its own.
    doc->setInsertionPoint(0, 2, false);
    manager->saveBackspace(doc->deleteCharacter(false), *doc->getInsertionPoint());
    doc->compose();
    EXPECT_EQ(text(), "hllo wo");
    EXPECT_EQ(manager->getUndoName(), "Backspace");
    manager->undo();
    EXPECT_EQ(text(), "hello wo");
    manager->undo();
    EXPECT_EQ(text(), "hello world");
    EXPECT_EQ(doc->getInsertionOffset()->offset, 11);
    manager->redo();
    EXPECT_EQ(text(), "hello wo");
    EXPECT_EQ(doc->getInsertionOffset()->offset, 8);
}

TEST_F(UndoManager, ForwardDeletesGatherWhileTheCaretStays)
{
    doc->setInsertionPoint(0, 0, false);
    for (int key = 0; key < 2; ++key)
        manager->saveForwardDelete(doc->deleteCharacter(true), *doc->getInsertionPoint());
    // The caret jumps without starting an insertion: the next forward delete is a step of its own.
    doc->setInsertionPoint(0, 3, false);
    manager->saveForwardDelete(doc->deleteCharacter(true), *doc->getInsertionPoint());
    doc->compose();
    EXPECT_EQ(text(), "lloworld");
    EXPECT_EQ(manager->getUndoName(), "Forward Delete");
    manager->undo();
    EXPECT_EQ(text(), "llo world");
    manager->undo();
    EXPECT_EQ(text(), "hello world");
    EXPECT_EQ(doc->getInsertionOffset()->offset, 0);
    EXPECT_FALSE(manager->isUndoable());
}

TEST_F(UndoManager, ABackspaceAcrossABreakGivesTheParagraphItsAttributesBack)
{
    const auto second = add(QStringLiteral("second"));
    second->setAlignment(Alignment_Type::Right);
    doc->compose();
    doc->setInsertionPoint(1, 0, false);
    manager->saveBackspace(doc->deleteCharacter(false), *doc->getInsertionPoint());
    doc->compose();
    ASSERT_EQ(doc->getParagraphCount(), 1);
    manager->undo();
    ASSERT_EQ(doc->getParagraphCount(), 2);
    EXPECT_EQ(text(1), "second");
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), Alignment_Type::Right);
}

// A paragraph that a deletion joined away comes back item for item: the empty run in front of its leading tab too.
TEST_F(UndoManager, AJoinedParagraphComesBackAsItWas)
{
    add(QStringLiteral("\tafter a tab"));
    doc->compose();
    ASSERT_EQ(doc->getParagraph(1)->getItemCount(), 3);
    const QString start = RichXml::getXML(*doc);
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward delete" : "backspace");
        manager->clear();
        doc->setInsertionPoint(forward ? 0 : 1, forward ? 11 : 0, false);
        deleteKey(forward);
        ASSERT_EQ(doc->getParagraphCount(), 1);
        manager->undo();
        doc->compose();
        EXPECT_EQ(RichXml::getXML(*doc), start);
    }
}

// A tab deleted from between two empty runs of different styles comes back between them: text typed next to it
// afterwards takes the style it took before.
TEST_F(UndoManager, ADeletedTabComesBackBetweenItsEmptyRuns)
{
    const auto paragraph = add(QStringLiteral("\tafter"));
    ASSERT_EQ(items(*paragraph), (std::vector<QString>{"", "\t", "after"}));
    auto bold = paragraph->getItem(2)->clone().cast<RichStyleRun>();
    bold->setText(QString(), -1);
    bold->setBold(true);
    paragraph->insertObject(2, bold, true);
    paragraph->updatePositions(true);
    doc->compose();
    const QString start = RichXml::getXML(*doc);
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward delete" : "backspace");
        manager->clear();
        doc->setInsertionPoint(1, forward ? 0 : 1, false);
        deleteKey(forward);
        EXPECT_EQ(text(1), "after");
        manager->undo();
        doc->compose();
        EXPECT_EQ(RichXml::getXML(*doc), start);
        EXPECT_EQ(doc->getInsertionOffset()->offset, forward ? 0 : 1);
    }
}

// A bold empty run beside a tab holds the style of text typed there. Deleting any stretch over it or next to it, also
// one that joins the paragraph to its neighbours, and undoing gives the paragraphs back item for item.
TEST_F(UndoManager, UndoingARangeDeletionKeepsTheEmptyRunsBesideATab)
{
    struct Shape {
        const char* text;
        qint64 boldAt; // the item that becomes a bold empty run, or where one is put in
        bool putIn;
    };
    for (const Shape& shape :
         {Shape{"\tafter", 0, false}, Shape{"\tafter", 2, true}, Shape{"af\tx", 1, true}, Shape{"after\t", 2, true}}) {
        const auto build = [&] {
            doc->removeAllParagraphs();
            add(QStringLiteral("pre"));
            const auto paragraph = add(QString::fromUtf8(shape.text));
            add(QStringLiteral("post"));
            auto bold = paragraph->getItem(0)->clone().cast<RichStyleRun>();
            bold->setText(QString(), -1);
            bold->setBold(true);
            if (shape.putIn)
                paragraph->insertObject(shape.boldAt, bold, true);
            else
                paragraph->getItem(shape.boldAt).cast<RichStyleRun>()->setBold(true);
            paragraph->updatePositions(true);
            doc->compose();
            return paragraph->getLength();
        };
        const qint64 length = build();
        const QString start = RichXml::getXML(*doc);
        ASSERT_TRUE(start.contains(R"(b="true" f="Liberation Sans" s="12" os="0" te="true" t="")")) << shape.text;
        // From the end of the paragraph before to the start of the one after.
        for (qint64 from = -1; from <= length; ++from)
            for (qint64 to = from + 1; to <= length + 1; ++to) {
                build();
                const auto first = from < 0 ? at(0, 3) : at(1, from);
                const auto last = to > length ? at(2, 0) : at(1, to);
                SCOPED_TRACE(QString("%1 from %2 to %3").arg(shape.text).arg(from).arg(to).toStdString());
                manager->clear();
                manager->saveDelete("Delete", doc->getXML(*first, *last), *first, *last);
                doc->deleteSegment(*first, *last);
                doc->compose();
                const QString deleted = RichXml::getXML(*doc);
                manager->undo();
                doc->compose();
                ASSERT_EQ(RichXml::getXML(*doc), start);
                manager->redo();
                doc->compose();
                ASSERT_EQ(RichXml::getXML(*doc), deleted);
            }
    }
}

// Undoing a paste takes away only what the paste left: the empty run in front of a leading tab stays.
TEST_F(UndoManager, UndoingAPasteKeepsTheRunsThatWereThere)
{
    add(QStringLiteral("\tafter a tab"));
    doc->compose();
    const QString start = RichXml::getXML(*doc);
    const QString copied = doc->getXML(*at(0, 0), *at(0, 5));
    doc->setInsertionPoint(1, 12, false);
    const auto from = doc->getInsertionOffset();
    const auto pa = doc->getParagraph(1)->getParagraphAttributes();
    doc->insertXml(copied, false, false);
    const auto end = doc->getInsertionOffset();
    manager->savePaste(*from, *from, *end, QString(), doc->getXML(*from, *end), pa);
    doc->compose();
    manager->undo();
    doc->compose();
    EXPECT_EQ(RichXml::getXML(*doc), start);
    EXPECT_EQ(text(1), "\tafter a tab");
}

// Undoing a paste gives the paragraphs back as they were: an empty paragraph pasted into keeps the style of its empty
// run, and a selection that the paste replaced comes back selected.
TEST_F(UndoManager, UndoingAPasteGivesTheParagraphsBackAsTheyWere)
{
    add(QString());
    add(QStringLiteral("bold"));
    doc->getParagraph(2)->changeStyle(1, 4, 1, true);
    doc->compose();
    const QString start = RichXml::getXML(*doc);
    const QString copied = doc->getXML(*at(1, 0), *at(2, 2));
    struct Target {
        qint64 paragraph, from, to;
    };
    for (const Target& target : {Target{1, 0, 0}, Target{0, 5, 5}, Target{2, 4, 4}, Target{0, 1, 3}}) {
        SCOPED_TRACE(QString("%1: %2 to %3").arg(target.paragraph).arg(target.from).arg(target.to).toStdString());
        manager->clear();
        const auto from = at(target.paragraph, target.from), to = at(target.paragraph, target.to);
        doc->setInsertionPoint(from.get(), false);
        if (target.from < target.to)
            doc->selectSegment(*from, *to);
        const QString selected = target.from < target.to ? doc->getXML(*from, *to) : QString();
        const auto pa = doc->getParagraph(target.paragraph)->getParagraphAttributes();
        const QString before = manager->paragraphsXml(*from, *to);
        doc->insertXml(copied, false, false);
        const auto end = doc->getInsertionOffset();
        manager->savePaste(*from, *to, *end, selected, doc->getXML(*from, *end), pa, before);
        doc->compose();
        const QString pasted = RichXml::getXML(*doc);
        manager->undo();
        doc->compose();
        ASSERT_EQ(RichXml::getXML(*doc).toStdString(), start.toStdString());
        EXPECT_EQ(doc->isSelected(), target.from < target.to);
        manager->redo();
        doc->compose();
        ASSERT_EQ(RichXml::getXML(*doc).toStdString(), pasted.toStdString());
        manager->undo();
        doc->compose();
    }
}

// Undoing a drop into an empty paragraph leaves the paragraph in the style it had, not in the style dropped.
TEST_F(UndoManager, UndoingADropIntoAnEmptyParagraphKeepsItsStyle)
{
    add(QString());
    add(QStringLiteral("bold"));
    doc->getParagraph(2)->changeStyle(1, 4, 1, true);
    doc->compose();
    const QString start = RichXml::getXML(*doc);
    const QString dropped = doc->getXML(*at(2, 0), *at(2, 4));
    const auto drop = at(1, 0);
    doc->setInsertionPoint(drop.get(), false);
    const QString before = manager->paragraphsXml(*drop, *drop);
    doc->insertXml(dropped, false, false);
    const auto end = doc->getInsertionOffset();
    manager->saveDrop(*drop, *end, doc->getXML(*drop, *end), before);
    doc->compose();
    EXPECT_EQ(text(1), "bold");
    manager->undo();
    doc->compose();
    EXPECT_EQ(RichXml::getXML(*doc).toStdString(), start.toStdString());
    EXPECT_EQ(doc->getInsertionOffset()->paragraph, 1);
    manager->redo();
    doc->compose();
    EXPECT_EQ(text(1), "bold");
}

TEST_F(UndoManager, TheEmptyTypingRecordIsLookedPastAndTheLimitHolds)
{
    manager->setStackLimit(2);
    for (int change = 0; change < 5; ++change) {
        manager->saveOriginalMargins("Margins");
        auto margins = doc->getDisplayMargins();
        margins.left = 1 + change;
        doc->setDisplayMargins(margins);
        manager->saveNewMargins();
        EXPECT_LE(manager->undoCount(), 3);
    }
    EXPECT_EQ(manager->getUndoName(), "Margins");
    manager->undo();
    EXPECT_EQ(doc->getDisplayMargins().left, 4);
    manager->redo();
    manager->redo();
    EXPECT_EQ(doc->getDisplayMargins().left, 5);
    manager->saveOriginalPage("Page Size");
    EXPECT_LE(manager->undoCount(), 3);

    // Typing undone, a click, and the typing redone on top of the click's empty record: one record above the
    // limit, which the next step takes off again.
    type("x");
    manager->undo();
    manager->startNewInsertion(*at(0, 0));
    manager->redo();
    EXPECT_EQ(manager->undoCount(), 4);
    for (int change = 0; change < 2; ++change) {
        manager->saveOriginalMargins("Margins");
        manager->saveNewMargins();
        EXPECT_LE(manager->undoCount(), 3);
    }
    manager->setStackLimit(-5);
    EXPECT_EQ(manager->getStackLimit(), -1);
}

TEST_F(UndoManager, PastingOverASelectionGivesTheSelectionBackSelected)
{
    const auto start = at(0, 6), end = at(0, 11);
    doc->selectSegment(*start, *end);
    const QString selected = doc->getXML(*start, *end);
    const auto pa = doc->getParagraph(0)->getParagraphAttributes();
    doc->deleteSelected();
    doc->insertString("there");
    manager->savePaste(*start, *end, *doc->getInsertionOffset(), selected, doc->getXML(*start, *at(0, 11)), pa);
    doc->compose();
    EXPECT_EQ(text(), "hello there");
    manager->undo();
    EXPECT_EQ(text(), "hello world");
    EXPECT_TRUE(doc->isSelected());
    manager->redo();
    EXPECT_EQ(text(), "hello there");
    EXPECT_TRUE(doc->isSelected());
}

// Text dragged within the document, forwards and backwards, and text dropped from outside.
TEST_F(UndoManager, MovesAndDropsGoBackAndComeAgain)
{
    struct Case {
        qint64 from, to, at;
        const char* moved;
    };
    for (const Case& test : {Case{2, 4, 6, "abefcd"}, Case{4, 6, 0, "efabcd"}}) {
        doc->getParagraph(0)->deleteSegment(1, doc->getParagraph(0)->getLength());
        doc->getParagraph(0)->insertString(0, "abcdef");
        doc->getParagraph(0)->makeDirty();
        doc->compose();
        manager->clear();
        const auto source = at(0, test.from), sourceEnd = at(0, test.to);
        const QString content = doc->getXML(*source, *sourceEnd);
        const auto pa = doc->getParagraph(0)->getParagraphAttributes();
        // The move as the editor makes it: out of the source, into the place the drop names.
        doc->deleteSegment(*source, *sourceEnd);
        const qint64 at = test.at > test.from ? test.at - (test.to - test.from) : test.at;
        doc->setInsertionPoint(0, at, false);
        doc->insertXml(content, false, false);
        const auto destination = this->at(0, at), destinationEnd = doc->getInsertionOffset();
        manager->saveMove(*source, *destination, *destinationEnd, content, pa, pa);
        doc->compose();
        EXPECT_EQ(text(), test.moved);
        manager->undo();
        EXPECT_EQ(text(), "abcdef");
        EXPECT_TRUE(doc->isSelected());
        manager->redo();
        EXPECT_EQ(text(), test.moved);
    }
    doc->setInsertionPoint(0, 2, false);
    const auto drop = doc->getInsertionOffset();
    doc->insertString("XY");
    manager->saveDrop(*drop, *doc->getInsertionOffset(), doc->getXML(*drop, *doc->getInsertionOffset()));
    manager->undo();
    EXPECT_EQ(doc->getInsertionOffset()->offset, 2);
    doc->selectSegment(*at(0, 0), *at(0, 1));
    manager->redo();
    EXPECT_EQ(text(), "efXYabcd");
    EXPECT_FALSE(doc->isSelected());
}

TEST_F(UndoManager, FormattingStepsPutTheStretchBack)
{
    const auto start = at(0, 0), end = at(0, 5);
    const QString before = doc->getXML(*start, *end);
    doc->getParagraph(0)->changeStyle(1, 5, 1, true);
    doc->getParagraph(0)->makeDirty();
    manager->saveContent("Bold", *start, *end, before, doc->getXML(*start, *end));
    manager->saveOriginalParagraph("Center Alignment");
    doc->getParagraph(0)->setAlignment(Alignment_Type::Center);
    manager->saveNewParagraph();
    EXPECT_EQ(manager->getUndoName(), "Center Alignment");
    manager->undo();
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), Alignment_Type::Left);
    EXPECT_EQ(manager->getUndoName(), "Bold");
    const QString bold = RichXml::getXML(*doc);
    manager->undo();
    EXPECT_NE(RichXml::getXML(*doc), bold);
    manager->redo();
    EXPECT_EQ(RichXml::getXML(*doc), bold);
    manager->redo();
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), Alignment_Type::Center);
    EXPECT_EQ(text(), "hello world");
}

// A paragraph without text takes its attributes back and again, though no stretch of text holds them.
TEST_F(UndoManager, AnEmptyParagraphsAttributesAreUndoneAndRedone)
{
    add(QString());
    doc->compose();
    const QString start = RichXml::getXML(*doc);
    doc->setInsertionPoint(1, 0, false);
    manager->saveOriginalParagraph("Paragraph Margins");
    doc->getParagraph(1)->setLeftMargin(0.5);
    doc->getParagraph(1)->setAlignment(Alignment_Type::Right);
    doc->getParagraph(1)->makeDirty();
    manager->saveNewParagraph();
    const QString changed = RichXml::getXML(*doc);
    manager->undo();
    EXPECT_EQ(RichXml::getXML(*doc), start);
    manager->redo();
    EXPECT_EQ(RichXml::getXML(*doc), changed);
    EXPECT_EQ(doc->getParagraph(1)->getLeftMargin(), 0.5);
}

// A change whose second half never came is undone, and redoing it loses nothing.
TEST_F(UndoManager, AStepNeverCompletedRedoesNothing)
{
    const QString start = RichXml::getXML(*doc);
    manager->saveOriginalParagraph("Center Alignment");
    doc->getParagraph(0)->setAlignment(Alignment_Type::Center);
    manager->undo();
    EXPECT_EQ(RichXml::getXML(*doc), start);
    manager->redo();
    EXPECT_EQ(text(), "hello world");

    const auto margins = doc->getDisplayMargins();
    const auto page = doc->getDocumentMargins();
    manager->saveOriginalMargins("Margins");
    manager->saveOriginalPage("Page Size");
    manager->undo();
    manager->undo();
    manager->redo();
    manager->redo();
    EXPECT_EQ(doc->getDisplayMargins().left, margins.left);
    EXPECT_EQ(doc->getDocumentMargins().pageWidth, page.pageWidth);
}

// A failing step still gives the editor its updates back.
TEST_F(UndoManager, AFailedUndoLeavesUpdatesOn)
{
    struct Failing : RichUndoBase {
        using RichUndoBase::RichUndoBase;
        void undo() override { throw OutOfBoundsException("gone"); }
    };
    manager->appendItem(std::make_unique<Failing>(*manager, "Bold"));
    EXPECT_THROW(manager->undo(), OutOfBoundsException);
    EXPECT_FALSE(editor->inhibitUpdates);
}

TEST_F(UndoManager, APageBreakSplitsAndJoinsAgain)
{
    doc->setInsertionPoint(0, 5, false);
    manager->savePageBreak(*doc->getInsertionOffset(), nullptr, QString());
    doc->insertPageBreak();
    editor->Mode = RichTextEditor::Display_Mode::PageView;
    doc->compose();
    ASSERT_EQ(doc->getParagraphCount(), 2);
    EXPECT_EQ(doc->getNumberOfPages(), 2);
    EXPECT_EQ(doc->getParagraph(1)->getFirstProxyPage(), 1);
    manager->undo();
    EXPECT_EQ(doc->getParagraphCount(), 1);
    EXPECT_EQ(doc->getNumberOfPages(), 1);
    manager->redo();
    EXPECT_EQ(doc->getNumberOfPages(), 2);
    EXPECT_TRUE(doc->getParagraph(1)->getPageBreak());
}

// Every line gets a place in page view, also one taller than the page, and the next paragraph starts below it.
TEST_F(UndoManager, PageViewPlacesEveryLine)
{
    auto page = doc->getDocumentMargins();
    page.pageHeight = 2.2;
    doc->setDocumentMargins(page);
    const auto big = add(QStringLiteral("BIG"));
    big->changeSize(1, 3, 120);
    // Spacing after each paragraph that now and then is what does not fit on the page.
    for (int i = 0; i < 30; ++i)
        add(QStringLiteral("line %1").arg(i))->setAfterSpace(0.1 * (i % 4));
    editor->Mode = RichTextEditor::Display_Mode::PageView;
    doc->compose();
    EXPECT_TRUE(pagesPlaceEveryLine());
    // The tall line's page holds it alone; the next paragraph opens the next page.
    EXPECT_EQ(big->getFirstProxyPage() + 1, doc->getParagraph(2)->getFirstProxyPage());
    EXPECT_EQ(doc->findVisiblePage(qint64(doc->getPageTop(3, 1.0))), 3);
}

TEST_F(UndoManager, PointsOfTheDrawnPageBecomeOffsetsAndBack)
{
    doc->compose();
    editor->displayWidth = 600;
    editor->displayHeight = 300;
    auto picture = makeRef<Picture>(600, 300);
    doc->getPage(0)->drawNormalViewMode(picture->Graphics(), *doc, 0, 0, nullptr);
    const auto line = doc->getParagraph(0)->getLine(0);
    qint64 x = 0, baseLine = 0;
    line->getDrawnPosition(x, baseLine);
    // Left of the text, right of it, above it and below it.
    EXPECT_EQ(doc->findInsertionOffset(2, baseLine - 3)->offset, 0);
    EXPECT_EQ(doc->findInsertionOffset(590, baseLine - 3)->offset, 12);
    EXPECT_EQ(doc->findInsertionOffset(100, 2)->offset, 0);
    EXPECT_EQ(doc->findInsertionOffset(100, 290)->offset, 11);
    EXPECT_FALSE(doc->findCharacterOffset(100, 290));
    bool bias = false;
    EXPECT_TRUE(doc->findInsertionPoint(x + qint64(line->getWidth(1.0)) + 50, baseLine - 3, bias));
    EXPECT_EQ(doc->insertionPointToOffset(0, 99), 11);
    EXPECT_TRUE(doc->isOffsetBetweenLines(*at(0, 0)));
    // And back: where the caret at each offset is drawn, the point finds that offset again.
    for (qint64 offset = 0; offset <= 11; ++offset) {
        doc->setInsertionPoint(0, offset, false);
        // Measured from the start of the line.
        const double caretX = doc->getInsertionPoint()->getCaretOffset(true);
        const auto found = doc->findInsertionOffset(x + qint64(std::lround(caretX)), baseLine - 3);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->offset, offset) << "caret at " << caretX;
    }
}

} // namespace
