// An editor with its document, for the tests of runs, styles, positions and the XML format. The text is 12 points of
// Liberation Sans, which stands in for Arial.
#pragma once

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "support/base/paths.h"
#include "support/driver.h"

class RunsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Driver::startToolkit(); }

    RunsTest()
    {
        editor = makeRef<RichTextEditor>();
        doc = makeRef<RichDocument>(editor);
        editor->setDoc(doc);
    }

    Ref<RichStyleRun> run(const QString& text, qint64 start = 1)
    {
        auto made = makeRef<RichStyleRun>(editor, text, true, -1);
        made->setPosition(start);
        return made;
    }

    // A paragraph at the end of the document; tab characters become tab items.
    Ref<RichParagraph> add(const QString& text)
    {
        auto paragraph = doc->addNewParagraph();
        if (!text.isEmpty())
            paragraph->addText(text);
        paragraph->updatePositions(true);
        return paragraph;
    }

    // Paragraphs of these texts, and nothing else.
    void paragraphs(std::initializer_list<const char*> texts)
    {
        doc->removeAllParagraphs();
        for (const char* text : texts)
            add(QString::fromUtf8(text));
    }

    Ref<RichTextEditor> editor;
    Ref<RichDocument> doc;
};
