// Content set and read by program code, and the document's own editing that the editor's commands stand on.
#include "editor_fixture.h"

#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_style_run.h"

namespace {

using Content = EditorFixture;

// Three paragraphs, the middle one empty, show the difference between the two counts: the text has
// eight characters, but the length is 2 + 0 + 4 = 6, since the two carriage returns are left out
// and the tab is counted.
TEST_F(Content, TextIsJoinedByCarriageReturnsAndItsLengthCountsNoBreaks)
{
    open("ab\r\rcd\tx");
    EXPECT_EQ(text(), "ab\r\rcd\tx");
    EXPECT_EQ(doc().getLength(), 6);
    // The range runs from after the "a" to after the "c", so the empty paragraph between them
    // shows up as two carriage returns in a row.
    EXPECT_EQ(doc().getText(*doc().newInsertionOffset(0, 1), *doc().newInsertionOffset(2, 1)), "b\r\rc");
    editor->setText("");
    EXPECT_EQ(text(), "");
    // Empty text still leaves one paragraph, so there is always a place for the caret.
    EXPECT_EQ(doc().getParagraphCount(), 1);
}

// The old selection has to go with the old text: its offsets would point into paragraphs that are
// gone, and the next typed key would replace whatever they cover now.
TEST_F(Content, SettingTextDropsTheSelectionAndTheUndoSteps)
{
    open("a long first script\rwith two lines");
    select(0, 2, 1, 4);
    // Typing over the selection first leaves a step on the undo list, so the check that nothing is
    // undoable after setText has something to catch.
    type("x");
    editor->setText("short");
    EXPECT_EQ(selection(), "");
    EXPECT_EQ(caret(), "0:0");
    EXPECT_FALSE(undo().isUndoable());
    type("y");
    EXPECT_EQ(text(), "yshort") << "the next key deletes nothing";
}

// Selecting a segment whose two ends are equal is how place() in the fixture moves the caret, so
// the other tests rest on this one: the earlier selection must end and typing must go in at the
// new offset.
TEST_F(Content, AnEmptyRangePlacesTheCaretWhereEditingGoesOn)
{
    open("line one\rline two\rline three");
    select(0, 0, 0, 4);
    place(2, 5);
    EXPECT_EQ(selection(), "");
    EXPECT_FALSE(doc().isSelected());
    EXPECT_EQ(caret(), "2:5");
    type("X");
    EXPECT_EQ(text(), "line one\rline two\rline Xthree");
}

// The first two paragraphs are empty and the third has the text, so a look at the first paragraph
// alone would give the wrong answer. Breaks by themselves are no content, as the second text
// shows.
TEST_F(Content, HasContentLooksAtEveryParagraph)
{
    open("\r\rtext");
    EXPECT_TRUE(doc().HasContent());
    editor->setText("\r\r");
    EXPECT_FALSE(doc().HasContent());
}

TEST_F(Content, MovingAParagraphIsAStepThatChangesTheTextUnlessReadOnly)
{
    open("one\rtwo\rthree");
    place(1, 1);
    EXPECT_TRUE(editor->onDoCommand("moveParagraphForwardAndModifySelection:"));
    EXPECT_EQ(text(), "one\rthree\rtwo");
    // The moved paragraph stays selected at its new place, from its start to its end without the
    // break, so the same command could be given again for it.
    EXPECT_EQ(selection(), "2:0-2:3");
    // open() sets the count back to zero, so this one is the move's own notification.
    EXPECT_EQ(textChanges, 1);
    place(0, 0);
    // A typed character after the move gives a second step. The first undo below takes back the
    // "1" and the second the move, which shows that the two were not merged.
    type("1");
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "one\rtwo\rthree");
    // One redo brings back the move alone; the "1" is still waiting to be redone.
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "one\rthree\rtwo");
    editor->setReadOnly(true);
    // Paragraph 2 has one before it, so the backward move would change the text if read-only did
    // not stop it.
    place(2, 0);
    editor->onDoCommand("moveParagraphBackwardAndModifySelection:");
    EXPECT_EQ(text(), "one\rthree\rtwo");
}

// One command has three targets, tried in turn: with a caret inside a word it formats that word,
// and with the caret at the end of the text it sets the style for what is typed next. Read-only
// stops the command altogether.
TEST_F(Content, FormattingGoesOverTheSelectionTheWordOrTheTypingStyle)
{
    open("plain words here");
    // Offset 8 lies inside "words", which runs from 6 to 11, and nothing is selected, so the
    // command has to find the word's ends itself.
    place(0, 8);
    editor->changeBoldStyle();
    select(0, 6, 0, 11);
    EXPECT_TRUE(doc().selectionBold(false)) << "the word around the caret";
    // The neighbouring word must not have become bold along with it.
    select(0, 0, 0, 5);
    EXPECT_FALSE(doc().selectionBold(true));
    press(Qt::Key_Z, Qt::ControlModifier);
    select(0, 6, 0, 11);
    EXPECT_FALSE(doc().selectionBold(true));
    // End puts the caret at 16, behind the last letter. The "!" typed there takes up 16 to 17, and
    // that one character is checked for the italic.
    press(Qt::Key_End);
    editor->changeItalicStyle();
    type("!");
    select(0, 16, 0, 17);
    EXPECT_TRUE(doc().selectionItalic(false)) << "the typing style";
    editor->setReadOnly(true);
    editor->changeBoldStyle();
    EXPECT_FALSE(doc().selectionBold(true));
}

// Malformed input must be refused before the document is touched, so the old text is still there
// after both failures. The rest is a round trip: the exports are taken from the first text and
// read back after other text has replaced it.
TEST_F(Content, RtfAndXmlGoInAndOutAndMalformedInputChangesNothing)
{
    open("keep this");
    EXPECT_FALSE(editor->setXML("<root><Paragraphs>"));
    EXPECT_FALSE(editor->setRTF("plain bytes"));
    EXPECT_EQ(text(), "keep this");
    // Both exports are taken now, while the document still holds "keep this"; the calls below
    // replace it.
    const QByteArray rtf = editor->getRTF();
    const QString xml = editor->getXML();
    // The RTF paragraph mark becomes a paragraph break, which getText gives as a carriage return,
    // and the braces around the bold word leave no trace in the text.
    EXPECT_TRUE(editor->setRTF("{\\rtf1 {\\b bold} text\\par second}"));
    EXPECT_EQ(text(), "bold text\rsecond");
    EXPECT_TRUE(editor->setXML(xml));
    EXPECT_EQ(text(), "keep this");
    EXPECT_TRUE(editor->setRTF(rtf));
    EXPECT_EQ(text(), "keep this");
    // A byte order mark before the RTF is no part of the text.
    EXPECT_TRUE(editor->setRTF("\xEF\xBB\xBF{\\rtf1 marked}"));
    EXPECT_EQ(text(), "marked");
}

// Pasted RTF brings its style sheet: its named styles join the document's, in place of those of the same name or
// number, and the document's others stay.
TEST_F(Content, PastedRtfBringsItsNamedStyles)
{
    open("keep this");
    // Adds a paragraph style and a character style under one name and size to the document. The
    // number goes to the character style, so that one can clash with pasted styles by number as
    // well as by name.
    const auto own = [&](const QString& name, qint64 id, qint64 size) {
        auto paragraphStyle = makeRef<RichParagraphStyle>(editor, name);
        paragraphStyle->setFontSize(size);
        doc().addParagraphStyle(paragraphStyle);
        auto characterStyle = makeRef<RichCharacterStyle>(editor, name);
        characterStyle->setId(id);
        characterStyle->setFontSize(size);
        doc().addCharacterStyle(characterStyle);
    };
    // Made to clash twice: the paragraph style has the name of the pasted heading, and the
    // character style has the number 17 of the pasted link style under another name.
    own("Heading 1", 17, 9);
    // Clashes with nothing in the pasted sheet, so it must come through unchanged.
    own("Quote", 30, 11);
    EXPECT_TRUE(editor->insertRTF("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs48 Heading 1;}"
                                  "{\\*\\cs17\\ul Internet Link;}}\\pard\\plain {\\cs17\\ul linked} text}"));
    EXPECT_EQ(text(), "linked textkeep this");
    const auto heading = doc().getParagraphStyle("Heading 1");
    // RTF counts font sizes in half points, so the 48 in the style sheet is 24 points here, in
    // place of the document's own 9.
    EXPECT_EQ(heading->getFontSize(), 24);
    EXPECT_TRUE(heading->isBoldDefined());
    const auto link = doc().getCharacterStyle(17);
    // Stops the test here when the style was not found, since the next lines reach through the
    // reference.
    ASSERT_TRUE(link);
    EXPECT_EQ(link->getStyleName(), "Internet Link");
    EXPECT_TRUE(link->isUnderlineDefined());
    EXPECT_EQ(doc().getParagraphStyle("Quote")->getFontSize(), 11);
    EXPECT_EQ(doc().getCharacterStyle(30)->getStyleName(), "Quote");
}

} // namespace

namespace {

// A getter over a selection has to answer for uniform and for mixed attributes. The colour comes
// with a flag set through the argument, the mark takes a switch for partial matches, and the
// alignment has a value of its own for mixed.
TEST_F(Content, TheSelectionTellsItsAttributesUniformOrMixed)
{
    open("red and plain\rcentred");
    select(0, 0, 0, 3);
    editor->changeTextColor(Qt::red);
    editor->changeMark(Qt::yellow);
    // Starts as false, so the first check passes only when the call has set it.
    bool consistent = false;
    EXPECT_EQ(editor->selectionFontColor(consistent), QColor(Qt::red));
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(editor->selectionMarked(false));
    // Seven characters take in the coloured "red" and four plain ones, so the colour and the mark
    // both change inside the selection.
    select(0, 0, 0, 7);
    EXPECT_EQ(editor->selectionFontColor(consistent), QColor(Qt::red)) << "the first run's";
    EXPECT_FALSE(consistent);
    // With true it is enough that part of the selection is marked; with false the whole of it has
    // to be.
    EXPECT_TRUE(editor->selectionMarked(true));
    EXPECT_FALSE(editor->selectionMarked(false));
    place(1, 2);
    editor->changeCenterAlignment();
    EXPECT_EQ(editor->selectionAlignment(), Alignment_Type::Center);
    // Reaches from the first paragraph, which was left as it was, into the centred one.
    select(0, 1, 1, 1);
    EXPECT_EQ(editor->selectionAlignment(), Alignment_Type::None) << "mixed";
    EXPECT_EQ(editor->selectionLineSpacing(), 1.0);
}

// The command names its paragraphs by first and last index, here 1 and 2, so it needs no selection
// and must leave the caret in paragraph 0 alone.
TEST_F(Content, ParagraphMarginsAreOneStepOverTheParagraphsThatChange)
{
    open("one\rtwo\rthree");
    place(0, 0);
    editor->changeParagraphMargins(1, 2, 0, 0.5, 0, 0, 0);
    EXPECT_EQ(doc().getParagraph(1)->getLeftMargin(), 0.5);
    EXPECT_EQ(doc().getParagraph(2)->getLeftMargin(), 0.5);
    EXPECT_EQ(caret(), "0:0");
    EXPECT_EQ(selection(), "");
    // The negative indent is refused and must record no step. The single undo below shows it: were
    // there a step for this call, that undo would take it back and the margins of paragraphs 1 and
    // 2 would stay at 0.5.
    editor->changeParagraphMargins(0, 0, -1, 0, 0, 0, 0);
    EXPECT_EQ(doc().getParagraph(0)->getLeftMargin(), 0) << "an indent before the page's edge is refused";
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().getParagraph(1)->getLeftMargin(), 0);
    EXPECT_EQ(doc().getParagraph(2)->getLeftMargin(), 0);
    EXPECT_EQ(text(), "one\rtwo\rthree");
}

} // namespace

namespace {

// Each command is one undo step under its own name, which the Edit menu shows.
TEST_F(Content, EachCommandIsOneStepUnderItsName)
{
    open("see the manual here\rsecond");
    // The order counts, because each command works on what the ones before it left. The link is
    // made over "manual", offsets 8 to 14, before the caret is put inside it at 10 to recolour and
    // then remove it.
    const struct {
        const char* name;
        std::function<void()> command;
    } cases[] = {
        {"Paragraph Color", [&] { editor->changeParagraphBackgroundColor(Qt::yellow); }},
        {"Paragraph Color", [&] { editor->changeParagraphBackgroundColor(); }},
        {"hyperlink", [&] { select(0, 8, 0, 14), editor->changeHyperLink("https://example.org", false); }},
        {"hyperlinkcolor",
         [&] {
             place(0, 10), editor->changeHyperLinkColor(Qt::green, Qt::red, Qt::blue, Qt::gray, true, true, true, true);
         }},
        {"hyperlink", [&] { place(0, 10), editor->removeHyperLink(); }},
        {"Size", [&] { select(0, 0, 0, 3), editor->makeFontBigger(); }},
        {"Size", [&] { place(0, 1), editor->makeFontSmaller(); }},
        {"Shadow", [&] { select(0, 0, 0, 3), editor->ChangeShadow(true, Qt::black, 2, 2, 50, 45); }},
        {"Margins", [&] { editor->setMargins(0.5, 0.5, 0.5, 0.75); }},
        {"Page Size", [&] { editor->setPageSize(5, 7); }},
        {"Paragraph Style", [&] { place(1, 0), editor->setParagraphStyle(0); }},
    };
    // Undo and redo must lead back to exactly the XML that the command produced. The document ends
    // each round in its redone state, so the next command finds the same content as if nothing had
    // been undone.
    for (const auto& c : cases) {
        c.command();
        EXPECT_EQ(undo().getUndoName(), c.name);
        const QString xml = editor->getXML();
        editor->editUndoAction();
        editor->editRedoAction();
        EXPECT_EQ(editor->getXML(), xml) << c.name;
    }
    select(0, 0, 0, 3);
    QColor shadow;
    double offset = 0, blur = 0, opacity = 0, angle = 0;
    // The shadow set in the table has outlived the commands after it and its own undo and redo.
    EXPECT_TRUE(editor->SelectionShadow(shadow, offset, blur, opacity, angle, false));
}

// The link commands work on the link at the caret only: a plain word or a selection around a link stays as it is,
// and the control redraws all the same.
TEST_F(Content, TheLinkCommandsWorkOnTheLinkAtTheCaret)
{
    open("a link and words");
    // Makes "link" the link, offsets 2 to 6. The XML and the step count taken after this are what
    // the refused commands are measured against.
    select(0, 2, 0, 6);
    editor->changeHyperLink("https://example.org", false);
    const QString linked = editor->getXML();
    const qint64 steps = undo().undoCount();
    // The count outlives the test: the editor redraws once more when its window closes.
    const auto redraws = std::make_shared<int>(0);
    editor->Redraw.connect([redraws] { ++*redraws; });
    // Offset 13 is inside "words", a plain word. Without a selection the command must not turn
    // that word into a link, unlike the bold command, which takes the word around the caret.
    place(0, 13);
    editor->changeHyperLink("https://example.org/other", false);
    select(0, 0, 0, 16);
    place(0, 12);
    // The selection holds the link with plain text on both sides, so neither the colours nor the
    // removal may reach the link in it.
    select(0, 0, 0, 16);
    editor->changeHyperLinkColor(Qt::green, Qt::red, Qt::blue, Qt::gray, true, true, true, true);
    editor->removeHyperLink();
    EXPECT_EQ(editor->getXML(), linked);
    EXPECT_EQ(undo().undoCount(), steps);
    // One redraw for each of the three commands that changed nothing; a lower bound, because other
    // redraws are counted too.
    EXPECT_GE(*redraws, 3);
}

// The size steps stop at 1000 and at 1 points; without text at the caret the typing style takes the step.
TEST_F(Content, TheFontSizeStepsStopAtTheirBounds)
{
    open("big small");
    // Each entry is the size to start from, whether to step up, and the size expected: 1000 up
    // stays 1000, 1 down stays 1, and 12 up gives 13, which shows that the step itself works.
    for (const auto& [size, bigger, expected] : {std::tuple{1000, true, 1000}, {1, false, 1}, {12, true, 13}}) {
        select(0, 0, 0, 3);
        editor->changeSize(size);
        bigger ? editor->makeFontBigger() : editor->makeFontSmaller();
        EXPECT_EQ(editor->selectionFontSize(), expected) << size;
    }
    press(Qt::Key_End);
    // Counted after the loop, since the sizes set there have recorded steps of their own.
    const qint64 steps = undo().undoCount();
    editor->makeFontSmaller();
    EXPECT_EQ(undo().undoCount(), steps);
    ASSERT_TRUE(editor->getCurrentStyleBinding());
    // The fixture's default size is 12, so the typing style now has 11. No text changed, hence no
    // undo step.
    EXPECT_EQ(editor->getCurrentStyleBinding()->getFontSize(), editor->DefaultFontSize - 1);
}

// Margins and a page size equal to the document's change nothing and record nothing; they change also while
// read-only.
TEST_F(Content, TheDocumentsMarginsAndPageAreStepsOnlyWhenTheyChange)
{
    open("text");
    editor->setReadOnly(true);
    const qint64 steps = undo().undoCount();
    // The document's own values are handed back to it, so the outcome does not depend on what the
    // defaults are.
    editor->setMargins(doc().getLeftMargin(), doc().getRightMargin(), doc().getTopMargin(), doc().getBottomMargin());
    editor->setPageSize(doc().getPageWidth(), doc().getPageHeight());
    EXPECT_EQ(undo().undoCount(), steps);
    EXPECT_EQ(textChanges, 0);
    // One differing value out of four is enough for a step and for a change notification, even
    // though the text is the same.
    editor->setMargins(doc().getLeftMargin(), doc().getRightMargin(), doc().getTopMargin(), 1.5);
    EXPECT_EQ(doc().getBottomMargin(), 1.5);
    EXPECT_EQ(undo().undoCount(), steps + 1);
    EXPECT_EQ(textChanges, 1);
}

// Clear leaves the look of the text where the cleared text stood for what is typed next.
TEST_F(Content, ClearLeavesTheLookOfTheTextBeforeIt)
{
    open("bold plain");
    select(0, 0, 0, 4);
    editor->changeBoldStyle();
    // Takes the blank and "plain", all of it not bold. After the clear the caret stands right
    // behind the bold word, so the typing style must come from there and not from the removed
    // text.
    select(0, 4, 0, 10);
    editor->editClearAction();
    ASSERT_TRUE(editor->getCurrentStyleBinding());
    EXPECT_TRUE(editor->getCurrentStyleBinding()->getBold());
    EXPECT_EQ(undo().getUndoName(), "Clear");
}

} // namespace
