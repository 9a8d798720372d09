// JSON by handle, and HTTP requests to a server on this machine that answers with what it was sent.
#include "platform/system/desktop.h"
#include "script_runs.h"
#include "windows/script/functions/web_connection.h"

#include <QProcess>

using testing::HasSubstr;

namespace {

// Answers every request with its method, path, headers and body as JSON; "/latin1" answers bytes that are no UTF-8
// and names no character set, "/cp1252" and "/unknown" answer text in the character set that they name, the pages of
// "/page/…" HTML in windows-1252 that names its character set as the page's name gives it, those of "/marked/…" text
// that begins with a byte order mark and names no character set, and "/redirect" sends the client to a file.
constexpr char kEchoServer[] = R"(
import http.server, json, sys
class Echo(http.server.BaseHTTPRequestHandler):
    def answer(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length).decode('utf-8') if length else ''
        if self.path == '/redirect':
            self.send_response(302); self.send_header('Location', 'file:///etc/passwd'); self.end_headers(); return
        data = b'Z\xfcrich' if self.path == '/latin1' else json.dumps({'method': self.command, 'path': self.path,
            'headers': {k.lower(): v for k, v in self.headers.items()}, 'body': body}).encode()
        named = {'/cp1252': ('windows-1252', '"Windows-1252"'), '/unknown': ('utf-8', 'no-such-set')}.get(self.path)
        if named:
            data = 'Preis 99 € „x“'.encode(named[0])
        page = {'/page/meta': '<meta charset="windows-1252">', '/page/meta-latin1': "<META CharSet='ISO-8859-1'/>",
            '/page/http-equiv': '<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">',
            '/page/late': '<!--' + ' ' * 1024 + '--><meta charset="windows-1252">'}.get(self.path)
        if page:
            data = ('<html><head>' + page + '</head><body>Preis 99 € „x“</body></html>').encode('windows-1252')
        marked = {'/marked/utf-8': ('utf-8-sig', ''), '/marked/utf-16le': ('utf-16-le', '\ufeff'),
            '/marked/utf-16be': ('utf-16-be', '\ufeff'), '/marked/html': ('utf-8-sig', '')}.get(self.path)
        if marked:
            data = (marked[1] + '{"a":"Grüße"}').encode(marked[0])
        self.send_response(404 if self.path == '/missing' else 200)
        if named:
            self.send_header('Content-Type', 'text/plain; format=flowed; charset=' + named[1])
        if page or self.path == '/marked/html':
            self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = answer
    def log_message(self, *arguments): pass
server = http.server.HTTPServer(('127.0.0.1', 0), Echo)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// Runs the Python program above for as long as the object lives; the port is all that it tells the
// test directly, as its first line of output.
class EchoServer {
public:
    EchoServer()
    {
        // The program binds port 0, so the system picks a free one. It prints that port with
        // flush, as Python would otherwise hold the line back in its buffer and the wait below
        // would not end.
        m_process.start("python3", {"-c", kEchoServer});
        // However long the interpreter takes to start, which took longer than ten seconds on a loaded machine, where
        // every request went to port 0; a server that ends without telling its port ends the wait.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(-1))
                break;
        // A child that ended without a line leaves an empty text, which toInt() turns into 0.
        port = m_process.readLine().trimmed().toInt();
    }
    ~EchoServer()
    {
        // serve_forever does not return by itself, so the child is killed, and then waited for, as
        // QProcess must not be destroyed while it runs.
        m_process.kill();
        m_process.waitForFinished();
    }
    // The path goes in last, so a per cent sign in it is not taken for a marker.
    QString url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(port).arg(path); }

    int port = 0;

private:
    QProcess m_process;
};

} // namespace

using ScriptJson = support::SessionFixture;

// Handles count from 0, and putting an item into another shares it: the city is set after person
// went into letter, and still shows in letter's text.
TEST_F(ScriptJson, ObjectsAreBuiltSharedAndReadBack)
{
    // printed() joins the printed lines with "|". Positions count from 0, so name 3 is "paid",
    // after name, age and fee. Only handles 0 and 1 exist when JsonItemCount(2) is asked, hence
    // -1. The recursive call goes to item 0 of letter, which is person, and reads its city.
    EXPECT_EQ(printed(R"(
        Dim letter As Integer = JsonCreate
        Dim person As Integer = JsonCreate
        Print letter
        Print person
        JsonSetValue(person, "name", "Müller")
        JsonSetValueInteger(person, "age", 2)
        JsonSetValueDouble(person, "fee", 2)
        JsonSetValueBoolean(person, "paid", True)
        JsonSetValueArray(letter, "to", person)
        JsonSetValue(person, "city", "Zürich")
        Print JsonToString(letter)
        Print JsonGetValue(letter, "to")
        Print JsonGetValue(person, "missing")
        Print JsonGetValueInteger(person, "age") + JsonGetValueDouble(person, "fee")
        Print JsonGetValueBoolean(person, "paid")
        Print JsonGetNameAt(person, 3)
        Print JsonItemCount(person)
        Print JsonItemCount(2)
        Dim list As Integer = JsonCreate
        JsonAppend(list, person)
        JsonAppend(list, letter)
        Print JsonGetValueAt(list, 0)
        Print JsonGetValueRecursive(letter, 0, "city")
        JsonClearAll
        Print JsonCreate)"),
              R"(0|1|{"to":{"name":"Müller","age":2,"fee":2.0,"paid":true,"city":"Zürich"}}|)"
              R"({"name":"Müller","age":2,"fee":2.0,"paid":true,"city":"Zürich"}|key not found|4|True|paid|5|-1|)"
              R"({"name":"Müller","age":2,"fee":2.0,"paid":true,"city":"Zürich"}|Zürich|0)");
}

// Fifteen decimals at most where they hold the number, and the shortest text that reads back as it where they do not.
TEST_F(ScriptJson, NumbersAreWrittenSoThatTheyReadBackTheSame)
{
    // 0.1 + 0.2 needs 17 decimals to read back the same. 0.000000000000001 just fits into fifteen
    // and stays plain, while 0.0000000000000012 needs sixteen and takes an exponent. A whole
    // Double keeps its ".0", so -0.0 keeps its sign, while -0 is read as the integer 0.
    EXPECT_EQ(
        printed(R"(
        Dim item As Integer = JsonCreate
        JsonSetValueDouble(item, "sum", 0.1 + 0.2)
        JsonSetValueDouble(item, "large", 1e20)
        JsonSetValueDouble(item, "small", -0.5)
        JsonSetValueDouble(item, "tiny", -1.0 / (10.0 ^ 78))
        JsonSetValueDouble(item, "fifteen", 0.000000000000001)
        JsonSetValueDouble(item, "sixteen", 0.0000000000000012)
        JsonSetValueDouble(item, "zero", -0.0)
        JsonSetValue(item, "text", "a ""quote""" + Chr(10) + "and a line")
        Print JsonToString(item)
        Dim back As Integer = JsonCreateFromString(JsonToString(item))
        Print JsonGetValueDouble(back, "tiny") = -1.0 / (10.0 ^ 78)
        Print JsonGetValueDouble(back, "sum") = 0.1 + 0.2
        Print JsonToString(JsonCreateFromString("[-0.0, 0.0, -0]")))"),
        R"({"sum":0.30000000000000004,"large":100000000000000000000.0,"small":-0.5,"tiny":-1e-78,)"
        R"("fifteen":0.000000000000001,"sixteen":1.2e-15,"zero":-0.0,"text":"a \"quote\"\nand a line"}|True|True|[-0.0,0.0,0])");
}

// With inner already in outer, putting outer into inner would close a ring, whose text would never
// end. Both refused calls leave the items unchanged and raise nothing, as the script goes on to
// print.
TEST_F(ScriptJson, AnItemIsNeverPutInsideItself)
{
    EXPECT_EQ(printed(R"(
        Dim outer As Integer = JsonCreate
        Dim inner As Integer = JsonCreate
        JsonSetValueArray(outer, "inner", inner)
        JsonSetValueArray(inner, "outer", outer)
        JsonAppend(outer, outer)
        Print JsonToString(outer)
        Print JsonToString(inner))"),
              R"({"inner":{}}|{})");
}

// Handle 2 is two arrays around the empty object of handle 0. The outermost array and the root
// above 300 objects give empty texts, yet stay usable: the array still counts its one item, and
// the deepest object takes "n" and is written by itself.
TEST_F(ScriptJson, ItemsNestedDeeperThanTextCanBeAreHeldButNotWritten)
{
    // Each new item holds the one before; and the other way round, each is put into the one before.
    EXPECT_EQ(printed(R"(
        Dim below As Integer = JsonCreate
        Dim first As Integer = below
        For i As Integer = 1 To 100000
          Dim above As Integer = JsonCreate
          JsonAppend(above, below)
          below = above
        Next
        Print JsonToString(first + 2)
        Print JsonToString(below)
        Print JsonGetValueBoolean(below, "x")
        Dim root As Integer = JsonCreate
        Dim deepest As Integer = root
        For i As Integer = 1 To 300
          Dim inner As Integer = JsonCreate
          JsonSetValueArray(deepest, "in", inner)
          deepest = inner
        Next
        JsonSetValueInteger(deepest, "n", 1)
        Print JsonToString(root)
        Print JsonToString(deepest)
        Print JsonItemCount(below))"),
              "[[{}]]||False||{\"n\":1}|1");
}

// An empty text gives -1, white space alone or broken JSON -2. Neither uses up a handle: the good
// texts get 0 and 1 although one failed between them.
TEST_F(ScriptJson, TextsAndFailuresGiveTheEmptyResult)
{
    // Handle 1 is an array, so asking it for a name gives an empty text, where an object lacking
    // the name gives "key not found". The longitude comes back with seven decimals, -11.57549991
    // as -11.5754999.
    EXPECT_EQ(printed(R"(
        Print JsonCreateFromString("")
        Print JsonCreateFromString(" ")
        Print JsonCreateFromString("  " + Chr(9) + Chr(13) + Chr(10))
        Print JsonCreateFromString(" { } ")
        Print JsonCreateFromString("{broken")
        Print JsonCreateFromString("[1, 2.5, ""x""]")
        Print JsonToString(0)
        Print JsonGetValue(1, "a")
        Print JsonGetNameAt(0, 0)
        Print JsonGetValueAt(1, 7)
        Print JsonGetValue(9, "a")
        Print JsonGetValueAt(1, -1)
        Dim answer As String = "{""results"": [{""geometry"": {""location"": {""lat"": 48.1372, ""lng"": -11.57549991}}}]}"
        Print JsonGetGoogleLatitude(answer)
        Print JsonGetGoogleLongitude(answer)
        Print JsonGetGoogleLatitude("{""results"": []}") + "." + JsonGetGoogleLatitude(""))"),
              R"(-1|-2|-2|0|-2|1|{}||||||48.1372|-11.5754999|.)");
    EXPECT_EQ(printed("JsonAppend(0, 0)", Window::link), "!Undefined identifier. (1)")
        << "the link window's context has no JsonAppend";
}

// The test framework makes a new fixture object for each test, so each has its own server, whose
// port is known before the test's body runs.
class ScriptHttp : public support::SessionFixture {
protected:
    EchoServer server;
};

TEST_F(ScriptHttp, RequestsCarryHeadersAuthenticationAndContent)
{
    // One arg() call fills all markers in a single pass. Uppercase(web) shows that a handle is
    // found whatever its case. Position 2 of the answer is its "headers" object, whose names the
    // server has put in lower case.
    const QString script = QString(R"(
        Dim web As String = htmlConnection
        Print htmlRequestHeader(web, "X-Course", "Pottery")
        Print htmlBasicAuthentication(web, "anna", "")
        Print htmlBasicAuthentication(web, "anna", "sécret")
        Print htmlRequestContent(web, "{""seats"": 3}", "application/json")
        Dim answer As Integer = JsonCreateFromString(htmlSendSync(Uppercase(web), "POST", "%1", 5))
        Print JsonGetValue(answer, "method") + " " + JsonGetValue(answer, "path") + " " + JsonGetValue(answer, "body")
        Print JsonGetValueRecursive(answer, 2, "x-course") + " " + JsonGetValueRecursive(answer, 2, "authorization")
        Print JsonGetValueRecursive(answer, 2, "content-type")
        Print htmlSendSync(web, "GET", "%2", 5)
        Print htmlSendSync(web, "GET", "%3", 5)
        Print htmlSendSync(web, "GET", "%4", 5)
        Print htmlSendSync(web, "GET", "%5", 5)
        Print htmlConnectionClose(web)
        Print htmlSendSync(web, "GET", "%1", 5) + "|" + htmlConnectionClose(web))")
                               .arg(server.url("/book?id=7"), server.url("/missing"), server.url("/latin1"),
                                    server.url("/cp1252"), server.url("/unknown"));
    const QString printedLines = printed(script);
    const QStringList lines = printedLines.split('|');
    // Eleven lines come before the close, then its "OK" and two empty texts around the script's
    // own "|": 14 parts. Stopping at fewer keeps the indexes below in range.
    ASSERT_GE(lines.size(), 14) << printedLines.toStdString();
    EXPECT_EQ(lines.mid(0, 4).join(','), "OK,OK,OK,OK");
    EXPECT_EQ(lines[4], R"(POST /book?id=7 {"seats": 3})");
    // The second htmlBasicAuthentication replaces the first, and the text is turned into UTF-8
    // before Base64, which matters for the é.
    EXPECT_EQ(lines[5], "Pottery Basic " + QString::fromLatin1(QString("anna:sécret").toUtf8().toBase64()));
    EXPECT_EQ(lines[6], "application/json");
    EXPECT_THAT(lines[7].toStdString(), HasSubstr(R"("path": "/missing")")) << "the body whatever the status";
    EXPECT_EQ(lines[8], QString::fromLatin1("Z\xfcrich")) << "bytes that are no UTF-8 arrive unchanged";
    EXPECT_EQ(lines[9], "Preis 99 € „x“") << "by the character set that the answer names";
    EXPECT_EQ(lines[10], "Preis 99 € „x“") << "a character set that nobody knows: UTF-8, as the bytes are";
    // Sending with the closed handle and closing it again both give an empty text, not "ERROR".
    EXPECT_EQ(lines.mid(11).join('|'), "OK||");
}

// Where the answer names no character set, the page's own is taken, as a browser takes it; beyond where a browser
// looks for it, the bytes that are no UTF-8 are one character each.
TEST_F(ScriptHttp, APageIsReadInTheCharacterSetThatItNames)
{
    const QString body = "<body>Preis 99 € „x“</body></html>";
    // The page "meta-latin1" names ISO-8859-1, where byte 0x80 is a control character, but is
    // written in windows-1252, where it is €. Expecting the € means that this name is read as
    // windows-1252, as browsers do.
    for (const QString page : {"meta", "meta-latin1", "http-equiv"}) {
        const QString answer =
            printed(QString(R"(Print htmlSendSync(htmlConnection, "GET", "%1", 5))").arg(server.url("/page/" + page)));
        EXPECT_TRUE(answer.endsWith(body)) << page.toStdString() << ": " << answer.toStdString();
    }
    // The meta element starts 1043 bytes in, after 16 characters, 1024 spaces and "-->". The €,
    // for one, then arrives as its byte 0x80, read as U+0080.
    const QString late =
        printed(QString(R"(Print htmlSendSync(htmlConnection, "GET", "%1", 5))").arg(server.url("/page/late")));
    EXPECT_TRUE(late.endsWith(QString("<body>Preis 99 \u0080 \u0084x\u0093</body></html>"))) << late.toStdString();
}

TEST_F(ScriptHttp, AnAnswerThatBeginsWithAByteOrderMarkIsReadByIt)
{
    // Python's utf-8-sig writes the mark itself; its two UTF-16 codecs here do not, so the server
    // puts U+FEFF before the text. "html" is UTF-8 again, sent as text/html.
    for (const QString encoding : {"utf-8", "utf-16le", "utf-16be", "html"}) {
        const QString answer = printed(QString(R"(Dim text As String = htmlSendSync(htmlConnection, "GET", "%1", 5)
                                                  Print text
                                                  Print JsonGetValue(JsonCreateFromString(text), "a"))")
                                           .arg(server.url("/marked/" + encoding)));
        // The whole text is compared, so a mark left at its start would fail here.
        EXPECT_EQ(answer, R"({"a":"Grüße"}|Grüße)") << encoding.toStdString();
    }
}

TEST_F(ScriptHttp, LineEndsOtherAddressesAndDeadServersAreErrors)
{
    // A line end in a header or method would begin a new line of the request. The redirect is
    // asked for over HTTP and only the answer points to a file, so the refusal has to cover the
    // second address too.
    const QString script = QString(R"(
        Dim web As String = htmlConnection
        Print htmlRequestHeader(web, "X-A", "1" + Chr(13) + Chr(10) + "X-Injected: yes")
        Print htmlRequestHeader(web, "X-A" + Chr(10) + "X-B", "2")
        Print htmlSendSync(web, "GET" + Chr(10) + "X", "%1", 5)
        Print htmlSendSync(web, "GET", "file:///etc/passwd", 5)
        Print htmlSendSync(web, "GET", "%2", 5)
        Print htmlSendSync(web, "GET", "http://127.0.0.1:1/", 5)
        Print htmlSendSync("no such handle", "GET", "%1", 5))")
                               .arg(server.url("/"), server.url("/redirect"));
    // The six failures before the last say "ERROR"; the unknown handle gives an empty text, hence
    // the "|" at the end.
    EXPECT_EQ(printed(script), "ERROR|ERROR|ERROR|ERROR|ERROR|ERROR|");
}

TEST_F(ScriptHttp, TheHeaderProbeAnswersWhetherAnAddressAnswers)
{
    imURLConnection connection;
    EXPECT_TRUE(connection.imHasHeaders(server.url("/"), 5));
    EXPECT_FALSE(connection.imHasHeaders("http://127.0.0.1:1/", 0));
    // The failed probe leaves this false although one on the same object succeeded before it.
    EXPECT_FALSE(connection.imHeadersActive);
    EXPECT_EQ(connection.guid(), connection.guid());
}

TEST_F(ScriptHttp, AddressesAreOpenedAndEncoded)
{
    QStringList opened;
    // True tells the desktop code that the address was opened; the list is never empty after the
    // append, so the answer is always true.
    desktop::interceptOpening([&](const QString& url) { return (opened << url).size() > 0; });
    EXPECT_EQ(printed(R"(ShowURL("")
                         ShowURL("https://example.org/course?id=7")
                         Print UrlEncode("Zürich & Bern/2"))"),
              "Z%C3%BCrich%20%26%20Bern%2F2");
    // The interceptor refers to the local list, so it is removed before the list goes away.
    desktop::interceptOpening({});
    // The empty address of the first ShowURL never reaches the interceptor.
    EXPECT_EQ(opened, QStringList{"https://example.org/course?id=7"});
}
