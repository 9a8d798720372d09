// Editing the document's model directly: the length of a selection, character attributes changed over a range of
// paragraphs, and what the selection tells of its attributes.
#include "paragraph_fixture.h"

#include "richtext/model/rich_insertion_point.h"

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

} // namespace
