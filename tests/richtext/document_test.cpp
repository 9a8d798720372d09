// The document as a whole: its paragraph list and copies, styles and default stops, dirty marks and background pass,
// page setup, page view drawn at scale 1 and 2, and printing sheet by sheet.
#include "paragraph_fixture.h"

#include "richtext/model/rich_insertion_point.h"
#include "richtext/undo/rich_undo.h"
#include "richtext/xml/rich_xml.h"

#include "platform/base/exception.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

#include <QApplication>
#include <QImage>

namespace {

class Document : public ParagraphFixture {};

TEST_F(Document, KeepsItsParagraphsNumberedAndFindsTheirStarts)
{
    EXPECT_EQ(doc->dump(), QString());
    EXPECT_EQ(doc->getParagraphStart(0), 0);
    const auto a = add("hello"), b = add("abc"), c = add("wxyz");
    EXPECT_EQ(doc->getNextParagraph(2), nullptr);
    EXPECT_EQ(doc->getPreviousParagraph(0), nullptr);
    EXPECT_EQ(doc->getNextAbsoluteIndex(), 3);
    EXPECT_EQ(doc->getParagraphStart(*c), 8);
    const auto stranger = makeRef<RichParagraph>(editor, -1, qint64(0));
    EXPECT_EQ(doc->getParagraphStart(*stranger), 12);
    struct Case {
        qint64 paragraph, offset, expected;
    };
    for (const Case& test : {Case{1, 2, 7}, Case{1, 99, 8}, Case{3, 1, 12}, Case{-1, 4, 0}})
        EXPECT_EQ(doc->insertionPointToOffset(test.paragraph, test.offset), test.expected);
    EXPECT_EQ(doc->findParagraphIndex(b->getId()), 1);
    EXPECT_EQ(doc->findParagraphOffset(c->getId()), 8);
    EXPECT_EQ(doc->findParagraphOffset(stranger->getId()), -1);
    EXPECT_THROW(doc->updateParagraphIndexes(-1), OutOfBoundsException);
    EXPECT_THROW(doc->getParagraphStart(4), OutOfBoundsException);
    EXPECT_EQ(doc->insertionPointToOffset(7, 0), 12);
    EXPECT_TRUE(doc->dump().startsWith(QString(39, '-') + "\nParagraph index: 0\n"));

    // Right after the paragraph at position 2 of five, in its attributes, and marked to compose.
    const auto d = add("d"), e = add("e");
    c->setAlignment(Alignment_Type::Right);
    doc->compose();
    const auto added = doc->addNewParagraph(c);
    EXPECT_EQ(doc->getParagraph(3), added);
    EXPECT_EQ(added->getAbsoluteIndex(), 3);
    EXPECT_EQ(d->getAbsoluteIndex(), 4);
    EXPECT_EQ(e->getAbsoluteIndex(), 5);
    EXPECT_EQ(added->getAlignment(), Alignment_Type::Right);
    EXPECT_EQ(doc->getDirtyIndexes(), std::vector<qint64>{3});
    EXPECT_EQ(doc->addNewParagraph(nullptr)->getAbsoluteIndex(), 6);
}

// The editor's owner may supply the style of new paragraphs; the document then takes that one, as number 0.
TEST_F(Document, TakesItsDefaultParagraphStyleFromTheEditor)
{
    const auto plain = makeRef<RichDocument>(editor);
    const auto& own = *plain->defaultParagraphStyle;
    EXPECT_EQ(own.getStyleName(), QString());
    EXPECT_EQ(own.getId(), 0);
    EXPECT_EQ(own.getFontName(), editor->DefaultFont);
    EXPECT_DOUBLE_EQ(own.getAfterSpace(), 0.15);
    EXPECT_EQ(plain->getMonitorPixelsPerInch(), 72);

    const auto supplied = makeRef<RichParagraphStyle>(editor, QStringLiteral("Body"));
    supplied->setId(7);
    editor->DefaultParagraphStyle.connect([&] { return supplied; });
    editor->IsHiDPT = true;
    const auto other = makeRef<RichDocument>(editor);
    EXPECT_EQ(other->defaultParagraphStyle, supplied);
    EXPECT_EQ(supplied->getId(), 0);
    EXPECT_EQ(other->getParagraphStyleById(0), supplied);
    EXPECT_EQ(other->getMonitorPixelsPerInch(), 144);
}

TEST_F(Document, ASelectionCoversTheLinesFromItsStartToTheLineBeforeAParagraphStart)
{
    add("one");
    add(QString("word ").repeated(60));
    add("three");
    doc->compose();
    ASSERT_GT(doc->getParagraph(1)->getLineCount(), 1);
    qint64 startParagraph = -1, startLine = -1, endParagraph = -1, endLine = -1;
    doc->selectSegment(*RichInsertionOffset::make(doc, 0, 1, false), *RichInsertionOffset::make(doc, 2, 0, true));
    doc->findSelectionLines(startParagraph, startLine, endParagraph, endLine);
    EXPECT_EQ(std::vector<qint64>({startParagraph, startLine, endParagraph, endLine}),
              std::vector<qint64>({0, 0, 1, doc->getParagraph(1)->getLineCount() - 1}));
    doc->deselectAll();
    doc->setInsertionPoint(2, 3, false);
    doc->findSelectionLines(startParagraph, startLine, endParagraph, endLine);
    EXPECT_EQ(std::vector<qint64>({startParagraph, startLine, endParagraph, endLine}),
              std::vector<qint64>({2, 0, 2, 0}));
}

TEST_F(Document, CopiesCompareEqualAndDifferencesShowBothWays)
{
    add("one");
    add("two");
    auto other = makeRef<RichTextEditor>();
    const auto copy = doc->clone(other);
    EXPECT_EQ(copy->getParagraphCount(), 2);
    EXPECT_EQ(copy->getParagraph(1)->getId(), doc->getParagraph(1)->getId());
    EXPECT_EQ(copy->getParagraph(1)->getAbsoluteIndex(), 1);
    EXPECT_TRUE(copy->characterStyles.empty());
    EXPECT_EQ(doc->operator_compare(copy.get()), 0);
    copy->getParagraph(1)->addText("!");
    EXPECT_EQ(doc->operator_compare(copy.get()), -1);
    EXPECT_EQ(copy->operator_compare(doc.get()), -1);
    EXPECT_EQ(doc->operator_compare(nullptr), -1);
    // Never composed: the check stops at the first paragraph, which has no part.
    EXPECT_THROW(copy->audit(), OutOfBoundsException);
    doc->compose();
    EXPECT_NO_THROW(doc->audit());
    copy->dispose();
    copy->dispose();
    EXPECT_EQ(copy->getParagraphCount(), 0);
}

// A page break opens a page, except before the first paragraph: page view shows that one on the first page, and the
// check puts one empty paragraph in front of it, once.
TEST_F(Document, APageBreakOpensAPageExceptBeforeTheFirstParagraph)
{
    doc->checkFirstParagraph();
    add("first")->setPageBreak(true);
    add("second");
    editor->Mode = RichTextEditor::Display_Mode::PageView;
    doc->compose();
    EXPECT_EQ(doc->getNumberOfPages(), 1);
    EXPECT_EQ(doc->getParagraph(0)->getFirstProxyPage(), 0);
    // A page more, or one less, has the editor paint what lies around the pages again.
    editor->backgroundInvalid = false;
    doc->getParagraph(1)->setPageBreak(true);
    doc->getParagraph(1)->makeDirty();
    doc->markAllPagesDirty();
    doc->compose();
    EXPECT_EQ(doc->getNumberOfPages(), 2);
    EXPECT_TRUE(editor->backgroundInvalid);
    editor->backgroundInvalid = false;
    doc->compose();
    EXPECT_FALSE(editor->backgroundInvalid);
    doc->checkFirstParagraph();
    doc->checkFirstParagraph();
    ASSERT_EQ(doc->getParagraphCount(), 3);
    EXPECT_EQ(doc->getParagraph(0)->getLength(), 0);
    EXPECT_EQ(doc->getParagraph(1)->getAbsoluteIndex(), 1);
    EXPECT_EQ(doc->getDirtyIndexes().size(), 3u);
}

// Page view asks the editor's owner for each page it adds, and numbers the page it gets by its place.
TEST_F(Document, TakesThePagesItAddsFromTheEditorsOwner)
{
    std::vector<Ref<RichPage>> supplied;
    editor->NewPage.connect([&] {
        supplied.push_back(makeRef<RichPage>(editor));
        return supplied.back();
    });
    add("first");
    add("second")->setPageBreak(true);
    editor->Mode = RichTextEditor::Display_Mode::PageView;
    doc->compose();
    ASSERT_EQ(doc->getNumberOfPages(), 2);
    ASSERT_EQ(supplied.size(), 2u);
    for (qint64 page = 0; page < 2; ++page) {
        EXPECT_EQ(doc->getPage(page), supplied[size_t(page)]);
        EXPECT_EQ(doc->getPage(page)->getAbsolutePage(), page);
    }
    // An existing page is emptied and used again; only a page past the end is asked for.
    EXPECT_EQ(doc->addNewPage(1), supplied[1]);
    EXPECT_EQ(doc->addNewPage(5)->getAbsolutePage(), 2);
    EXPECT_EQ(supplied.size(), 3u);
}

TEST_F(Document, AppendsAnotherEditorsDocument)
{
    add("first");
    auto otherEditor = makeRef<RichTextEditor>();
    auto other = makeRef<RichDocument>(otherEditor);
    otherEditor->setDoc(other);
    other->addNewParagraph()->addText("second");
    other->addNewParagraph()->addText("third");
    doc->appendEditor(otherEditor);
    ASSERT_EQ(doc->getParagraphCount(), 2);
    EXPECT_EQ(doc->getParagraph(0)->getText(false), "firstsecond");
    EXPECT_EQ(doc->getParagraph(1)->getText(false), "third");
}

// Without an event loop, as the converters run: editors made and dropped leave no widget behind.
TEST_F(Document, AnEditorDroppedWithItsDocumentLeavesNoWidget)
{
    const auto before = QApplication::allWidgets().size();
    for (int i = 0; i < 10; ++i) {
        auto otherEditor = makeRef<RichTextEditor>();
        auto other = makeRef<RichDocument>(otherEditor);
        otherEditor->setDoc(other);
        other->addNewParagraph()->addText("text");
        otherEditor->setDoc(nullptr);
    }
    EXPECT_EQ(QApplication::allWidgets().size(), before);
}

TEST_F(Document, FindsStylesAndKeepsDefaultStopsInOrder)
{
    auto style = makeRef<RichCharacterStyle>(editor, QStringLiteral("Quote"));
    doc->addCharacterStyle(style);
    EXPECT_EQ(doc->getCharacterStyle(QStringLiteral("quote")), style);
    EXPECT_FALSE(doc->hasCharacterStyle(QStringLiteral("Other")));
    EXPECT_FALSE(doc->hasParagraphStyle(QStringLiteral("Body")));
    EXPECT_THROW(doc->addCharacterStyle(nullptr), NilObjectException);
    EXPECT_THROW(doc->addParagraphStyle(nullptr), NilObjectException);

    doc->addDefaultTabStops(1, 0.5);
    EXPECT_EQ(doc->getDefaultTabStops().size(), 200u);
    EXPECT_DOUBLE_EQ(doc->getDefaultTabStops().back()->getTabStop(), 100);
    doc->setPageSize(120, 11);
    doc->addDefaultTabStops(1, 0.5);
    EXPECT_EQ(doc->getDefaultTabStops().size(), 245u);
    doc->addDefaultTabStops(1, 0);
    EXPECT_TRUE(doc->getDefaultTabStops().empty());
    doc->addDefaultTabStops(1, 1e-9);
    EXPECT_EQ(doc->getDefaultTabStops().size(), 10000u) << "a tiny interval fills no more than a bounded list";
    doc->addDefaultTabStops(1, 0);

    doc->addDefaultTabStop(1, 1.0);
    doc->addDefaultTabStop(1, 2.0);
    for (const double position : {1.5, 3.0, 0.5, 1.0})
        doc->addDefaultTabStop(1, position);
    std::vector<double> positions;
    for (const auto& stop : doc->getDefaultTabStops())
        positions.push_back(stop->getTabStop());
    EXPECT_EQ(positions, (std::vector<double>{0.5, 1.0, 1.0, 1.5, 2.0, 3.0}));
}

TEST_F(Document, DirtyMarksFollowTheParagraphsOwnFlags)
{
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("paragraph %1").arg(i));
    doc->compose();
    EXPECT_FALSE(doc->hasDirtyParagraphs());
    doc->setDirtyParagraph(-1);
    doc->setDirtyParagraph(4);
    EXPECT_FALSE(doc->hasDirtyParagraphs());
    // Marks in any order, again and again, give each index once, in order.
    for (const qint64 index : {1, 1, 3, 3, 0, 2, 0, 3})
        doc->setDirtyParagraph(index);
    EXPECT_EQ(doc->getDirtyIndexes(), (std::vector<qint64>{0, 1, 2, 3}));
    doc->compose();
    EXPECT_FALSE(doc->hasDirtyParagraphs());
    doc->getParagraph(2)->makeDirty();
    doc->insertParagraph(0, makeRef<RichParagraph>(editor, 0, qint64(0)));
    doc->scanForDirtyParagraphs();
    EXPECT_EQ(doc->getDirtyIndexes(), (std::vector<qint64>{0, 3}));
    doc->markAllParagraphsDirty();
    EXPECT_EQ(doc->getDirtyIndexes().size(), 5u);
    doc->compose();
    EXPECT_FALSE(doc->hasDirtyParagraphs());

    // One paragraph a tick, and one tick that ends the pass.
    doc->restartUpdateData();
    int ticks = 0;
    while (doc->updateDataTimer->isRunning() && ticks < 100) {
        doc->updateDataTimer->tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    doc->releaseThreads();
    doc->releaseThreads();
    EXPECT_FALSE(doc->updateDataTimer);
}

TEST_F(Document, HoldsItsPageSetupInItsUnits)
{
    EXPECT_DOUBLE_EQ(doc->getMarginWidth(), 6.5);
    EXPECT_EQ(doc->getDocumentWidth(), 6);
    EXPECT_DOUBLE_EQ(doc->getLeftMarginWidth(), 72);
    EXPECT_EQ(doc->getPageSpace(), 10);
    doc->setLeftMargin(8);
    EXPECT_EQ(doc->getDocumentWidth(), 0);
    // The shadow from the editor's default background: 1/8 to 7/8 of it lightened.
    EXPECT_EQ(doc->getPageBorderColor(0).rgb(), QColor(24, 26, 30).rgb());
    EXPECT_EQ(doc->getPageBorderColor(6).rgb(), QColor(174, 185, 213).rgb());
    EXPECT_THROW(doc->getPageBorderColor(7), OutOfBoundsException);
    editor->Mode = RichTextEditor::Display_Mode::PageView;
    editor->scale = 0.5;
    const auto small = doc->getClippingPage();
    EXPECT_EQ(small->Width(), 612);
    EXPECT_EQ(doc->getClippingPage(), small);
    EXPECT_EQ(small->Pixel(0, 0).rgba(), QColor(Qt::white).rgba());
    // Only the page size resizes the page picture, not one side set alone.
    doc->setPageWidth(4);
    EXPECT_EQ(doc->clippingPage->Width(), 612);
    doc->setDocumentMargins({4, 11});
    EXPECT_EQ(doc->clippingPage->Width(), 288);
    doc->setPageSize(8.5, 11);
    EXPECT_EQ(doc->clippingPage->Width(), 612);
    // A dense display has the doubling in the page's monitor pixels already: the zoom alone enlarges the page.
    editor->IsHiDPT = true;
    doc->setMonitorPixelsPerInch(144);
    for (const double zoom : {0.5, 1.0, 2.0}) {
        editor->scale = editor->displayScale = zoom;
        EXPECT_EQ(doc->getClippingPage()->Width(), qint64(1224 * std::max(zoom, 1.0))) << zoom;
        EXPECT_EQ(doc->getClippingPage()->Height(), qint64(1584 * std::max(zoom, 1.0))) << zoom;
    }
    editor->IsHiDPT = false;
    doc->setMonitorPixelsPerInch(72);
    editor->scale = 0.5;
    editor->displayScale = 1;
    editor->Mode = RichTextEditor::Display_Mode::NormalView;
    editor->displayWidth = 300;
    editor->displayHeight = 0;
    EXPECT_EQ(doc->getClippingPage()->Width(), 600);
    EXPECT_EQ(doc->getClippingPage()->Height(), 1);
    // Before the first composition the continuous page has no length.
    EXPECT_EQ(doc->getPageTop(3, 1.0), 30);
    editor->Mode = RichTextEditor::Display_Mode::PageView;
    EXPECT_EQ(doc->getPageTop(3, 1.0), 2406);
}

// Zoomed out, the continuous page is drawn smaller than it is: a point of the view finds the text drawn under it.
TEST_F(Document, AZoomedOutViewFindsTheTextUnderThePoint)
{
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("line %1").arg(i));
    editor->scale = 0.5;
    editor->displayWidth = 300;
    editor->displayHeight = 200;
    doc->compose();
    auto picture = makeRef<Picture>(300, 200);
    doc->draw(picture->Graphics(), 0, 0, 200);
    const auto line = doc->getParagraph(12)->getLine(0);
    qint64 x = 0, baseLine = 0;
    line->getDrawnPosition(x, baseLine);
    // The page picture's points at half their size in the view.
    const auto found = doc->findInsertionOffset((x - 4) / 2, (baseLine - 3) / 2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->paragraph, 12);
    EXPECT_EQ(found->offset, 0);
}

// A document of several pages, drawn into a picture as page view shows it, on a display of normal density and on a
// dense one, which has two pixels for each point.
class PageView : public ParagraphFixture, public testing::WithParamInterface<double> {
protected:
    PageView()
    {
        editor->IsHiDPT = GetParam() == 2;
        doc->setMonitorPixelsPerInch(qint64(editor->GetMonitorPixelsPerInch()));
        editor->Mode = RichTextEditor::Display_Mode::PageView;
        doc->setPageSize(4, 3);
        for (int i = 0; i < 40; ++i)
            add(QStringLiteral("HHHH line %1").arg(i));
        doc->compose();
    }
    double px(double points) const { return points * GetParam(); }
};

TEST_P(PageView, DrawsThePagesInSightOneBelowTheOther)
{
    ASSERT_GT(doc->getNumberOfPages(), 3);
    const qint64 step = doc->getPageHeightLength() + doc->getPageSpace();
    const int width = int(px(4 * 72)) + 200;
    auto picture = makeRef<Picture>(width, int(step) * 2);
    const QColor around(200, 200, 200);
    picture->Graphics().SetDrawingColor(around);
    picture->Graphics().FillRectangle(0, 0, picture->Width(), picture->Height());
    // Scrolled down by one page and a half: page 1 starts above the view, page 2 half way down.
    const qint64 y = -(step + step / 2);
    doc->draw(picture->Graphics(), 10, y, picture->Height());
    EXPECT_EQ(editor->TIC_PageTop, -(step / 2));
    EXPECT_TRUE(doc->isPageVisible(2, y, picture->Height()));
    EXPECT_FALSE(doc->isPageVisible(0, y, picture->Height()));
    // The first line of page 2 stands an inch below that page's top, at the left margin.
    const auto part = doc->getPage(2)->getParagraph(0);
    const auto line = part->getParent()->getLine(part->getLineStart());
    const double pageTop = double(step / 2);
    const double base = pageTop + px(72) + line->getAscent(GetParam());
    QRect ink;
    for (int py = int(pageTop + px(72)) - 2; py < int(base) + 3; ++py)
        for (int x = 0; x < width; ++x)
            if (qGray(picture->Pixel(x, py).rgb()) < 128)
                ink |= QRect(x, py, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.left(), 10 + px(72), px(2));
    EXPECT_NEAR(ink.bottom(), base - 1, 1.5);
    // Beside the page, beyond its shadow, the view stays as it was.
    EXPECT_EQ(picture->Pixel(10 + int(px(4 * 72)) + 50, int(pageTop) + 20).rgb(), around.rgb());
}

TEST_P(PageView, APointOnAPageFindsTheTextDrawnThere)
{
    const qint64 step = doc->getPageHeightLength() + doc->getPageSpace();
    editor->vScrollValue = step;
    auto picture = makeRef<Picture>(int(px(4 * 72)), int(step));
    doc->draw(picture->Graphics(), 0, -step, picture->Height());
    const auto first = doc->getPage(1)->getParagraph(0)->getParent();
    // Left of the first line of page 1, and below the last line of the last page.
    const auto position = doc->findInsertionOffset(2, qint64(px(72)) + 4);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->paragraph, first->getAbsoluteIndex());
    EXPECT_EQ(position->offset, 0);
    const auto end = doc->findInsertionOffset(20, step * 100);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->paragraph, doc->getParagraphCount() - 1);
    EXPECT_EQ(doc->findParagraphPage(*first, 0, false, 1), 1);
    EXPECT_EQ(doc->findStartParagraph(1), first->getAbsoluteIndex() - 1);
}

// Input the document must survive: no paragraphs, positions past the end, a million characters without a break.
TEST_F(Document, BadInputEndsInAnAnswerOrAClearFailure)
{
    EXPECT_FALSE(doc->findInsertionOffset(10, 10));
    EXPECT_FALSE(doc->findCharacterOffset(10, 10));
    EXPECT_EQ(doc->findStartParagraph(3), 0);
    EXPECT_EQ(doc->getLineCount(), 0);
    editor->Mode = RichTextEditor::Display_Mode::PageView;
    doc->compose();
    ASSERT_EQ(doc->getNumberOfPages(), 1);
    EXPECT_EQ(doc->getPage(0)->getParagraphCount(), 0);

    const auto paragraph = add(QString(1'000'000, u'm'));
    doc->compose();
    qint64 placed = 0;
    for (qint64 k = 0; k < paragraph->getProxyItemCount(); ++k)
        placed += paragraph->getProxyItem(k)->getLineCount();
    EXPECT_EQ(placed, paragraph->getLineCount());
    EXPECT_TRUE(paragraph->isConsistent());
    EXPECT_EQ(doc->getNumberOfPages(), paragraph->getLastProxyPage() + 1);

    // A step recorded on text that has gone since acts within what is there.
    RichUndoManager manager(editor, 8);
    manager.clear();
    const auto far = RichInsertionOffset::make(doc, 5, 10, false);
    manager.saveDrop(*far, *RichInsertionOffset::make(doc, 7, 3, false), QString());
    RichXml::setXML(*doc, QString());
    manager.undo();
    manager.redo();
    EXPECT_EQ(doc->getParagraphCount(), 1);
    EXPECT_THROW(RichXml::insertXml(*doc, "<root><Paragraphs>", false, false), XmlException);
    EXPECT_EQ(doc->getParagraph(0)->getLength(), 0);
}

INSTANTIATE_TEST_SUITE_P(AtScales, PageView, testing::Values(1.0, 2.0));

// The sheets of a print job, drawn onto one picture, counted as the job starts each.
struct SheetImage {
    QImage image{300, 300, QImage::Format_ARGB32};
};

class Sheets : private SheetImage, public Graphics {
public:
    Sheets(int first, int last) : Graphics(image), m_first(first), m_last(last) {}
    int FirstPage() const override { return m_first; }
    int LastPage() const override { return m_last; }
    void NextPage() override { ++sheets; }
    int sheets = 1;

private:
    int m_first, m_last;
};

TEST_F(Document, PrintsTheJobsPagesAndGivesTheScreenItsLayoutBack)
{
    doc->setPageSize(4, 3);
    for (int i = 0; i < 30; ++i)
        add(QStringLiteral("line %1").arg(i));
    doc->compose();
    const auto margins = doc->getDisplayMargins();
    RichDocument::PrintArea area;
    area.resolution = 72;
    area.width = 4 * 72 - 20;
    area.height = 3 * 72 - 20;
    area.pageLeft = -10;
    area.pageTop = -10;
    area.pageWidth = 4 * 72;
    area.pageHeight = 3 * 72;
    Sheets job(1, 9999);
    doc->print(job, area);
    EXPECT_GT(job.sheets, 2);
    EXPECT_EQ(doc->getPrinterSetup(), nullptr);
    EXPECT_EQ(doc->getDisplayMargins().left, margins.left);
    EXPECT_DOUBLE_EQ(doc->getPageWidth(), 4);
    EXPECT_FALSE(editor->inhibitUpdates);
    EXPECT_TRUE(editor->isNormalViewMode());
    doc->compose();
    EXPECT_EQ(doc->getNumberOfPages(), 1);
}

} // namespace
