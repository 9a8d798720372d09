// libFuzzer target for the RTF reader (tools/build fuzz fuzz-rtf). The files of tests/richtext/rtf_corpus make good
// seeds. Each input is read into a fresh document, whose editor is never shown. With FUZZ_ROUND_TRIP set in the
// environment, what was read is also written as RTF and as XML and read back, and the text must come back the same,
// so that the writers meet every document the reader can make (at a fifth of the speed).
#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/rtf/rich_rtf.h"
#include "richtext/xml/rich_xml.h"

#include <QApplication>
#include <QStringList>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication application(*argc, *argv);
    return 0;
}

// The text of the paragraphs, a line each.
static QString textOf(const RichDocument& document)
{
    QStringList lines;
    for (const auto& paragraph : document.paragraphs)
        lines.push_back(paragraph->getText(false));
    return lines.join('\n');
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    auto editor = makeRef<RichTextEditor>();
    auto document = makeRef<RichDocument>(editor);
    editor->setDoc(document);
    RichRtf::setRTF(*document, input);
    RichRtf::insertRtfString(*document, input.left(512));

    static const bool roundTrip = qEnvironmentVariableIsSet("FUZZ_ROUND_TRIP");
    if (!roundTrip)
        return 0;
    const QString text = textOf(*document);
    const QByteArray rtf = RichRtf::getRTF(*document);
    const QString xml = RichXml::getXML(*document);
    auto again = makeRef<RichDocument>(editor);
    editor->setDoc(again);
    again->addNewParagraph();
    again->setInsertionPoint(0, 0, false);
    RichRtf::setRTF(*again, rtf);
    if (textOf(*again) != text)
        abort();
    RichXml::setXML(*again, xml);
    if (textOf(*again) != text)
        abort();
    return 0;
}
