#include "platform/system/smtp.h"

#include "platform/base/exception.h"
#include "platform/base/loaded_library.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <cctype>
#include <utility>

namespace {

// clang-format off
#define CURL_FUNCTIONS(F) \
    F(curl_global_init) F(curl_easy_init) F(curl_easy_setopt) F(curl_easy_perform) F(curl_easy_getinfo) \
    F(curl_easy_cleanup) F(curl_slist_append) F(curl_slist_free_all)
// clang-format on

// libcurl and the libraries that it needs take some milliseconds to load, and most runs send no mail.
struct Curl {
    LOADED_FUNCTIONS(CURL_FUNCTIONS)
};

const Curl& curl()
{
    static const Curl functions = [] {
        auto loaded = loadFunctions<Curl>("libcurl.so.4", [](const QString& failure) {
            throw RuntimeException("libcurl could not be loaded: " + failure);
        });
        loaded.curl_global_init(CURL_GLOBAL_DEFAULT);
        return loaded;
    }();
    return functions;
}

bool isPrintableASCII(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

// Text whose line ends are CRLF, each line given to MAP without its line end (and with its number from 0), and what
// MAP makes of the lines joined by CRLF again.
template <typename Map>
QByteArray eachLine(const QByteArray& text, Map map)
{
    QByteArray result;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        QByteArray line = lines[l];
        if (l + 1 < lines.size()) {
            line.chop(1); // the CR before the LF
            result += map(std::move(line), l) + "\r\n";
        } else {
            result += map(std::move(line), l);
        }
    }
    return result;
}

// A header line is folded where it would be longer than this; the line break does not count.
constexpr qsizetype kHeaderLineLength = 78;

// Each line of a header that is too long is folded at its last blank that still fits and that more text follows; a
// line without such a blank stays whole. The header's name is never folded away from its colon.
QByteArray folded(const QByteArray& header)
{
    return eachLine(header, [](QByteArray line, qsizetype l) {
        QByteArray result;
        const qsizetype colon = l == 0 ? line.indexOf(':') : 0;
        while (line.size() > kHeaderLineLength) {
            qsizetype at = kHeaderLineLength;
            while (at > colon + 1 && line[at] != ' ' && line[at] != '\t')
                --at;
            const bool textFollows =
                std::any_of(line.begin() + at, line.end(), [](char c) { return c != ' ' && c != '\t'; });
            if (at <= colon + 1 || !textFollows)
                break;
            result += line.left(at) + "\r\n";
            line = line.mid(at);
        }
        return result + line;
    });
}

QByteArray headerLine(const char* name, const QByteArray& value)
{
    return folded(name + QByteArray(": ") + value) + "\r\n";
}

// RFC 2047 words of at most 39 bytes of UTF-8 each, so that a word fits on a header line beside the header's name,
// never cutting a character, joined by a folding line break.
QByteArray encodedWords(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray result;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + 39, utf8.size());
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return result;
}

QByteArray headerText(const QString& text)
{
    return isPrintableASCII(text) ? text.toLatin1() : encodedWords(text);
}

// A display name: as it stands when it is a plain phrase, quoted when it holds specials, else encoded.
QByteArray displayName(const QString& name)
{
    if (!isPrintableASCII(name))
        return encodedWords(name);
    static const QString specials = "()<>[]:;@\\,.\"";
    if (std::none_of(name.begin(), name.end(), [](QChar c) { return specials.contains(c); }))
        return name.toLatin1();
    QByteArray quoted = name.toLatin1();
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

// A domain beyond ASCII in its ASCII form ("bücher.example" is "xn--bcher-kva.example"): the envelope and the headers
// are 7-bit where the server is not asked for SMTPUTF8, and libcurl converts the envelope only in a UTF-8 locale. One
// that has no such form stays as it is.
QByteArray asciiDomain(const QString& domain)
{
    const QByteArray ace = QUrl::toAce(domain);
    return ace.isEmpty() ? domain.toUtf8() : ace;
}

QByteArray asciiAddress(const QString& address)
{
    const qsizetype at = address.lastIndexOf('@');
    return address.left(at + 1).toUtf8() + asciiDomain(address.mid(at + 1));
}

QByteArray mailbox(const MailAddress& address)
{
    const QByteArray bare = asciiAddress(address.address);
    return address.name.isEmpty() ? bare : displayName(address.name) + " <" + bare + '>';
}

QByteArray addressList(const char* header, const std::vector<MailAddress>& list)
{
    if (list.empty())
        return {};
    QByteArray value;
    for (size_t i = 0; i < list.size(); ++i)
        value += (i ? ",\r\n " : "") + mailbox(list[i]);
    return headerLine(header, value);
}

// Lines of 76 characters, encoded piece by piece so that a large file is not held twice more.
void appendBase64Lines(QByteArray& out, const QByteArray& data)
{
    constexpr qsizetype piece = 57 * 256; // whole lines of 57 bytes each
    out.reserve(out.size() + (data.size() + 2) / 3 * 4 + data.size() / 57 * 2 + 2);
    for (qsizetype i = 0; i < data.size(); i += piece) {
        const QByteArray encoded =
            QByteArray::fromRawData(data.constData() + i, std::min(piece, data.size() - i)).toBase64();
        for (qsizetype j = 0; j < encoded.size(); j += 76) {
            out.append(encoded.constData() + j, std::min<qsizetype>(76, encoded.size() - j));
            out.append("\r\n", 2);
        }
    }
}

// Quoted-printable of text whose line ends are CRLF already: those stay hard line breaks.
QByteArray quotedPrintable(const QByteArray& text)
{
    return eachLine(text, [](const QByteArray& line, qsizetype) {
        QByteArray result;
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            QByteArray piece;
            if ((byte >= 33 && byte <= 126 && byte != '=') || ((byte == ' ' || byte == '\t') && !last))
                piece = QByteArray(1, char(byte));
            else
                piece = '=' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
            if (column + piece.size() > 75) {
                result += "=\r\n";
                column = 0;
            }
            result += piece;
            column += int(piece.size());
        }
        return result;
    });
}

QByteArray withCRLF(const QString& text)
{
    QString normal = text;
    normal.replace("\r\n", "\n").replace('\r', '\n').replace('\n', "\r\n");
    return normal.toUtf8();
}

QString withoutControlCharacters(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u'_';
    return safe;
}

QByteArray quoted(QByteArray value)
{
    value.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + value + '"';
}

// A file's name for readers of every age: as it stands where it is printable ASCII and fits on a line, else in
// RFC 2047 words, which the common mail programs write there and read.
QByteArray nameParameter(const QString& name)
{
    const QString safe = withoutControlCharacters(name);
    const QByteArray plain = "name=" + quoted(safe.toLatin1());
    if (isPrintableASCII(safe) && plain.size() < kHeaderLineLength - 1)
        return plain;
    return "name=" + quoted(encodedWords(safe));
}

// A file's name as RFC 2231 has it: quoted where it is printable ASCII and fits on a line, else its UTF-8
// percent-encoded in pieces that each fit on a line of their own.
QByteArray fileNameParameter(const QString& name)
{
    const QString safe = withoutControlCharacters(name);
    const QByteArray plain = "filename=" + quoted(safe.toLatin1());
    if (isPrintableASCII(safe) && plain.size() < kHeaderLineLength - 1)
        return plain;
    static const QByteArray kept = "!#$&+-.^_`|~";
    QList<QByteArray> pieces{"UTF-8''"};
    constexpr qsizetype kPiece = 60;
    for (const char byte : safe.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        const QByteArray encoded = (std::isalnum(c) && c < 128) || kept.contains(char(c))
                                       ? QByteArray(1, char(c))
                                       : '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        if (pieces.back().size() + encoded.size() > kPiece)
            pieces << QByteArray();
        pieces.back() += encoded;
    }
    if (pieces.size() == 1)
        return "filename*=" + pieces[0];
    QByteArray result;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        result += QByteArray(i ? ";\r\n " : "") + "filename*" + QByteArray::number(i) + "*=" + pieces[i];
    return result;
}

// Whether the bytes are UTF-8 throughout: no overlong forms, surrogates or code points past U+10FFFF, and no
// sequence cut off at the end.
bool isUTF8(const QByteArray& data)
{
    const auto* byte = reinterpret_cast<const unsigned char*>(data.constData());
    const auto* const end = byte + data.size();
    while (byte < end) {
        const unsigned lead = *byte++;
        if (lead < 0x80)
            continue;
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
        if (more < 0 || lead > 0xF4 || end - byte < more)
            return false;
        char32_t code = lead & (0x3F >> more);
        for (int i = 0; i < more; ++i, ++byte) {
            if ((*byte & 0xC0) != 0x80)
                return false;
            code = code << 6 | (*byte & 0x3F);
        }
        const char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

// The character set of a text's bytes, as far as they show it: UTF-16 by its byte order mark, UTF-8 where they are
// that throughout, and otherwise windows-1252, in which Latin-1 texts read the same and as the program reads such
// bytes itself, one character each. Bytes that no text in windows-1252 holds, as a zero, show none.
QByteArray characterSetOf(const QByteArray& text)
{
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF"))
        return "UTF-16";
    if (isUTF8(text))
        return "UTF-8";
    const auto outsideWindows1252 = [](char byte) {
        return byte == 0 || QByteArrayView("\x81\x8D\x8F\x90\x9D").contains(byte);
    };
    return std::ranges::any_of(text, outsideWindows1252) ? QByteArray() : "windows-1252";
}

// An attachment goes in base64, which a multipart or message part may not: such a part would need a boundary or be
// sent as it is, and a reader would not get the file's bytes back. Those types, as some tables give archives and saved
// web pages, go as the file type they stand for, or as plain bytes.
QByteArray singlePartType(const QByteArray& type)
{
    const QByteArray lower = type.toLower();
    if (!lower.startsWith("multipart/") && !lower.startsWith("message/"))
        return type;
    static const std::pair<QByteArrayView, QByteArrayView> kArchives[] = {
        {"multipart/x-zip", "application/zip"},
        {"multipart/x-gzip", "application/gzip"},
        {"multipart/x-ustar", "application/x-tar"},
    };
    const QByteArray bare = lower.split(';').front().trimmed();
    for (const auto& [composite, single] : kArchives)
        if (bare == composite)
            return single.toByteArray();
    return "application/octet-stream";
}

// A text without a charset is read as US-ASCII. The bytes go as they are, so a text is said to be in the character set
// that they show; one with a charset of its own is left as it came.
QByteArray contentType(const MailAttachment& attachment)
{
    QByteArray type = singlePartType(attachment.mimeType.toLatin1());
    const QByteArray lower = type.toLower();
    if (lower.startsWith("text/") && !lower.contains("charset="))
        if (const QByteArray characterSet = characterSetOf(attachment.data); !characterSet.isEmpty())
            type += "; charset=" + characterSet;
    return type;
}

// A header with parameters, each on a line of its own where it does not fit beside what stands before it.
QByteArray parameterHeader(const char* name, const QByteArray& value, const QByteArray& parameter)
{
    const QByteArray line = name + QByteArray(": ") + value;
    const qsizetype firstLine = parameter.indexOf("\r\n") < 0 ? parameter.size() : parameter.indexOf("\r\n");
    const bool fits = line.size() + 2 + firstLine <= kHeaderLineLength;
    return folded(line + (fits ? "; " : ";\r\n ") + parameter) + "\r\n";
}

} // namespace

QString MailAddress::text() const
{
    return name.isEmpty() ? address : name + " <" + address + '>';
}

bool MailMessage::hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

bool MailMessage::isAddress(const QString& address)
{
    const QString bare = address.trimmed();
    const qsizetype at = bare.indexOf('@');
    const bool shaped = at > 0 && at < bare.size() - 1 && bare.indexOf('@', at + 1) < 0;
    const bool clean = std::none_of(bare.begin(), bare.end(), [](QChar c) {
        return c.unicode() <= 32 || c.unicode() == 127 || QStringLiteral("<>,;\"").contains(c);
    });
    return shaped && clean;
}

MailAddress MailMessage::checked(const QString& address, const QString& name)
{
    const QString bare = address.trimmed();
    if (!isAddress(bare)) {
        QString shown = address;
        for (QChar& c : shown)
            if (c.unicode() < 32 || c.unicode() == 127)
                c = u' ';
        throw InvalidArgumentException(QString("\"%1\" is not an e-mail address.").arg(shown));
    }
    if (hasControlCharacter(name))
        throw InvalidArgumentException("The name of " + bare + " holds a control character.");
    return {bare, name.trimmed()};
}

void MailMessage::SetFrom(const QString& address, const QString& name)
{
    m_from = checked(address, name);
}

void MailMessage::AddReplyTo(const QString& address, const QString& name)
{
    m_replyTo.push_back(checked(address, name));
}

void MailMessage::AddTo(const QString& address, const QString& name)
{
    m_to.push_back(checked(address, name));
}

void MailMessage::AddCC(const QString& address, const QString& name)
{
    m_cc.push_back(checked(address, name));
}

void MailMessage::AddBCC(const QString& address, const QString& name)
{
    m_bcc.push_back(checked(address, name));
}

void MailMessage::SetSubject(const QString& subject)
{
    if (hasControlCharacter(subject))
        throw InvalidArgumentException("The subject holds a line break or another control character.");
    m_subject = subject;
}

void MailMessage::AddAttachment(const QByteArray& data, const QString& name, const QString& mimeType)
{
    m_attachments.push_back({data, name, mimeType.isEmpty() ? QString("application/octet-stream") : mimeType});
}

QStringList MailMessage::texts(const std::vector<MailAddress>& list)
{
    QStringList result;
    for (const auto& address : list)
        result << address.text();
    return result;
}

QStringList MailMessage::envelopeRecipients() const
{
    QStringList result;
    for (const auto* list : {&m_to, &m_cc, &m_bcc})
        for (const auto& address : *list)
            result << address.address;
    return result;
}

QByteArray MailMessage::mimeText(const QDateTime& now) const
{
    const auto random = [] { return QByteArray::number(QRandomGenerator::global()->generate64(), 36); };
    const qsizetype at = m_from.address.indexOf('@');
    const QByteArray domain = at > 0 ? asciiDomain(m_from.address.mid(at + 1)) : QByteArray("localhost");

    // The offset as +hhmm, which Qt's date formats do not spell.
    const int offset = now.offsetFromUtc();
    QByteArray mime = "Date: " + QLocale::c().toString(now, "ddd, dd MMM yyyy HH:mm:ss ").toLatin1() +
                      QString::asprintf("%c%02d%02d\r\n", offset < 0 ? '-' : '+', std::abs(offset) / 3600,
                                        std::abs(offset) % 3600 / 60)
                          .toLatin1();
    mime += headerLine("From", mailbox(m_from));
    mime += addressList("To", m_to) + addressList("Cc", m_cc) + addressList("Reply-To", m_replyTo);
    mime += headerLine("Subject", headerText(m_subject));
    mime += "Message-ID: <" + random() + '.' + QByteArray::number(now.toMSecsSinceEpoch()) + '@' + domain + ">\r\n";
    mime += "MIME-Version: 1.0\r\n";

    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
                                quotedPrintable(withCRLF(m_text)) + "\r\n";
    if (m_attachments.empty())
        return mime + textPart;

    const QByteArray boundary = "=_" + random() + random();
    mime += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    mime += "--" + boundary + "\r\n" + textPart;
    for (const auto& attachment : m_attachments) {
        mime += "--" + boundary + "\r\n";
        mime += parameterHeader("Content-Type", contentType(attachment), nameParameter(attachment.name));
        mime += "Content-Transfer-Encoding: base64\r\n";
        mime += parameterHeader("Content-Disposition", "attachment", fileNameParameter(attachment.name)) + "\r\n";
        appendBase64Lines(mime, attachment.data);
    }
    return mime + "--" + boundary + "--\r\n";
}

struct SMTPTransfer::State {
    CURL* handle = nullptr;
    curl_slist* recipients = nullptr;
    QByteArray upload;
    qsizetype sent = 0;
    QByteArray from, url, user, password, request, certificates;
};

SMTPTransfer::SMTPTransfer() : m_state(std::make_unique<State>())
{
    m_state->handle = curl().curl_easy_init();
    if (!m_state->handle)
        throw RuntimeException("libcurl could not make a handle.");
}

SMTPTransfer::~SMTPTransfer()
{
    // libcurl still talks while it cleans up (QUIT), and the callbacks must not reach an object that is going.
    curl().curl_easy_setopt(m_state->handle, CURLOPT_DEBUGFUNCTION, nullptr);
    curl().curl_easy_setopt(m_state->handle, CURLOPT_VERBOSE, 0L);
    curl().curl_easy_setopt(m_state->handle, CURLOPT_NOPROGRESS, 1L);
    curl().curl_easy_setopt(m_state->handle, CURLOPT_XFERINFOFUNCTION, nullptr);
    curl().curl_easy_cleanup(m_state->handle);
    curl().curl_slist_free_all(m_state->recipients);
}

template <class Value>
static int setOption(CURL* handle, CURLoption option, Value value, int& lastError)
{
    lastError = curl().curl_easy_setopt(handle, option, value);
    return lastError;
}

bool SMTPTransfer::SetupEmail(const MailMessage& message)
{
    const QStringList recipients = message.envelopeRecipients();
    if (message.FromEmail().isEmpty() || recipients.isEmpty())
        return false;
    auto& s = *m_state;
    s.from = '<' + asciiAddress(message.FromEmail()) + '>';
    curl().curl_slist_free_all(s.recipients);
    s.recipients = nullptr;
    for (const QString& recipient : recipients)
        s.recipients = curl().curl_slist_append(s.recipients, ('<' + asciiAddress(recipient) + '>').constData());
    s.upload = message.mimeText();
    s.sent = 0;

    CURL* h = s.handle;
    int error = 0;
    const auto reader = +[](char* buffer, size_t size, size_t count, void* user) -> size_t {
        auto& state = *static_cast<State*>(user);
        const size_t n = std::min<size_t>(size * count, size_t(state.upload.size() - state.sent));
        memcpy(buffer, state.upload.constData() + state.sent, n);
        state.sent += qsizetype(n);
        return n;
    };
    bool ok = setOption(h, CURLOPT_MAIL_FROM, s.from.constData(), error) == CURLE_OK &&
              setOption(h, CURLOPT_MAIL_RCPT, s.recipients, error) == CURLE_OK &&
              setOption(h, CURLOPT_UPLOAD, 1L, error) == CURLE_OK &&
              setOption(h, CURLOPT_READFUNCTION, reader, error) == CURLE_OK &&
              setOption(h, CURLOPT_READDATA, &s, error) == CURLE_OK &&
              setOption(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(s.upload.size()), error) == CURLE_OK;
    if (ok && !message.SMTPUsername.isEmpty()) {
        s.user = message.SMTPUsername.toUtf8();
        s.password = message.SMTPPassword.toUtf8();
        ok = setOption(h, CURLOPT_USERNAME, s.user.constData(), error) == CURLE_OK &&
             setOption(h, CURLOPT_PASSWORD, s.password.constData(), error) == CURLE_OK;
    }
    return ok;
}

int SMTPTransfer::OptionURL(const QString& url)
{
    m_state->url = url.toUtf8();
    return setOption(m_state->handle, CURLOPT_URL, m_state->url.constData(), m_lastError);
}

int SMTPTransfer::OptionPort(int port)
{
    return setOption(m_state->handle, CURLOPT_PORT, long(port), m_lastError);
}

int SMTPTransfer::OptionUseSSL(int level)
{
    return setOption(m_state->handle, CURLOPT_USE_SSL, long(level), m_lastError);
}

void SMTPTransfer::UseSystemCertificates()
{
    m_state->certificates = qgetenv("SSL_CERT_FILE");
    if (!m_state->certificates.isEmpty())
        curl().curl_easy_setopt(m_state->handle, CURLOPT_CAINFO, m_state->certificates.constData());
}

int SMTPTransfer::OptionSSLVerifyHost(int value)
{
    if (setOption(m_state->handle, CURLOPT_SSL_VERIFYHOST, long(value), m_lastError) == CURLE_OK)
        m_verifyHost = value;
    return m_lastError;
}

int SMTPTransfer::OptionSSLVerifyPeer(int value)
{
    if (setOption(m_state->handle, CURLOPT_SSL_VERIFYPEER, long(value), m_lastError) == CURLE_OK)
        m_verifyPeer = value;
    return m_lastError;
}

int SMTPTransfer::OptionVerbose(bool on)
{
    return setOption(m_state->handle, CURLOPT_VERBOSE, long(on), m_lastError);
}

int SMTPTransfer::OptionNoBody(bool on)
{
    return setOption(m_state->handle, CURLOPT_NOBODY, long(on), m_lastError);
}

int SMTPTransfer::OptionCustomRequest(const QString& request)
{
    m_state->request = request.toUtf8();
    return setOption(m_state->handle, CURLOPT_CUSTOMREQUEST, m_state->request.constData(), m_lastError);
}

int SMTPTransfer::OptionConnectionTimeout(int seconds)
{
    return setOption(m_state->handle, CURLOPT_CONNECTTIMEOUT, long(seconds), m_lastError);
}

int SMTPTransfer::OptionTimeOut(int seconds)
{
    return setOption(m_state->handle, CURLOPT_TIMEOUT, long(seconds), m_lastError);
}

int SMTPTransfer::OptionStallTimeout(int seconds)
{
    CURL* h = m_state->handle;
    if (setOption(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(seconds), m_lastError) != CURLE_OK ||
        setOption(h, CURLOPT_LOW_SPEED_LIMIT, 1L, m_lastError) != CURLE_OK)
        return m_lastError;
    return setOption(h, CURLOPT_LOW_SPEED_TIME, long(seconds), m_lastError);
}

int SMTPTransfer::Perform()
{
    CURL* h = m_state->handle;
    const auto debug = +[](CURL*, curl_infotype type, char* data, size_t size, void* user) -> int {
        auto* self = static_cast<SMTPTransfer*>(user);
        if (self->DebugMessage)
            self->DebugMessage(int(type), data, size);
        return 0;
    };
    const auto progress = +[](void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t now) -> int {
        auto* self = static_cast<SMTPTransfer*>(user);
        // libcurl counts the dots that it doubles at the starts of lines, which are no part of the message.
        const qint64 sent = total > 0 ? std::min(qint64(now), qint64(total)) : qint64(now);
        return self->Progress && self->Progress(qint64(total), sent) ? 1 : 0;
    };
    curl().curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, debug);
    curl().curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    curl().curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl().curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl().curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl().curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    m_state->sent = 0;
    return curl().curl_easy_perform(h);
}

int SMTPTransfer::ResponseCode() const
{
    long code = 0;
    curl().curl_easy_getinfo(m_state->handle, CURLINFO_RESPONSE_CODE, &code);
    return int(code);
}
