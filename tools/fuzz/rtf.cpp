// libFuzzer target for the RTF reader (tools/build fuzz fuzz-rtf). The files of tests/richtext/rtf_corpus make good
// seeds. Each input is read into a fresh document, whose editor is never shown.
#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/rtf/rich_rtf.h"

#include <QApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    auto editor = makeRef<RichTextEditor>();
    auto document = makeRef<RichDocument>(editor);
    editor->setDoc(document);
    RichRtf::setRTF(*document, input);
    RichRtf::insertRtfString(*document, input.left(512));
    return 0;
}
