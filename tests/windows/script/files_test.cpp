// Files, QR codes, office programs and prepared mail from scripts.
#include "composed_mail.h"
#include "controls/fields/file_box.h"
#include "controls/fields/preview_field.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/util/file_helpers.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "script_runs.h"
#include "support/screen_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QUrlQuery>

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// Builds a main window with a file box and a preview, and records what scripts ask the desktop to
// open.
class ScriptFiles : public support::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        im::imGetDataFolderItem("temp").CreateFolder();
        // The address has just been appended, so the comparison is true and the opening counts as
        // done.
        desktop::interceptOpening([this](const QString& url) { return (opened << url).size() > 0; });
        addField("filebox", "Files", {20, 40, 500, 150},
                 {{"FieldNames", "GUID*Name*Size*Modified*By"}, {"Text1", "0,190,70,130,*"}, {"Value2", 1}});
        addField("quicklook", "Preview", {20, 200, 200, 200});
        build();
        // The box can be fetched only after build, which creates the window from the fields added
        // above.
        box = mainWindow->imFB("Files");
    }

    void TearDown() override
    {
        // The interceptor captures this fixture, so it has to go before the fixture does.
        desktop::interceptOpening({});
        ScreenFixture::TearDown();
    }

    // Creates missing parent folders first, and returns the file so that the call can stand inside
    // another.
    static FolderItem makeFile(const FolderItem& file, const QByteArray& content)
    {
        QDir().mkpath(file.Parent().NativePath());
        file.writeAll(content);
        return file;
    }

    // Basic writes a quote inside a string as two: a"b becomes "a""b".
    static QString quoted(const QString& text) { return "\"" + QString(text).replace("\"", "\"\"") + "\""; }

    Ref<imFilebox> box;
    QStringList opened;
};

TEST_F(ScriptFiles, CopiesOfTemplatesGoIntoFoldersOfTheirOwn)
{
    makeFile(App().vFolderTemplate.Child("Offer.odt"), "offer");
    // The output of the Print lines arrives joined by bars, so each call has its place in the
    // list, including those that give nothing.
    const QStringList paths = printed(R"(Print FileNew("Offer.odt", "Offer for Meier.odt")
                                         Print FileNew("Offer.odt", "Offer for Meier.odt")
                                         Print FileNew("  ", "x")
                                         Print FileNew("Missing.odt", "x")
                                         Print FileNew("../Courses.kvadb", "x")
                                         Print FileNew("Offer.odt", "../../escaped.odt"))")
                                  .split('|');
    // Stops here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(paths.size(), 6);
    EXPECT_NE(paths[0], paths[1]);
    for (const QString& path : paths.mid(0, 2)) {
        // A copy lies at temp folder, own folder, file. That is why the same name can be asked for
        // twice without one copy replacing the other.
        EXPECT_EQ(FolderItem(path).Parent().Parent(), App().vFolderTemp);
        EXPECT_EQ(FolderItem(path).readAll(), "offer");
    }
    // Four refusals joined by three commas: a blank name, a missing template, a source outside the
    // template folder and a target that leaves the copy's folder.
    EXPECT_EQ(paths.mid(2).join(','), ",,,");
    // From a copy's own folder, "../../" leads to the parent of the temp folder, so this is where
    // the file would have appeared.
    EXPECT_FALSE(QFile::exists(App().vFolderTemp.Parent().Child("escaped.odt").NativePath()));

    EXPECT_EQ(printed("Print FileLaunch(" + quoted(paths[0]) + ")\nPrint FileLaunch(\"/no/such/file\")"), "True|False");
    // The missing file was not passed on to the desktop at all.
    EXPECT_THAT(opened, ElementsAre(FolderItem(paths[0]).URLPath()));
}

TEST_F(ScriptFiles, AFileJoinsTheFileBoxOnlyWhileTheRecordIsEdited)
{
    const FolderItem file = makeFile(FolderItem(support::inHome("Minutes.txt")), "minutes");
    const QString call = "Print FileAddToFilebox(\"Files\", " + quoted(file.NativePath()) + ")";
    // The record is not being edited yet, so the box takes nothing.
    EXPECT_EQ(printed(call), "");
    startEditing();
    EXPECT_EQ(printed("Print FileAddToFilebox(\"NoBox\", " + quoted(file.NativePath()) + ")"), "");
    // The result is the path of the file that the box now holds, and it is read back to show that
    // the content came along.
    const QString copy = printed(call);
    EXPECT_THAT(copy.toStdString(), EndsWith("/Minutes.txt"));
    EXPECT_EQ(FolderItem(copy).readAll(), "minutes");
    EXPECT_EQ(printed(call), "") << "the same file is listed already";
    EXPECT_EQ(box->RowCount(), 1);
    EXPECT_EQ(printed(call, Window::link), "") << "the link window is not in link mode";
}

TEST_F(ScriptFiles, TextFilesAreReadFromTheTemplatesTheDocumentsAndAnyPath)
{
    makeFile(App().vFolderTemplate.Child("Greeting.txt"), "Grüezi");
    makeFile(App().vFolderData.Child("Secret.txt"), "secret");
    const FolderItem notes = makeFile(SpecialFolder::Documents().Child("Notes.txt"), "notes");
    // A folder with the name of a text file: it exists but can't be read as one.
    QDir().mkpath(SpecialFolder::Documents().Child("Folder.txt").NativePath());
    EXPECT_EQ(printed(R"(Print GetFileText("Greeting.txt")
                         Print GetFileText("../Secret.txt")
                         Print GetFileText("")
                         Print GetFolderItemText("Notes.txt"))"),
              "Grüezi|||notes");
    // The old colon form of a path: "/home/Notes.txt" becomes "Disk:home:Notes.txt".
    const QString colons = "Disk" + QString(notes.NativePath()).replace('/', ':');
    // The number tells how the path is written: 0 with colons, 1 with backslash escapes, where
    // "\t" means the letter t and not a tab, 2 as a URL, 5 as the system writes it, and -1 the
    // default, here a name in the documents folder. The last two don't fit their number and give
    // an empty text.
    const std::pair<QString, qint64> forms[] = {{colons, 0},
                                                {QString(notes.NativePath()).replace("Notes", "No\\tes"), 1},
                                                {notes.URLPath(), 2},
                                                {notes.NativePath(), 5},
                                                {"Notes.txt", -1},
                                                {colons, 3},
                                                {"", 2}};
    QStringList results;
    for (const auto& [path, type] : forms)
        results << printed(QString("Print GetFolderItemText(%1, %2)").arg(quoted(path)).arg(type));
    EXPECT_EQ(results.join(','), "notes,notes,notes,notes,notes,,");

    EXPECT_EQ(printed("Print GetFolderItemText(\"Folder.txt\")"), "");
    // The one message comes from the folder; the refused and empty paths before it were silent.
    EXPECT_THAT(messages(), ElementsAre("Error accessing file."));
    EXPECT_EQ(printed("Print GetFileText(\"Greeting.txt\")", Window::link), "Grüezi");
    // The function is not known to the link window, so the script fails to compile; the
    // exclamation mark sets a failure apart from printed text.
    EXPECT_EQ(printed("Print GetFolderItemText(\"Notes.txt\")", Window::link), "!Undefined identifier. (1)");

    // The answers are queued before the script runs and used in order, one for each file dialog.
    // The empty one stands for a cancelled dialog and gives an empty path.
    answerFile(notes.NativePath());
    answerFile("");
    answerFile(notes.NativePath());
    EXPECT_EQ(printed("Print GetOpenFolderItemPath\nPrint GetOpenFolderItemPath\nPrint GetOpenFolderItemText"),
              notes.NativePath() + "||notes");
}

// Files that other programs wrote with a byte order mark, as a "CSV UTF-8" of a spreadsheet program: the mark tells the
// encoding and is not part of the text. Bytes that are not in the encoding that a mark names are kept as they are.
TEST_F(ScriptFiles, AByteOrderMarkTellsHowTheTextIsWritten)
{
    const QString json = R"({"a":"Grüße"})";
    // Writes the mark and then both bytes of each UTF-16 unit by hand, so the expected bytes don't
    // depend on a converter.
    const auto utf16 = [](const QString& text, bool bigEndian) {
        QByteArray bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
        }
        return bytes;
    };
    // Only the first mark is removed, so a doubled one leaves U+FEFF in the text. A lone FC byte
    // is not valid UTF-8, and three bytes after FF FE are no whole number of UTF-16 units: both
    // files are read as Latin-1 with their mark still in place.
    const std::pair<QByteArray, QString> files[] = {
        {"\xEF\xBB\xBF" + json.toUtf8(), json},
        {utf16(json, false), json},
        {utf16(json, true), json},
        {"\xEF\xBB\xBFName;Ort\r\nM\xC3\xBCller;Z\xC3\xBCrich\r\n", "Name;Ort\r\nMüller;Zürich\r\n"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFtwice", QChar(0xFEFF) + QString("twice")},
        {"\xEF\xBB\xBFZ\xFCrich", QString::fromLatin1("\xEF\xBB\xBFZ\xFCrich")},
        {"\xFF\xFEodd", QString::fromLatin1("\xFF\xFEodd")}};
    for (const auto& [bytes, text] : files) {
        makeFile(App().vFolderTemplate.Child("Marked.txt"), bytes);
        const FolderItem documents = makeFile(SpecialFolder::Documents().Child("Marked.txt"), bytes);
        answerFile(documents.NativePath());
        // The same bytes take four ways into a script: as a template, by name from the documents,
        // by full path and through the file dialog. All four must give the same text.
        const QString call = QString("Print GetFileText(\"Marked.txt\")\nPrint GetFolderItemText(\"Marked.txt\")\n"
                                     "Print GetFolderItemText(%1, 3)\nPrint GetOpenFolderItemText")
                                 .arg(quoted(documents.NativePath()));
        EXPECT_EQ(printed(call), QStringList(4, text).join('|')) << bytes.toHex().toStdString();
    }
    makeFile(SpecialFolder::Documents().Child("Marked.txt"), "\xEF\xBB\xBF" + json.toUtf8());
    // JSON may not begin with a byte order mark, so the value is found only if the mark was
    // removed.
    EXPECT_EQ(printed(R"(Print JsonGetValue(JsonCreateFromString(GetFolderItemText("Marked.txt")), "a"))"), "Grüße");
}

TEST_F(ScriptFiles, AFileStoredInARecordIsReadByItsName)
{
    startEditing();
    box->imFileImportedSaveToDB(makeFile(FolderItem(support::inHome("Contract.txt")), "signed"));
    const QString list = box->imListboxContentsRetrieve();
    // Points the field's definition at a column of the addresses, which is where the functions
    // below look for the file when they are given the field's name and a record id.
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET DBTableName = 'addresses', DBFieldName = 'Attachments' "
                                   "WHERE ScreenFieldName = 'Files'");
    // The value is written directly: the file's name between two markers, then the list as the box
    // itself hands it out.
    execute("INSERT INTO im_addresses (Attachments) VALUES (?)", {"{*FLD*}Contract.txt{*REC*}" + list});
    const qint64 id = value("SELECT max(id) FROM im_addresses").IntegerValue();

    // The file's name is found in any case.
    const QString call = QString("(\"Files\", \"CONTRACT.TXT\", %1)").arg(id);
    EXPECT_EQ(printed("Print GetFileText" + call), "signed");
    const QString path = printed("Print GetFilePath" + call, Window::link);
    EXPECT_EQ(FolderItem(path).readAll(), "signed");
    // A second request gives the same path again, unlike FileNew, which makes a new folder for
    // each copy.
    EXPECT_EQ(printed("Print GetFilePath" + call, Window::link), path);
    // Id 0, an unknown field and an unknown file each add nothing. The apostrophe in the field's
    // name must not break the query.
    EXPECT_EQ(printed(QString("Print GetFileText(\"Files\", \"Contract.txt\", 0) + GetFileText(\"No'Field\", "
                              "\"Contract.txt\", %1) + GetFileText(\"Files\", \"Other.txt\", %1)")
                          .arg(id)),
              "");
    // This function belongs to the link window, so the main window's compiler does not know it.
    EXPECT_EQ(printed("Print GetFilePath" + call), "!Undefined identifier. (1)");
}

TEST_F(ScriptFiles, QrCodesReadBackAsTheirLinesWithTheCrossInTheMiddle)
{
    // 31 lines, most of them empty. The umlaut in one of them shows whether the code is written as
    // UTF-8.
    QStringList lines;
    for (int line = 0; line < 31; ++line)
        lines << (line == 0 ? "SPC" : line == 18 ? "1949.75" : line == 29 ? "Kurs für Zürich" : QString());
    // Passes the lines as a Basic array literal, so each one goes through the script's own string
    // syntax.
    const auto call = [&](const QStringList& elements) {
        QStringList quotedLines;
        for (const QString& line : elements)
            quotedLines << quoted(line);
        return printed("Dim lines() As String = Array(" + quotedLines.join(", ") + ")\nPrint FileNewQRCode(lines)");
    };
    const QString path = call(lines + QStringList{"ignored", "too"});
    ASSERT_THAT(path.toStdString(), EndsWith("/QRCode.jpg"));
    EXPECT_EQ(FolderItem(path).Parent().Parent(), App().vFolderTemp);
    QProcess reader;
    // An independent reader decodes the picture. The binary setting hands out the bytes without
    // guessing an encoding, so they can be read as UTF-8 below.
    reader.start("zbarimg", {"--raw", "-q", "-Sbinary", path});
    reader.waitForFinished(30000);
    // Compares the 31 lines and the line end after them; what follows in the code is cut off and
    // not checked.
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).left(lines.join("\r\n").size() + 2),
              lines.join("\r\n") + "\r\n");
    const QImage picture(path);
    // The centre lies in the white cross, and 8 pixels up and left of it lies the black around its
    // arms. The limits 200 and 60 leave room for the blur of JPEG.
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(middle.lightness(), 200) << "the white cross";
    EXPECT_LT(picture.pixelColor(picture.width() / 2 - 8, picture.height() / 2 - 8).lightness(), 60)
        << "its black square";

    EXPECT_NE(call(lines), path) << "each in a folder of its own";
    // With 30 lines there is no code, nor with 31 empty ones. One text after 31 empty lines is
    // enough, so emptiness is judged over all lines passed and not over the first 31.
    EXPECT_EQ(call(lines.mid(0, 30)), "");
    EXPECT_EQ(call(QStringList(31, QString())), "");
    EXPECT_THAT(call(QStringList(31, QString()) + QStringList{"x"}).toStdString(), EndsWith("/QRCode.jpg"));
}

TEST_F(ScriptFiles, TheOfficeProgramsAreTheDesktopsDefaultsForTheirFiles)
{
    // With this variable set, default programs listed for that particular desktop would come
    // before the list written below.
    qunsetenv("XDG_CURRENT_DESKTOP");
    const QString program = support::inHome("bin/writer");
    const QString marker = support::inHome("started");
    makeFile(FolderItem(program), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    makeFile(FolderItem(support::inHome(".local/share/applications/writer.desktop")),
             "[Desktop Entry]\nType=Application\nName=Writer\nExec=" + program.toUtf8() + " %U\n");
    // An installed program is not enough: until it is the default for the file type, the paths and
    // versions are empty and WordGetInfo answers ERROR.
    EXPECT_EQ(
        printed("Print WordGetPath + \"|\" + WordGetVersion + \"|\" + WordLaunch + \"|\" + WordGetInfo(\"Name\")"),
        "|||ERROR");
    makeFile(FolderItem(support::inHome(".config/mimeapps.list")),
             "[Default Applications]\n"
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document=writer.desktop\n");
    // The entry has no version, so both sides of the equals sign are empty. Spreadsheets have no
    // default program here, which leaves the Excel line empty.
    EXPECT_EQ(printed(R"(Print WordGetPath
                         Print WordGetInfo("Name")
                         Print WordGetInfo("Missing")
                         Print WordGetInfo("CFBundleVersion") + "=" + WordGetVersion
                         Print ExcelGetVersion + ExcelLaunch
                         Print WordLaunch)"),
              program + "|Writer||=||OK");
    QElapsedTimer waited;
    waited.start();
    // The program runs on its own after WordLaunch has returned, so the file is awaited for up to
    // ten seconds.
    while (!QFile::exists(marker) && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(ScriptFiles, AMessageOpensInTheComposeWindowWithItsRecipientsAndFiles)
{
    startEditing();
    const FolderItem letter = makeFile(FolderItem(support::inHome("Letter.pdf")), "letter");
    box->imFileImportedSaveToDB(letter);
    // A known position makes the place of the compose window computable: 100 + 40 and 80 + 50 give
    // (140, 130).
    mainWindow->SetBounds({100, 80, mainWindow->Width(), mainWindow->Height()});
    ComposedMail mail;
    // Has to be in place before the script runs, since the window opens during the call. It is set
    // up anew for each message, with mail emptied so that nothing of the previous one remains.
    ComposedMail::expect(*this, mail);
    EXPECT_EQ(printed(R"(EmailOpen("Course", "See you", "anna@example.org", "Anna", "Files", "log"))"), "");
    ASSERT_TRUE(mail.shown);
    EXPECT_EQ(mail.to + "|" + mail.toName + "|" + mail.subject + "|" + mail.body + "|" + mail.log,
              "anna@example.org|Anna|Course|See you|log");
    EXPECT_EQ(mail.files, QStringList{"Letter.pdf"});
    EXPECT_EQ(mail.place, QPoint(140, 130)) << "40 right of and 50 below the main window";

    // The form with one argument takes the whole message as JSON. Files are given by keys such as
    // "File1" and "fileMissing", and the text is quoted once more for Basic.
    const QString json = quoted(QString(R"({"subject": "Fees", "recipientemail": "ben@example.org", )"
                                        R"("senderemail": "desk@example.org", "username": "desk", )"
                                        R"("server": "mail.example.org", "password": "not for the log", )"
                                        R"("File1": "%1", "fileMissing": "/no/file"})")
                                    .arg(letter.NativePath()));
    mail = {};
    ComposedMail::expect(*this, mail);
    EXPECT_EQ(printed("EmailOpen(" + json + ")", Window::link), "");
    EXPECT_EQ(mail.to + "|" + mail.from + "|" + mail.subject, "ben@example.org|desk@example.org|Fees");
    EXPECT_EQ(mail.files, QStringList{"Letter.pdf"}) << "a missing file is skipped";
    // The log describes the message but must not repeat the password from the JSON.
    EXPECT_THAT(mail.log.toStdString(), testing::Not(HasSubstr("not for the log")));

    // No window is expected here; the broken text ends the script with an exception first.
    EXPECT_EQ(printed("EmailOpen(\"{broken\")", Window::link), "!JSONException") << "and no window";
    mail = {};
    ComposedMail::expect(*this, mail);
    EXPECT_EQ(printed(R"(EmailOpen("a", "b", "c@example.org", "C", "NoBox", ""))"), "");
    EXPECT_TRUE(mail.files.isEmpty());
    EXPECT_EQ(mail.log, "There is no file box \"NoBox\" in the main window; nothing was attached.\r")
        << "an unknown file box is named in the log, and the window opens";
}

TEST_F(ScriptFiles, ThePreviewShowsTheSelectedFileOnceItIsWritten)
{
    const auto preview = mainWindow->imQL("Preview");
    // Field names match in any case. With no file in the box there is nothing to show, and that is
    // no failure.
    EXPECT_EQ(printed(R"(SetQuicklook("files", "preview"))"), "");
    EXPECT_FALSE(preview->PreviewFile()) << "an empty box";
    startEditing();
    box->imFileImportedSaveToDB(makeFile(FolderItem(support::inHome("Plan.txt")), "plan"));
    // The preview follows the selected row, so adding the file alone would not do.
    box->SetSelectedRowIndex(0);
    // An unknown preview is passed over silently, and the next line still runs.
    EXPECT_EQ(printed(R"(SetQuicklook("Files", "Missing")
                         SetQuicklook("FILES", "PREVIEW"))"),
              "");
    ASSERT_TRUE(preview->PreviewFile());
    EXPECT_EQ(preview->PreviewFile().Name(), "Plan.txt");
    EXPECT_EQ(printed(R"(SetQuicklook("Files", "Preview"))", Window::link), "") << "the link window has neither";
}

TEST_F(ScriptFiles, AShortMessageIsAskedForAndNotSent)
{
    // The answer is queued first, because the script waits in the window until it is closed. The
    // blanks around both texts are there to be trimmed.
    answerWindow([] {
        type("TextField1", "  Kalvora  ");
        type("TextArea1", " See you at eight ");
        click("PushButtonOK");
    });
    EXPECT_EQ(printed(R"(Dim texts() As String = SendSms("Your message", "Sender", "SMS")
                         Print texts(0) + "/" + texts(1))"),
              "Kalvora/See you at eight");
    // Cancelling still gives an array of two elements, both empty, so a script can index it
    // without a check. The prefilled text is not returned either.
    answerWindow([] { click("PushButtonCancel"); });
    EXPECT_EQ(printed(R"(Dim texts() As String = SendSms("Your message", "Sender", "SMS", "Prefilled")
                         Print texts(0) + "/" + texts(1))",
                      Window::link),
              "/");
}
