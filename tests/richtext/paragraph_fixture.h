// An editor with its document, and paragraphs of plain text in it, for the tests of paragraphs, lines and pages.
#pragma once

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"

#include "support/driver.h"

#include <gtest/gtest.h>

class ParagraphFixture : public ::testing::Test {
protected:
    ParagraphFixture()
    {
        Driver::startToolkit();
        editor = makeRef<RichTextEditor>();
        editor->DefaultFont = QStringLiteral("Liberation Sans");
        editor->DefaultFontSize = 12;
        doc = makeRef<RichDocument>(editor);
        editor->setDoc(doc);
        // Text of 12 points, no space after the paragraph, and a text column of 6.5 inches.
        doc->defaultParagraphStyle->setAfterSpace(0);
        doc->defaultParagraphStyle->setFontName(editor->DefaultFont);
    }

    // A paragraph at the end of the document, filled by addText (so tab characters become tab items).
    Ref<RichParagraph> add(const QString& text)
    {
        auto paragraph = makeRef<RichParagraph>(editor, doc->getParagraphCount(), qint64(0));
        doc->appendParagraph(paragraph);
        if (!text.isEmpty())
            paragraph->addText(text);
        paragraph->updatePositions(true);
        return paragraph;
    }

    // A paragraph of these items as they stand, runs not joined; "\t" stands for a tab item.
    Ref<RichParagraph> addItems(const std::vector<QString>& pieces)
    {
        const auto paragraph = add(QString());
        paragraph->clearItems(-1);
        for (const auto& piece : pieces)
            if (piece == "\t")
                paragraph->addObjectFast(makeRef<RichTab>(editor, true));
            else
                paragraph->addObjectFast(makeRef<RichStyleRun>(editor, piece, true, -1));
        paragraph->updatePositions(true);
        return paragraph;
    }

    // The texts of the items, tabs as "\t".
    static std::vector<QString> items(const RichParagraph& paragraph)
    {
        std::vector<QString> texts;
        for (qint64 i = 0; i < paragraph.getItemCount(); ++i)
            texts.push_back(paragraph.getItem(i)->getText(false));
        return texts;
    }

    static std::vector<QString> lines(const RichParagraph& paragraph)
    {
        std::vector<QString> texts;
        for (qint64 i = 0; i < paragraph.getLineCount(); ++i)
            texts.push_back(paragraph.getLine(i)->getText());
        return texts;
    }

    // The lines cover the paragraph: each starts where the one before it ended, and together they hold every
    // character once.
    static ::testing::AssertionResult linesCover(const RichParagraph& paragraph)
    {
        qint64 next = 1;
        QString text;
        for (qint64 i = 0; i < paragraph.getLineCount(); ++i) {
            const auto line = paragraph.getLine(i);
            if (line->getLength() > 0 && line->getParagraphOffset() != next)
                return ::testing::AssertionFailure()
                       << "line " << i << " starts at " << line->getParagraphOffset() << " instead of " << next;
            next += line->getLength();
            text += line->getText();
        }
        if (text != paragraph.getText(false))
            return ::testing::AssertionFailure() << "the lines hold \"" << text.toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    // Page view's parts: every page holds some, none starts above the end of the one before it on its page, together
    // they hold every line once, and each paragraph is consistent.
    ::testing::AssertionResult pagesPlaceEveryLine() const
    {
        qint64 placed = 0;
        for (qint64 p = 0; p < doc->getNumberOfPages(); ++p) {
            const auto page = doc->getPage(p);
            if (page->getParagraphCount() == 0)
                return ::testing::AssertionFailure() << "page " << p << " is empty";
            double bottom = 0;
            for (qint64 k = 0; k < page->getParagraphCount(); ++k) {
                const auto part = page->getParagraph(k);
                placed += part->getLineCount();
                if (part->getComposePosition() < bottom)
                    return ::testing::AssertionFailure() << "page " << p << ", part " << k << " starts at "
                                                         << part->getComposePosition() << ", above " << bottom;
                bottom = part->getComposePosition() + doc->partHeight(*part->getParent(), *part);
            }
        }
        if (placed != doc->getLineCount())
            return ::testing::AssertionFailure() << placed << " of " << doc->getLineCount() << " lines placed";
        for (const auto& paragraph : doc->paragraphs)
            if (!paragraph->isConsistent())
                return ::testing::AssertionFailure() << "paragraph " << paragraph->getAbsoluteIndex();
        return ::testing::AssertionSuccess();
    }

    Ref<RichTextEditor> editor;
    Ref<RichDocument> doc;
};
