// The text input, the contextual menu, the clipboard and drops through the real control.
#include "editor_fixture.h"

#include "platform/ui/graphics/clipboard.h"
#include "platform/ui/menus/menu_item.h"
#include "support/driver_lists.h"
#include "support/ui/accessibility_events.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

namespace {

using Input = EditorFixture;

// The tools read the editor's text, caret and selection, edit it, and hear each change, the user's and the program's.
TEST_F(Input, TheToolsReadTheTextAndHearWhatChanges)
{
    // Starts listening before the window opens, so that the insertion made by the first setText is
    // heard as well.
    HeardEvents events;
    open("Dear Anna");
    EXPECT_THAT(events.take(), testing::Contains(HeardEvents::Heard{editor->widget(), QAccessible::TextInserted, -1,
                                                                    "0 +'Dear Anna'"}));
    QAccessibleInterface* reader = readerOf(*editor);
    EXPECT_EQ(reader->role(), QAccessible::EditableText);
    QAccessibleTextInterface* shown = reader->textInterface();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->characterCount(), 9);
    // The range is half open: 5 up to but not including 9 gives the four letters of "Anna".
    EXPECT_EQ(shown->text(5, 9), "Anna");
    EXPECT_TRUE(reader->state().editable);
    EXPECT_TRUE(reader->state().focused);

    place(0, 4);
    EXPECT_EQ(shown->cursorPosition(), 4);
    type(",");
    EXPECT_EQ(text(), "Dear, Anna");
    // Taken once and kept, because the two expectations look for different events in the same
    // batch: the caret now at 5, and the comma inserted at 4.
    const auto heard = events.take();
    EXPECT_THAT(heard, testing::Contains(HeardEvents::Heard{editor->widget(), QAccessible::TextCaretMoved, -1, "5"}));
    EXPECT_THAT(heard,
                testing::Contains(HeardEvents::Heard{editor->widget(), QAccessible::TextInserted, -1, "4 +','"}));
    // The letter rubbed out is told as itself: the bridge to the tools tells that of an update as spaces.
    press(Qt::Key_Backspace);
    EXPECT_EQ(text(), "Dear Anna");
    EXPECT_THAT(events.take(),
                testing::Contains(HeardEvents::Heard{editor->widget(), QAccessible::TextRemoved, -1, "4 -','"}));
    // Puts the comma back, so that "Anna" stands at 6 to 10 for the selection and the replacement
    // below.
    type(",");

    shown->setSelection(0, 6, 10);
    EXPECT_EQ(selection(), "0:6-0:10");
    int start = 0, end = 0;
    shown->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(6, 10));
    // An edit by a tool goes into the document like a typed one; the new text may be shorter than
    // the range it replaces.
    reader->editableTextInterface()->replaceText(6, 10, "Ben");
    EXPECT_EQ(text(), "Dear, Ben");
    settle();
    // Drops what the replacement caused, so that the next batch holds the events of setText.
    events.take();
    editor->setText("Dear all");
    settle();
    // Replacing the whole text is told as the part that differs. "Dear, Ben" and "Dear all" share
    // their first four characters, so both the removal and the insertion are at 4.
    EXPECT_THAT(events.take(), testing::IsSupersetOf(
                                   {HeardEvents::Heard{editor->widget(), QAccessible::TextRemoved, -1, "4 -', Ben'"},
                                    HeardEvents::Heard{editor->widget(), QAccessible::TextInserted, -1, "4 +' all'"}}));

    editor->setReadOnly(true);
    EXPECT_TRUE(reader->state().readOnly);
    EXPECT_FALSE(reader->state().editable);
    // The read-only state must hold for the tools' interface too and not just for the keys.
    reader->editableTextInterface()->insertText(0, "x");
    EXPECT_EQ(text(), "Dear all");
}

// The first argument of compose is the marked text, the second the final text. Marked text stands
// in the document while it is composed, and each later call must replace it and not add to it, or
// "ni" would be left beside "nihon".
TEST_F(Input, ADeadKeyOrAnInputMethodLeavesTheFinalTextAsOneStep)
{
    open("ab");
    place(0, 1);
    compose("\u00b4");
    EXPECT_EQ(text(), "a\u00b4b") << "the accent shows while it is composed";
    compose("", "\u00e9");
    EXPECT_EQ(text(), "a\u00e9b");
    // The caret comes to stand behind the final character, so the next composition goes on from
    // there.
    EXPECT_EQ(caret(), "0:2");
    compose("ni");
    compose("nihon");
    compose("", "\u65e5\u672c");
    EXPECT_EQ(text(), "a\u00e9\u65e5\u672cb");
    // Ending a composition with neither marked nor final text takes the "x" out again, and the
    // undo below must not meet a trace of it.
    compose("x");
    compose("");
    EXPECT_EQ(text(), "a\u00e9\u65e5\u672cb") << "discarded text leaves nothing";
    // The caret was not moved between the two compositions, so one undo takes back both the
    // accented letter and the two characters after it.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "ab") << "the composed texts are one typing step, without the marked forms";
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "a\u00e9\u65e5\u672cb");
}

// AltGr reaches the control as Ctrl and Alt together, with the character it makes as the event's
// text. That text has to be typed, and the key not taken for a Ctrl shortcut.
TEST_F(Input, AltGrTypes)
{
    open();
    // The release carries the same text as the press, yet a single "@" must come out.
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
        QApplication::sendEvent(editor->widget(), &key);
    }
    settle();
    EXPECT_EQ(text(), "@");
}

// Two ways of counting meet here: the text input counts the break as one character, 3 + 1 + 2 = 6,
// while the document's own length leaves it out and is 5.
TEST_F(Input, TheRangesOfTheTextInputCountEachParagraphEndOnce)
{
    open("abc\rde");
    EXPECT_EQ(editor->onTextLength(), 6);
    // A range is a start and a length, not two ends: from 2, three characters, which are "c", the
    // break and "d".
    EXPECT_EQ(editor->onTextForRange({2, 3}), "c\rd");
    // Goes up to and including 6, the place behind the last character. Offsets 3 and 4 lie on the
    // two sides of the break and must not fall together.
    for (qint64 index = 0; index <= 6; ++index)
        EXPECT_EQ(editor->TIC_GetOffsetFromInsertionOffset(*editor->TIC_GetInsertionOffsetFromOffset(index)), index);
    select(0, 1, 1, 1);
    // The end at 1:1 is character 5 of the whole text, so the length is 5 - 1 = 4 with the break
    // counted.
    EXPECT_EQ(editor->onSelectedRange(), (DesktopTextInputCanvas::TextRange{1, 4}));
    EXPECT_EQ(editor->onTextForRange(editor->onSelectedRange()), "bc\rd");
    EXPECT_EQ(doc().getLength(), 5);
}

TEST_F(Input, KeysWorkAfterAContextMenuClosesWithoutAChoice)
{
    open("word");
    editor->ConstructContextualMenu.connect([](DesktopMenuItem& base, int, int) {
        base.addItem("Nothing");
        return true;
    });
    // Set up before the click, since the click opens the menu; the empty answer closes it without
    // a choice.
    answerMenu("");
    rightClick(editor, {20, 15});
    type("x");
    // Leaves open where the "x" went in, because the right click may have moved the caret.
    EXPECT_THAT(text(), testing::HasSubstr("x"));
}

TEST_F(Input, CopyAndPasteCarryTheFormattedTextAndPlainTextAsPlainText)
{
    open("one two");
    select(0, 0, 0, 3);
    editor->changeBoldStyle();
    // Copies one blank more than was made bold, so the clipboard holds both formatted and plain
    // text.
    select(0, 0, 0, 4);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard().Text(), "one ");
    press(Qt::Key_End);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), "one twoone ");
    // The pasted "one" stands at 7 to 10, behind the seven characters of the old text. That range
    // is selected when the first check finds nothing bold.
    EXPECT_TRUE(doc().selectionBold(true) || (select(0, 7, 0, 10), doc().selectionBold(false)));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "one two");

    Clipboard().SetText("plain\nlines");
    // The paste replaces the selected "two", and the line feed in the clipboard's text becomes a
    // paragraph break.
    select(0, 4, 0, 7);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), "one plain\rlines");
    EXPECT_EQ(undo().getUndoName(), "Paste");
}

TEST_F(Input, TenMegabytesOfPastedTextAndBinaryDataLeaveTheEditorSound)
{
    open("start");
    QString big;
    const QString line = QStringLiteral("a line of pasted text that goes on for a while\n");
    while (big.size() < 10 * 1024 * 1024)
        big += line;
    Clipboard().SetText(big);
    press(Qt::Key_End);
    press(Qt::Key_V, Qt::ControlModifier);
    // Each line feed starts a paragraph, and the last one leaves an empty paragraph at the end,
    // hence one more than the count.
    EXPECT_EQ(doc().getParagraphCount(), big.count('\n') + 1);
    // A break is one character before and after the paste, so the size grows by exactly the pasted
    // text, next to the five letters of "start".
    EXPECT_EQ(editor->getText().size(), big.size() + 5);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "start");

    {
        Clipboard binary;
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end.
        binary.SetRawData(RichTextEditor::kXmlMimeType, QByteArray("\x00\x01<root><Par", 12));
    }
    press(Qt::Key_V, Qt::ControlModifier);
    {
        Clipboard binary;
        binary.SetRawData(RichTextEditor::kRtfMimeType, QByteArray("{\\rtf1 \x00\xff\xfe", 10));
    }
    press(Qt::Key_V, Qt::ControlModifier);
    Clipboard().SetText(QString::fromLatin1(QByteArray("\x00\x01\x02\xff\x7f", 5)));
    press(Qt::Key_V, Qt::ControlModifier);
    type("!");
    // What the broken data may leave between the old text and the typed "!" is not laid down. The
    // old text must still come first, typing must still work, and no zero character may have got
    // in.
    EXPECT_THAT(text(), testing::StartsWith("start"));
    EXPECT_THAT(text(), testing::EndsWith("!"));
    EXPECT_EQ(text().find('\0'), std::string::npos);
    doc().audit();
}

// The extension in capitals must count as a text file too. Other files are left to the owner
// through DropFolderItem and change nothing in the document.
TEST_F(Input, ADroppedTextFileInsertsItsTextAndOtherFilesGoToTheOwner)
{
    open("drop here");
    const QString folder = QDir::tempPath();
    QFile note(folder + "/note.TXT");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("from the file");
    // Closing writes out what is buffered, so the drop finds the whole text in the file.
    note.close();
    QFile picture(folder + "/image.png");
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10));
    picture.close();
    std::vector<std::string> handed;
    editor->DropFolderItem.connect(
        [&](const QString& path, const RichInsertionOffset&) { handed.push_back(path.toStdString()); });

    drags::dropFiles(Spot(editor, {3, 12}), {note.fileName()});
    EXPECT_EQ(text(), "from the filedrop here") << "its text, not its address";
    drags::dropFiles(Spot(editor, {3, 12}), {picture.fileName()});
    EXPECT_EQ(text(), "from the filedrop here");
    EXPECT_THAT(handed, testing::ElementsAre(picture.fileName().toStdString()));
    // One undo is enough, because the dropped picture recorded no step after the dropped text.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "drop here");
}

// Both kinds of broken data come before a good drop at the same place, so the good one also shows
// that the refused drops did no harm to the editor.
TEST_F(Input, MalformedDroppedDataInsertsNothing)
{
    open("keep");
    drags::dropData(Spot(editor, {3, 12}), RichTextEditor::kXmlMimeType, "<root><Paragraphs><RichParagraph");
    drags::dropData(Spot(editor, {3, 12}), "text/rtf", "no RTF at all");
    EXPECT_EQ(text(), "keep");
    drags::dropText(Spot(editor, {3, 12}), "new ");
    EXPECT_EQ(text(), "new keep");
    type("x");
    // Four letters of "keep", four characters dropped and one typed make 9: the typed key was
    // added and replaced nothing.
    EXPECT_EQ(text().size(), 9);
}

} // namespace

namespace {

// A file that a file manager copied pastes as its text, as RTF where its text is RTF, or as its name, also where it is
// too large to read in; a missing file pastes nothing. The clipboard's own text, the file's path, comes last.
TEST_F(Input, APastedFileGivesItsTextItsRtfOrItsName)
{
    // The process number keeps test runs that go on at the same time out of each other's files.
    const QString folder = QDir::tempPath() + "/editor-paste-" + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(folder));
    // Writes a file and gives back its path. The file object closes as the function returns, so
    // the bytes are on disk before the paste reads them.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const struct {
        QString path;
        std::string expected;
        // Whether the first four characters come out bold; it tells RTF that was read as RTF from
        // RTF pasted as plain text.
        bool bold;
    } cases[] = {
        {write("notes.txt", "first\nsecond"), "first\rsecond", false},
        {write("letter.TXT", "{\\rtf1 {\\b bold} words}"), "bold words", true},
        {write("report.doc", "binary"), "report.doc", false},
        {[&] {
             // Grows a file of one byte to one byte over the limit without having to write that
             // much data.
             QFile big(write("huge.txt", "x"));
             big.resize(RichTextEditor::kLargestInsertedFile + 1);
             return big.fileName();
         }(),
         "huge.txt", false},
        {folder + "/missing.txt", "", false},
    };
    open();
    for (const auto& c : cases) {
        editor->setText({});
        Clipboard clipboard;
        // The path goes in as plain text beside the file list. A paste that fell back to it would
        // show for the missing file, where nothing is expected.
        clipboard.SetText(c.path);
        clipboard.SetRawData(RichTextEditor::kFileListMimeType, QUrl::fromLocalFile(c.path).toEncoded() + "\r\n");
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(text(), c.expected) << c.path.toStdString();
        // An empty result has no characters to select.
        if (!c.expected.empty()) {
            select(0, 0, 0, 4);
            EXPECT_EQ(doc().selectionBold(false), c.bold) << c.path.toStdString();
        }
    }
    QDir(folder).removeRecursively();
}

} // namespace
