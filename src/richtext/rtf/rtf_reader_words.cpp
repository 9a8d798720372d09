// The control words and symbols of the text: the attributes of characters, paragraphs and pages, the destinations
// of groups, and the characters that a word or symbol stands for.
#include "richtext/rtf/code_page_decoder.h"
#include "richtext/rtf/rtf_parameters.h"
#include "richtext/rtf/rtf_reader.h"

#include <string_view>
#include <unordered_map>

using rtf_parameters::bounded;
using rtf_parameters::roundHalfAway;
using rtf_parameters::viewOf;

namespace {

// The four tab leaders from wTldot to wTlmdot must stay together and in this order, because
// ParseControlWord computes the leader's number from their distance to wTldot. The order of the
// others carries no meaning.
enum Word {
    wAnsi,
    wMac,
    wPc,
    wPca,
    wAnsicpg,
    wUc,
    wU,
    wColortbl,
    wStylesheet,
    wFonttbl,
    wSkip,
    wField,
    wFldinst,
    wFldrslt,
    wPaperw,
    wPaperh,
    wMargl,
    wMargr,
    wMargt,
    wMargb,
    wF,
    wFs,
    wB,
    wI,
    wUl,
    wUlnone,
    wStrike,
    wShad,
    wSuper,
    wSub,
    wNosupersub,
    wCs,
    wCf,
    wCb,
    wShadc,
    wShado,
    wShadr,
    wShadx,
    wExpndtw,
    wPlain,
    wPar,
    wPage,
    wPard,
    wQl,
    wQc,
    wQr,
    wQj,
    wSa,
    wSb,
    wSl,
    wCbpat,
    wLi,
    wRi,
    wFi,
    wTldot,
    wTlul,
    wTlhyph,
    wTlmdot,
    wTx,
    wTab,
    wCell,
    wRow,
    wHidden,
    wFootnoteMark,
    wQuote,
    wDoubleQuote,
    wBullet,
    wEndash,
    wEmdash,
    wEmspace,
    wEnspace,
    wQmspace
};

// Control words are a few letters long: a simple hash of them takes a fraction of the general one.
struct WordHash {
    // The product wraps around, which is well defined for unsigned numbers. Two words with the
    // same hash cost only time, since the map still compares the words themselves.
    size_t operator()(std::string_view word) const noexcept
    {
        size_t hash = 14695981039346656037ULL;
        for (const char c : word)
            hash = (hash ^ uchar(c)) * 1099511628211ULL;
        return hash;
    }
};

// The table is built on the first call and shared from then on. Its keys are views of string
// literals, which last as long as the program, and a view of the lexer's text can be looked up
// without making a string. Several spellings may lead to one word, as \par and \line do.
const std::unordered_map<std::string_view, Word, WordHash>& words()
{
    static const std::unordered_map<std::string_view, Word, WordHash> table = {
        {"\\ansi", wAnsi},
        {"\\mac", wMac},
        {"\\pc", wPc},
        {"\\pca", wPca},
        {"\\ansicpg", wAnsicpg},
        {"\\uc", wUc},
        {"\\u", wU},
        {"\\colortbl", wColortbl},
        {"\\fonttbl", wFonttbl},
        // Destinations that hold no text of the document.
        {"\\pict", wSkip},
        {"\\info", wSkip},
        {"\\stylesheet", wStylesheet},
        {"\\header", wSkip},
        {"\\headerl", wSkip},
        {"\\headerr", wSkip},
        {"\\headerf", wSkip},
        {"\\footer", wSkip},
        {"\\footerl", wSkip},
        {"\\footerr", wSkip},
        {"\\footerf", wSkip},
        {"\\footnote", wSkip},
        // The text for readers without nested tables, where the nested table itself is read.
        {"\\nonesttables", wSkip},
        {"\\annotation", wSkip},
        {"\\nonshppict", wSkip},
        {"\\datafield", wSkip},
        {"\\objdata", wSkip},
        {"\\listtable", wSkip},
        {"\\listoverridetable", wSkip},
        {"\\revtbl", wSkip},
        {"\\rsidtbl", wSkip},
        {"\\xe", wSkip},
        {"\\tc", wSkip},
        {"\\txe", wSkip},
        {"\\bkmkstart", wSkip},
        {"\\bkmkend", wSkip},
        {"\\mmath", wSkip},
        {"\\mbrk", wSkip},
        {"\\msmall", wSkip},
        {"\\mdisp", wSkip},
        {"\\ml", wSkip},
        {"\\mr", wSkip},
        {"\\mdef", wSkip},
        {"\\mwrap", wSkip},
        {"\\mint", wSkip},
        {"\\mnary", wSkip},
        {"\\field", wField},
        {"\\fldinst", wFldinst},
        {"\\fldrslt", wFldrslt},
        {"\\paperw", wPaperw},
        {"\\paperh", wPaperh},
        {"\\margl", wMargl},
        {"\\margr", wMargr},
        {"\\margt", wMargt},
        {"\\margb", wMargb},
        {"\\f", wF},
        {"\\fs", wFs},
        {"\\b", wB},
        {"\\i", wI},
        {"\\ul", wUl},
        {"\\ulnone", wUlnone},
        {"\\strike", wStrike},
        {"\\shad", wShad},
        {"\\super", wSuper},
        {"\\sub", wSub},
        {"\\nosupersub", wNosupersub},
        {"\\cs", wCs},
        {"\\cf", wCf},
        {"\\cb", wCb},
        {"\\chcbpat", wCb},
        {"\\shadc", wShadc},
        {"\\shado", wShado},
        {"\\shadr", wShadr},
        {"\\shadx", wShadx},
        {"\\expndtw", wExpndtw},
        {"\\plain", wPlain},
        {"\\par", wPar},
        {"\\line", wPar},
        {"\\page", wPage},
        {"\\pagebb", wPage},
        {"\\pard", wPard},
        {"\\ql", wQl},
        {"\\qc", wQc},
        {"\\qr", wQr},
        {"\\qj", wQj},
        {"\\sa", wSa},
        {"\\sb", wSb},
        {"\\sl", wSl},
        {"\\cbpat", wCbpat},
        {"\\li", wLi},
        {"\\ri", wRi},
        {"\\fi", wFi},
        {"\\tldot", wTldot},
        {"\\tlul", wTlul},
        {"\\tlhyph", wTlhyph},
        {"\\tlmdot", wTlmdot},
        {"\\tx", wTx},
        {"\\tab", wTab},
        // The document has no tables: a cell ends with a tab and a row with the paragraph, so that the text of the
        // cells stays apart.
        {"\\cell", wCell},
        {"\\nestcell", wCell},
        {"\\row", wRow},
        {"\\nestrow", wRow},
        {"\\v", wHidden},
        // The number of the footnote, where it is referred to.
        {"\\chftn", wFootnoteMark},
        {"\\lquote", wQuote},
        {"\\rquote", wQuote},
        {"\\ldblquote", wDoubleQuote},
        {"\\rdblquote", wDoubleQuote},
        {"\\bullet", wBullet},
        {"\\endash", wEndash},
        {"\\emdash", wEmdash},
        {"\\emspace", wEmspace},
        {"\\enspace", wEnspace},
        {"\\qmspace", wQmspace},
    };
    return table;
}

} // namespace

void RTFReader::ParseControlSymbol(const RTFLexer::Token& token, RTFLexer& lexer)
{
    const std::string_view symbol = viewOf(lexer, token.Name);
    // The name includes the backslash, so a symbol is exactly two characters long.
    if (symbol.size() != 2)
        return;
    switch (symbol[1]) {
    // The mark is only noted here; nothing is skipped at this point.
    case '*': m_ignorable = true; break;
    case '~':
        // Where nothing is shown, an ordinary space goes through text() instead, so that a font
        // name or a field instruction keeps its words apart. In hidden text that space is dropped
        // again by EmitTextSegment.
        if (shows())
            NonbreakingSpace();
        else
            text(QStringLiteral(" "));
        break;
    case '_':
        if (shows())
            NonbreakingHyphen();
        else
            text(QStringLiteral("-"));
        break;
    case '-':
        // A hyphenation point has no character of its own, so names and field instructions get
        // nothing for it.
        if (shows())
            HyphenationPoint();
        break;
    case '\\':
    case '{':
    case '}':
        // The two tables are handled here because EmitEscapedCharacter knows only field
        // instructions and shown text and would lose the character of a name.
        if (m_state.destination == Destination::FontTable)
            fontTableText(QString(QChar(symbol[1])), true);
        else if (m_state.destination == Destination::StyleSheet)
            styleSheetText(QString(QChar(symbol[1])), true);
        else
            EmitEscapedCharacter(QString(QChar(symbol[1])));
        break;
    // A backslash before a line end works like \par.
    case '\r':
    case '\n': paragraphBreak(); break;
    default: break;
    }
}

// Each stop is kept as "leader;position". A leader word counts for the next stop only:
// \tldot\tx720\tx1440 gives "1;720" and then "0;1440".
void RTFReader::addTabStop(qint64 position)
{
    auto& stops = oParagraphAttributes.tabStops;
    // The test comes before the push, so a list holds at most 1001 stops and further ones are
    // ignored.
    if (stops.size() > 1000)
        return;
    const qint64 leader = hasTabLeading ? oParagraphAttributes.Leader : 0;
    stops.push_back(QString::number(leader) + ';' + QString::number(bounded(position, 1'000'000)));
    hasTabLeading = false;
}

// Looks the word up and applies it to the current character, paragraph, document or group state. A
// word outside the table has no effect, so new words of the format pass without harm to the text.
void RTFReader::ParseControlWord(const RTFLexer::Token& token, RTFLexer& lexer)
{
    const auto& table = words();
    const auto found = table.find(viewOf(lexer, token.Name));
    if (found == table.end())
        return;
    // The text of the parameter is kept beside its number because a missing parameter and "0" mean
    // different things: \b and \b1 switch bold on, \b0 switches it off.
    const std::string_view parameter = viewOf(lexer, token.Value);
    const qint64 n = bounded(lexer.GetNumber(token.Value));
    const bool on = parameter != std::string_view("0");
    RTFStyleAttributes& style = oStyleAttributes;
    RTFParagraphAttributes& paragraph = oParagraphAttributes;
    // The literals have to be UTF-8 in the built program, since fromUtf8 reads them. Going through
    // EmitTextSegment lets these characters reach names and field instructions as well as the
    // body.
    const auto quote = [this](const char* text) { EmitTextSegment(QString::fromUtf8(text)); };
    switch (found->second) {
    // These words only change oEncoding. DecodeTextData notices the change by comparing it with
    // the encoding of the last text, so nothing has to be reset here.
    case wAnsi: oEncoding = "CP1252"; break;
    case wMac: oEncoding = "MACINTOSH"; break;
    case wPc: oEncoding = "CP437"; break;
    case wPca: oEncoding = "CP850"; break;
    case wAnsicpg: {
        // Kept even where the decoder does not know the page.
        iUnicodeCodepage = n;
        // 1251 becomes "CP1251"; 10000 and 65001 do not follow that pattern and have names of
        // their own.
        const QByteArray name = n == 10000   ? QByteArray("MACINTOSH")
                                : n == 65001 ? QByteArray("UTF-8")
                                             : "CP" + QByteArray::number(n);
        // For an unknown page the former encoding stays in force, so the text can still be
        // decoded.
        if (n > 0 && m_decoder->knows(name))
            oEncoding = name;
        break;
    }
    case wUc: style.unicodeSkipCount = std::clamp<qint64>(n, 0, 16); break;
    case wU: unicodeCharacter(token, lexer); break;
    case wColortbl:
        m_state.destination = Destination::ColorTable;
        // The components start as not given, so a ";" before the first colour stores none.
        // arColors itself is not cleared: a second table adds to the first.
        m_red = m_green = m_blue = -1;
        break;
    case wStylesheet:
        m_state.destination = Destination::StyleSheet;
        // The depth of the sheet's own group is noted here, before its entries open deeper ones.
        m_styleSheetLevel = iGroupLevel;
        newStyleEntry();
        break;
    case wFonttbl:
        m_state.destination = Destination::FontTable;
        // Text before the first entry names the preset font.
        dictFonts[2147483647] = RTFFont{77, QStringLiteral("Symbol")};
        // Until the first \f the preset entry is the current one, so a stray \fcharset lands
        // there.
        m_fontNumber = 2147483647;
        m_fontNameDone = false;
        break;
    case wSkip: SkipUnsupportedGroup(); break;
    // A new field starts without a target, so its result does not take on the link of an earlier
    // field when its own instruction yields none.
    case wField: m_state.fieldTarget.clear(); break;
    case wFldinst:
        m_state.destination = Destination::FieldInstruction;
        // The instruction is collected piece by piece in fldinstText, so the text of the previous
        // one has to go first.
        fldinstText.clear();
        m_fieldPictureAt = -1;
        break;
    case wFldrslt:
        // The result is ordinary text again. Its link is taken from fieldTarget at this moment, so
        // the instruction has to be worked out before the result begins; without a target the
        // hyperlink stays as it was.
        m_state.destination = Destination::Body;
        if (!m_state.fieldTarget.isEmpty())
            style.hyperlink = m_state.fieldTarget;
        break;
    // The sizes and margins of the page stay in twips, unlike the indents of paragraphs, which are
    // turned into inches.
    case wPaperw: oDocumentAttributes.pageWidth = n; break;
    case wPaperh: oDocumentAttributes.pageHeight = n; break;
    case wMargl: oDocumentAttributes.leftMargin = n; break;
    case wMargr: oDocumentAttributes.rightMargin = n; break;
    case wMargt: oDocumentAttributes.topMargin = n; break;
    case wMargb: oDocumentAttributes.bottomMargin = n; break;
    // The font brings its character set along, and DecodeTextData reads the following bytes by it.
    // A number missing from the font table gives the default font.
    case wF: style.font = LookUpFont(n); break;
    case wFs: style.fontSize = roundHalfAway(double(n) / 2); break;
    case wB: style.bold = on; break;
    case wI: style.italic = on; break;
    case wUl: style.underline = on; break;
    case wUlnone: style.underline = false; break;
    case wStrike: style.strikeThrough = on; break;
    case wShad: style.shadow = on; break;
    // \super alone raises the text and \super0 puts it back on the line. \sub works the same way
    // with -1.
    case wSuper: style.scriptLevel = parameter.empty() || n != 0 ? 1 : 0; break;
    case wSub: style.scriptLevel = parameter.empty() || n != 0 ? -1 : 0; break;
    case wNosupersub: style.scriptLevel = 0; break;
    case wCs: style.characterStyle = n; break;
    case wCf:
        // The flag tells a chosen colour from none at all. \cf0 looks up index -1 and so chooses
        // black, with the flag set.
        style.textColor = LookUpColor(n - 1);
        style.useForegroundColor = true;
        break;
    case wCb:
        style.backgroundColor = LookUpColor(n - 1);
        style.useBackgroundColor = true;
        break;
    case wShadc: style.shadowColor = LookUpColor(n - 1); break;
    // The parameter counts the other way round from the stored value: 55 gives 200, and anything
    // from 255 up gives 0.
    case wShado: style.shadowOpacity = std::clamp<qint64>(255 - n, 0, 255); break;
    case wShadr: style.shadowBlur = double(roundHalfAway(double(n) / 20)); break;
    case wShadx: style.shadowOffset = double(roundHalfAway(double(n) / 20)); break;
    case wExpndtw: style.characterSpacing = qint64(double(n) / 240 * 100); break;
    case wPlain: style.reset(); break;
    case wPar: paragraphBreak(); break;
    // The break is an attribute of the paragraph and sends no text by itself; \page and \pagebb
    // are treated alike.
    case wPage: paragraph.pageBreak = true; break;
    case wPard:
        // Character attributes are reset along with the paragraph's, so words such as \b or \f
        // count only when they come after \pard.
        style.reset();
        paragraph.reset();
        // A leader still waiting for its \tx must not pass to a stop of the next paragraph.
        hasTabLeading = false;
        // Only a \pard in the body announces a paragraph; in a table or a field instruction it
        // merely resets attributes. The group depth is noted with it.
        if (m_state.destination == Destination::Body) {
            m_paragraphPending = true;
            m_pendingLookTaken = false;
            m_pendingLevel = iGroupLevel;
        }
        break;
    case wQl: paragraph.alignment = RTFParagraphAttributes::Left; break;
    case wQc: paragraph.alignment = RTFParagraphAttributes::Center; break;
    case wQr: paragraph.alignment = RTFParagraphAttributes::Right; break;
    case wQj: paragraph.alignment = RTFParagraphAttributes::Full; break;
    // Spaces and line spacing stay in twips here, while the indents below are in inches. The style
    // sheet stores its spaces in inches and its line spacing as a factor, so values of the two
    // kinds must not be mixed without conversion.
    case wSa: paragraph.afterspace = double(n); break;
    case wSb: paragraph.beforeSpace = double(n); break;
    // The sign, by which RTF tells an exact height from a least one, is dropped: -240 and 240 both
    // give 240.
    case wSl: paragraph.lineSpacing = double(n < 0 ? -n : n); break;
    case wCbpat: paragraph.backgroundColor = LookUpColor(n - 1); break;
    case wLi: paragraph.leftMargin = RTFUtilities::TWIPSToInches(n); break;
    case wRi: paragraph.rightMargin = RTFUtilities::TWIPSToInches(n); break;
    case wFi: paragraph.firstIndent = RTFUtilities::TWIPSToInches(n); break;
    case wTldot:
    case wTlul:
    case wTlhyph:
    case wTlmdot:
        hasTabLeading = true;
        // The distance to wTldot gives 1 for dots, 2 for \tlul, 3 for \tlhyph and 4 for \tlmdot. 0
        // is left for a stop without a leader, as addTabStop writes it.
        paragraph.Leader = qint64(found->second - wTldot) + 1;
        break;
    case wTx: addTabStop(n); break;
    case wTab: EmitTextSegment(QStringLiteral("\t")); break;
    // The end of a cell keeps the cells apart even where its mark is hidden.
    case wCell:
        // TextSegment is called directly, since EmitTextSegment would drop the tab where shows()
        // is false.
        if (m_state.destination == Destination::Body)
            TextSegment(QStringLiteral("\t"));
        break;
    // A row of two cells, "a" and "b", thus comes out as "a", tab, "b", tab and the end of the
    // paragraph.
    case wRow: paragraphBreak(); break;
    case wHidden: style.hidden = on; break;
    case wFootnoteMark:
        // The count rises before EmitTextSegment asks whether text is shown, so a hidden mark uses
        // up its number and the later ones keep theirs. Outside the body nothing is counted.
        if (m_state.destination == Destination::Body)
            EmitTextSegment(QString::number(++m_footnotes));
        break;
    // Opening and closing quotes both become the straight character.
    case wQuote: quote("'"); break;
    case wDoubleQuote: quote("\""); break;
    case wBullet: quote("\u2022"); break;
    case wEndash: quote("\u2013"); break;
    case wEmdash: quote("\u2014"); break;
    case wEmspace: quote("\u2003"); break;
    case wEnspace: quote("\u2002"); break;
    case wQmspace: quote("\u2001"); break;
    }
}
