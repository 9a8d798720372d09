// Editing the document's model directly: the length of a selection, character attributes changed over a range of
// paragraphs, and what the selection tells of its attributes.
#include "paragraph_fixture.h"

#include "richtext/model/rich_insertion_point.h"

#include "platform/base/files/folder_item.h"
#include "support/base/event_loop.h"
#include "support/base/paths.h"

#include <QFile>

namespace {

class Editing : public ParagraphFixture {
protected:
    // Paragraphs of these texts, "" for an empty one.
    void paragraphs(const std::vector<QString>& texts)
    {
        for (const auto& text : texts)
            add(text);
    }

    void select(qint64 sp, qint64 so, qint64 ep, qint64 eo) { doc->setSelectionRange(sp, so, ep, eo); }
    Ref<RichInsertionOffset> at(qint64 paragraph, qint64 offset) { return doc->newInsertionOffset(paragraph, offset); }
    RichObject& item(qint64 paragraph, qint64 index) { return *doc->getParagraph(paragraph)->getItem(index); }
    RichStyleRun& run(qint64 paragraph, qint64 index) { return dynamic_cast<RichStyleRun&>(item(paragraph, index)); }
    bool bold(qint64 paragraph, qint64 index) { return run(paragraph, index).bold(); }
    // The item of that paragraph whose text this is.
    RichObject& holding(qint64 paragraph, const QString& text)
    {
        for (qint64 i = 0; i < doc->getParagraph(paragraph)->getItemCount(); ++i)
            if (item(paragraph, i).getText(false) == text)
                return item(paragraph, i);
        throw std::runtime_error("no item holds " + text.toStdString());
    }
};

// An empty paragraph counts one character wherever it lies; a paragraph end counts none.
TEST_F(Editing, ASelectionCountsItsCharactersAndOneForEachEmptyParagraph)
{
    struct Case {
        std::vector<QString> texts;
        qint64 sp, so, ep, eo, length;
    };
    const std::vector<Case> cases{
        {{"abc", "", "de"}, 0, 1, 2, 1, 4}, {{"abc", ""}, 0, 3, 1, 0, 1},          {{"abc", "de"}, 0, 3, 1, 0, 0},
        {{"abc", "de"}, 0, 1, 0, 3, 2},     {{"abc", "de", "fgh"}, 0, 0, 2, 3, 8},
    };
    for (const auto& test : cases) {
        doc->clearParagraphs();
        paragraphs(test.texts);
        select(test.sp, test.so, test.ep, test.eo);
        EXPECT_EQ(doc->getSelectionLength(), test.length)
            << test.sp << ":" << test.so << "-" << test.ep << ":" << test.eo;
    }
}

// Paragraphs the range covers whole take the change on every item, empty runs and markers included; an empty
// paragraph at either end or between them takes it on its empty run.
TEST_F(Editing, AChangeOverParagraphsReachesEveryItemOfThoseItCoversWhole)
{
    paragraphs({"ab", "", "cd"});
    doc->changeBoldStyle(*at(0, 1), *at(2, 1), true);
    EXPECT_TRUE(bold(1, 0)) << "the empty paragraph between the ends";
    EXPECT_FALSE(bold(0, 0)) << "the first paragraph's head stays plain";

    doc->clearParagraphs();
    paragraphs({"ab", ""});
    doc->changeItalicStyle(*at(0, 1), *at(1, 0), true);
    EXPECT_TRUE(run(1, 0).italic()) << "an empty paragraph at the end of the range";
    doc->clearParagraphs();
    paragraphs({"ab", "cd"});
    doc->changeItalicStyle(*at(0, 1), *at(1, 0), true);
    EXPECT_FALSE(run(1, 0).italic()) << "a paragraph the range ends before";

    doc->clearParagraphs();
    addItems({"", "ab"});
    doc->getParagraph(0)->insertObject(0, makeRef<RichMarker>(), true);
    addItems({"cd", ""});
    doc->changeUnderlineStyle(*at(0, 0), *at(1, 2), true);
    doc->changeBoldStyle(*at(0, 0), *at(1, 2), true);
    EXPECT_TRUE(item(0, 0).underline) << "the marker";
    EXPECT_TRUE(bold(0, 1)) << "the empty run before the text";
    EXPECT_TRUE(bold(1, 1)) << "the empty run after the text";

    // Taking the background away works on the characters at the ends: an empty run at an edge keeps its colour.
    doc->changeBackgroundColor(*at(0, 0), *at(1, 2), Qt::yellow);
    EXPECT_TRUE(item(1, 1).useBackgroundColor());
    doc->changeBackgroundColor(*at(0, 0), *at(1, 2));
    EXPECT_FALSE(item(1, 0).useBackgroundColor());
    EXPECT_TRUE(item(1, 1).useBackgroundColor());
}

TEST_F(Editing, LinkColoursAndShadowsChangeOverARange)
{
    paragraphs({"ab", "cd"});
    const RichObject::Decorations defaults;
    doc->ChangeHyperLinkColor(*at(0, 0), *at(1, 2), defaults.hyperLinkColor, defaults.hyperLinkColorRollover,
                              defaults.hyperLinkColorVisited, defaults.hyperLinkColorDisabled, true, false, true,
                              false);
    EXPECT_FALSE(item(1, 0).decorations().useCustomHyperLinkColor) << "the colours it has already";
    EXPECT_TRUE(item(1, 0).decorations().noHyperlinkUlRollover);
    EXPECT_FALSE(item(1, 0).decorations().noHyperlinkUlNormal);
    doc->ChangeHyperLinkColor(*at(0, 1), *at(1, 1), Qt::green, defaults.hyperLinkColorRollover,
                              defaults.hyperLinkColorVisited, defaults.hyperLinkColorDisabled, true, true, true, true);
    EXPECT_TRUE(holding(1, "c").decorations().useCustomHyperLinkColor);
    EXPECT_EQ(QColor(holding(1, "c").decorations().hyperLinkColor), QColor(Qt::green));
    EXPECT_FALSE(holding(1, "d").decorations().useCustomHyperLinkColor) << "after the range";
    EXPECT_FALSE(holding(0, "a").decorations().useCustomHyperLinkColor) << "before the range";

    doc->ChangeShadow(true, Qt::gray, 2, 3, 40, 45, *at(0, 0), *at(0, 2));
    const auto& shadow = holding(0, "a").decorations();
    EXPECT_TRUE(shadow.hasShadow);
    EXPECT_EQ(QColor(shadow.shadowColor), QColor(Qt::gray));
    EXPECT_EQ(std::vector<double>({shadow.shadowOffset, shadow.shadowBlur, shadow.shadowOpacity, shadow.shadowAngle}),
              std::vector<double>({2, 3, 40, 45}));
    EXPECT_FALSE(holding(1, "c").decorations().hasShadow);
}

// A tab counts for the decorations that items share, not for those of text; with nothing counted the colour
// answers are black and uniform.
TEST_F(Editing, ASelectedTabTellsItsDecorationsButNoStyleOfText)
{
    addItems({"a", "\t", "b"});
    item(0, 1).underline = true;
    item(0, 1).strikeThrough = true;
    select(0, 1, 0, 2);
    EXPECT_TRUE(doc->selectionUnderline(true));
    EXPECT_TRUE(doc->selectionStrikethrough(false));
    EXPECT_TRUE(doc->selectionBold(false));
    EXPECT_FALSE(doc->selectionBold(true));
    EXPECT_EQ(doc->selectionFontName(QString()), QString());
    EXPECT_EQ(doc->selectionFontSize(-1), 0);
    bool uniform = false;
    EXPECT_EQ(doc->selectionFontColor(uniform), QColor(Qt::black));
    EXPECT_TRUE(uniform);
    uniform = false;
    EXPECT_EQ(doc->selectionBackgroundColor(uniform), QColor(Qt::black));
    EXPECT_TRUE(uniform);
    uniform = false;
    EXPECT_FALSE(doc->selectionIsBackgroundColorDefined(uniform));
    EXPECT_TRUE(uniform);
    bool newWindow = true;
    EXPECT_EQ(doc->selectionHyperLink(newWindow), QString());
    EXPECT_TRUE(newWindow) << "no run to take the flag from";
    select(0, 0, 0, 3);
    EXPECT_FALSE(doc->selectionUnderline(false)) << "the runs beside it are not underlined";
}

TEST_F(Editing, OpacitiesCompareWithTheirFractions)
{
    struct Case {
        double first, second;
        qint64 sought, answer;
    };
    for (const Case& test : {Case{50.7, 50.7, -1, 50}, Case{50.2, 50.7, -1, 0}, Case{0, 40, -1, 40}, Case{40, 0, -1, 0},
                             Case{50.7, 50.7, 50, 50}, Case{50, 60, 50, 50}}) {
        doc->clearParagraphs();
        addItems({"ab", "cd"});
        item(0, 0).editDecorations().colorOpacity = test.first;
        item(0, 1).editDecorations().colorOpacity = test.second;
        select(0, 0, 0, 4);
        EXPECT_EQ(doc->selectionOpacity(test.sought), test.answer) << test.first << " " << test.second;
    }
}

// The word scans from the caret: to the end of the next word or the start of the word after it, back to a word's
// start or past the word before; paragraph ends before a word are crossed, an inline object belongs to its word.
TEST_F(Editing, WordScansStopAtTheEndsOfWords)
{
    struct Case {
        std::vector<QString> texts;
        qint64 paragraph, offset;
        bool forward, dividers;
        qint64 toParagraph, toOffset;
    };
    const std::vector<QString> hello{"hello world"};
    const std::vector<Case> cases{
        {hello, 0, 2, true, false, 0, 5},      {hello, 0, 2, true, true, 0, 6},
        {hello, 0, 8, false, false, 0, 6},     {hello, 0, 8, false, true, 0, 5},
        {hello, 0, 5, true, false, 0, 11},     {hello, 0, 11, true, false, 0, 11},
        {hello, 0, 0, false, false, 0, 0},     {{"hello world", "x"}, 1, 0, false, false, 0, 6},
        {{" abc"}, 0, 4, false, false, 0, 0},  {{" abc"}, 0, 1, false, false, 0, 0},
        {{"ab\tcd"}, 0, 0, true, false, 0, 2},
    };
    for (const auto& test : cases) {
        doc->clearParagraphs();
        for (const auto& text : test.texts)
            add(text);
        doc->setInsertionPoint(test.paragraph, test.offset, false);
        const auto found = doc->findWordBoundaryAtInsertion(test.forward, test.dividers);
        EXPECT_EQ(std::make_pair(found->paragraph, found->offset), std::make_pair(test.toParagraph, test.toOffset))
            << test.texts.front().toStdString() << " from " << test.offset << (test.forward ? " forward" : " back")
            << (test.dividers ? " with dividers" : "");
    }
    doc->clearParagraphs();
    addItems({"ab", "cd"});
    doc->getParagraph(0)->insertObject(1, makeRef<RichObject>(editor, true), true);
    doc->getParagraph(0)->updatePositions(true);
    doc->setInsertionPoint(0, 0, false);
    EXPECT_EQ(doc->findWordBoundaryAtInsertion(true, false)->offset, 5) << "the object belongs to the word";
}

// The word around a position, only when the position lies between two word characters; the apostrophe joins, the
// underscore and an object divide.
TEST_F(Editing, TheWordAroundAPositionIsFoundOnlyInsideAWord)
{
    struct Case {
        QString text;
        qint64 offset;
        bool found;
        qint64 start, end;
    };
    for (const Case& test :
         {Case{"hello world", 2, true, 0, 5}, Case{"hello world", 0, false, 0, 0}, Case{"hello world", 5, false, 0, 0},
          Case{"hello world", 6, false, 0, 0}, Case{"hello world", 11, false, 0, 0}, Case{"don't", 3, true, 0, 5},
          Case{"snake_case", 2, true, 0, 5}, Case{"x world", 4, true, 2, 7}}) {
        doc->clearParagraphs();
        add(test.text);
        Ref<RichInsertionOffset> start, end;
        EXPECT_EQ(doc->findWordBoundaryAtOffset(*at(0, test.offset), start, end), test.found)
            << test.text.toStdString() << " at " << test.offset;
        if (test.found) {
            EXPECT_EQ(std::make_pair(start->offset, end->offset), std::make_pair(test.start, test.end))
                << test.text.toStdString() << " at " << test.offset;
        }
    }
    doc->clearParagraphs();
    add("hello world");
    add("other");
    EXPECT_TRUE(doc->inSameWord(*at(0, 1), *at(0, 4)));
    EXPECT_FALSE(doc->inSameWord(*at(0, 4), *at(0, 7)));
    EXPECT_TRUE(doc->inSameWord(*at(0, 6), *at(0, 6)));
    EXPECT_FALSE(doc->inSameWord(*at(0, 1), *at(1, 1)));
}

// A link spans the neighbouring runs of the same target, whatever its letter case, across tabs and paragraph ends.
TEST_F(Editing, ALinkSpansTheRunsOfItsTarget)
{
    addItems({"one", "two", "\t", "three", "plain"});
    addItems({"four", "five"});
    const auto link = [&](qint64 paragraph, qint64 index, const QString& target) {
        item(paragraph, index).editDecorations().HyperLink = target;
    };
    link(0, 0, "T");
    link(0, 1, "T");
    run(0, 1).setBold(true);
    link(0, 3, "t");
    Ref<RichInsertionOffset> start = at(1, 1), end = at(1, 1);
    doc->setInsertionPoint(0, 16, false);
    EXPECT_FALSE(doc->findHyperLinkBoundaryAtOffset(*at(0, 16), start, end)) << "no link near";
    EXPECT_EQ(start->paragraph, 1) << "left as it was";
    doc->setInsertionPoint(0, 2, false);
    ASSERT_TRUE(doc->findHyperLinkBoundaryAtOffset(*doc->getInsertionOffset(), start, end));
    EXPECT_EQ(std::make_pair(start->offset, end->offset), std::make_pair(qint64(0), qint64(12)));
    link(0, 4, "T");
    link(1, 0, "T");
    doc->setInsertionPoint(0, 2, false);
    ASSERT_TRUE(doc->findHyperLinkBoundaryAtOffset(*doc->getInsertionOffset(), start, end));
    EXPECT_EQ(std::make_pair(end->paragraph, end->offset), std::make_pair(qint64(1), qint64(4)))
        << "across the paragraph end";
}

// What the document reads: ranged text with a CR at each break, words, the character and the item at a position,
// and the run that typing continues.
TEST_F(Editing, ReadsTextWordsCharactersAndItems)
{
    add("abcd");
    add("xyz");
    EXPECT_EQ(doc->getText(*at(0, 2), *at(1, 1)), QString("cd\rx"));
    EXPECT_EQ(doc->getText(*at(0, 1), *at(0, 1)), QString());
    EXPECT_EQ(doc->getText(), QString("abcd\rxyz"));
    EXPECT_EQ(doc->getLength(), 7);
    EXPECT_EQ(doc->getCharacter(*at(0, 4)), QString()) << "a paragraph's end";

    for (const auto& [text, words] : {std::pair<QString, qint64>{"don't stop_now 42", 4}, {"\u00e9-\u00fc", 2}}) {
        doc->clearParagraphs();
        add(text);
        EXPECT_EQ(doc->getWordCount(), words) << text.toStdString();
    }

    doc->clearParagraphs();
    add("hello");
    const auto copy = doc->getObjectAtOffset(*at(0, 3));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getText(false), QString("l"));
    EXPECT_EQ(run(0, 0).getText(false), QString("hello")) << "the document's run is unchanged";
    EXPECT_EQ(doc->getObjectAtOffset(*at(0, 0))->getText(false), QString());
    EXPECT_EQ(doc->getObjectAtOffset(*at(0, 5))->getText(false), QString("o"));
    EXPECT_FALSE(doc->getObjectAtOffset(*at(0, 6)));

    doc->clearParagraphs();
    addItems({"ab", "\t", "cd"});
    EXPECT_EQ(doc->getCharacter(*at(0, 2)), QString("\t"));
    run(0, 0).setBold(true);
    doc->setInsertionPoint(0, 2, false);
    EXPECT_TRUE(doc->getCurrentStyleRun()->bold()) << "the run before the caret";
    doc->setInsertionPoint(0, 3, false);
    EXPECT_TRUE(doc->getCurrentStyleRun()->bold()) << "right after a tab, the run before it";
}

// The selected text goes to the desktop's speech, here a stand-in on PATH that notes what it was given.
TEST_F(Editing, SpeaksTheSelectedTextAndNothingWithoutASelection)
{
    const FolderItem tools(support::inHome("speech"));
    const FolderItem spoken(support::inHome("spoken"));
    tools.CreateFolder();
    tools.Child("spd-say").writeText("#!/bin/sh\nfor a; do printf '%s|' \"$a\"; done >> " + spoken.NativePath() + "\n");
    QFile::setPermissions(tools.Child("spd-say").NativePath(), QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.NativePath().toUtf8());
    add("read this aloud");
    add("and this");
    const auto said = [&](qsizetype pieces) {
        return support::eventually([&] { return spoken.Exists() && spoken.readAll().count('|') == pieces; });
    };
    select(0, 5, 1, 3);
    doc->Speak();
    EXPECT_TRUE(said(2));
    doc->deselectAll();
    doc->Speak();
    select(0, 0, 0, 4);
    doc->Speak();
    EXPECT_TRUE(said(4));
    qputenv("PATH", path);
    EXPECT_EQ(spoken.readText(), "--|this aloud\rand|--|read|") << "nothing without a selection";
}

// An inline item goes in at the caret in place of the selection, and the caret stands behind it.
TEST_F(Editing, AnItemTakesThePlaceOfTheSelection)
{
    add("abcdef");
    doc->setInsertionPoint(0, 2, false);
    doc->insertObject(nullptr);
    EXPECT_EQ(doc->getText(), QString("abcdef")) << "nothing to insert";
    select(0, 1, 0, 4);
    doc->insertObject(makeRef<RichTab>(editor, true));
    EXPECT_EQ(doc->getText(), QString("a\tef"));
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(doc->getInsertionOffset()->offset, 2);
}

// Shift+Left and Shift+Right: the end at the caret moves, the other stays; crossing it turns the anchor over, and
// a step that uses the selection up leaves the caret at the fixed end.
TEST_F(Editing, ASelectionGrowsAndShrinksAtTheCaretsEnd)
{
    using Anchor = RichDocument::AnchorTag;
    const auto state = [&] {
        const auto caret = doc->getInsertionOffset();
        std::string text = std::to_string(caret->paragraph) + ":" + std::to_string(caret->offset);
        if (doc->isSelected()) {
            Ref<RichInsertionOffset> start, end;
            doc->getSelectionRange(start, end);
            text += " " + std::to_string(start->offset) + "-" + std::to_string(end->offset);
        }
        return text + (doc->anchor == Anchor::Left ? " L" : doc->anchor == Anchor::Right ? " R" : " N");
    };
    add("abcdef");
    add("gh");
    doc->setInsertionPoint(0, 0, false);
    doc->addToSelection(-1);
    EXPECT_EQ(state(), "0:0 N") << "nothing before the start";
    doc->setInsertionPoint(0, 1, false);
    doc->addToSelection(1);
    EXPECT_EQ(state(), "0:2 1-2 R");
    doc->addToSelection(-1);
    EXPECT_EQ(state(), "0:1 N");

    select(0, 1, 0, 3);
    doc->setInsertionPoint(0, 1, false);
    doc->setAnchor();
    EXPECT_EQ(state(), "0:1 1-3 L");
    doc->addToSelection(1);
    EXPECT_EQ(state(), "0:2 2-3 L");
    doc->addToSelection(1);
    EXPECT_EQ(state(), "0:3 N") << "used up: the caret at the old end";

    select(0, 1, 0, 2);
    doc->setInsertionPoint(0, 1, false);
    doc->setAnchor();
    doc->addToSelection(3);
    EXPECT_EQ(state(), "0:4 2-4 R") << "the start passed the end";

    doc->deselectAll();
    doc->setInsertionPoint(0, 6, false);
    doc->anchor = Anchor::None;
    doc->addToSelection(1);
    doc->addToSelection(1);
    EXPECT_EQ(state(), "1:1 6-1 R") << "over the paragraph end and the first character after it";
    doc->setInsertionPoint(1, 2, false);
    doc->deselectAll();
    doc->anchor = Anchor::None;
    doc->addToSelection(1);
    EXPECT_EQ(state(), "1:2 N") << "nothing after the end";
}

// A text is cut into its paragraph ends, its tabs and the runs between them, none empty.
TEST_F(Editing, TextIsCutIntoBreaksTabsAndRuns)
{
    const QString cr("\r"), tab("\t");
    struct Case {
        QString text;
        QStringList pieces;
    };
    for (const Case& test : {Case{"ab", {"ab"}}, Case{"", {}}, Case{"\r\r", {cr, cr}}, Case{"a\r", {"a", cr}},
                             Case{"a\r\rb", {"a", cr, cr, "b"}}, Case{"\ra", {cr, "a"}}})
        EXPECT_EQ(RichDocument::splitString(test.text, cr), test.pieces) << test.text.toStdString();
    EXPECT_EQ(RichDocument::segmentString("a\tb\rc"), QStringList({"a", tab, "b", cr, "c"}));
    EXPECT_EQ(RichDocument::segmentString("\t\t"), QStringList({tab, tab}));

    addItems({"plain", "bold"});
    run(0, 1).setBold(true);
    RichStyleRun copy(editor, QString(), true, -1);
    doc->setInsertionPoint(0, 7, false);
    doc->copyStyleAtInsertion(copy);
    EXPECT_TRUE(copy.bold()) << "the run at the caret";
}

} // namespace
