/*
 * Turns Markdown text into an HTML body and a list of its headings. render walks the lines with
 * one index, picks a block form from the line it stands on and lets that branch consume the whole
 * block. Text inside headings, cells, list items and paragraphs goes through inline_, which
 * escapes it, while code blocks are only escaped. The one state carried between blocks is the
 * window list set by an example mark.
 */
#include "markdown.h"

#include <QRegularExpression>

namespace help {

namespace {

const QRegularExpression kExampleMark(R"(^<!-- example(?:: (main|link))? -->$)");
// Four or more "#" don't match, so such a line becomes paragraph text.
const QRegularExpression kHeading(R"(^(#{1,3}) (.*)$)");

bool isTableLine(const QString& line)
{
    return line.startsWith('|');
}

bool isCodeLine(const QString& line)
{
    return line.startsWith("    ");
}

QStringList cellsOf(const QString& line)
{
    QString inner = line.trimmed();
    // Drops the outer bars: "| a | b |" has 9 characters, so mid(1, 7) leaves " a | b ". Without a
    // closing bar, -1 takes everything after the first.
    inner = inner.mid(1, inner.endsWith('|') ? inner.size() - 2 : -1);
    // A "|" inside code belongs to the code.
    QStringList cells;
    QString cell;
    bool inCode = false;
    for (const QChar c : inner) {
        // The backtick itself stays in the cell, because inline_ needs it later to form the code
        // element.
        if (c == '`')
            inCode = !inCode;
        if (c == '|' && !inCode) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell.trimmed();
    return cells;
}

QString defaultTable(const QStringList& header, const QList<QStringList>& rows)
{
    QString html = "<table>\n";
    // A header with only empty cells gives no header row.
    if (!std::all_of(header.begin(), header.end(), [](const QString& cell) { return cell.isEmpty(); })) {
        html += "<tr>";
        for (const QString& cell : header)
            html += "<th>" + inline_(cell) + "</th>";
        html += "</tr>\n";
    }
    for (const QStringList& row : rows) {
        html += "<tr>";
        for (const QString& cell : row)
            html += "<td>" + inline_(cell) + "</td>";
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

} // namespace

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString inline_(const QString& text)
{
    // Groups: 1 is code, 2 and 3 are a link's text and target, 4 is bold. The leftmost match wins,
    // so a link or bold marks within backticks stay literal.
    static const QRegularExpression piece(R"(`([^`]*)`|\[([^\]]+)\]\(([^)]*)\)|\*\*([^*]+)\*\*)");
    QString html;
    qsizetype from = 0;
    for (const auto& match : piece.globalMatch(text)) {
        html += escaped(text.mid(from, match.capturedStart() - from));
        // Tests the position, not the text, since an empty pair of backticks still matches with an
        // empty capture.
        if (match.capturedStart(1) >= 0) {
            html += "<code>" + escaped(match.captured(1)) + "</code>";
        } else if (match.capturedStart(2) >= 0) {
            QString target = match.captured(3);
            const qsizetype page = target.indexOf(".md");
            // "menu.md#open" becomes "menu.html#open". A target with a slash, or with nothing
            // before ".md", keeps only its text.
            if (page > 0 && !target.contains('/'))
                html += "<a href=\"" + escaped(target.replace(page, 3, ".html")) + "\">" + inline_(match.captured(2)) +
                        "</a>";
            else
                html += inline_(match.captured(2));
        } else {
            html += "<b>" + inline_(match.captured(4)) + "</b>";
        }
        from = match.capturedEnd();
    }
    return html + escaped(text.mid(from));
}

QString anchorOf(const QString& heading)
{
    static const QRegularExpression notWord(R"([^\p{L}\p{N}]+)");
    // "Set & Get-Value" gives "set-get-value".
    return heading.toLower().split(notWord, Qt::SkipEmptyParts).join('-');
}

QString exampleBlock(const QString& code, const QStringList& windows)
{
    return "<pre class=\"example\" data-windows=\"" + windows.join(' ') + "\">" + escaped(code) + "</pre>\n";
}

Page render(const QString& markdown, const TableHook& takesTable, const TableWriter& writeTable)
{
    const QStringList lines = markdown.split('\n');
    Page page;
    // Stays set across other blocks until a code block uses it or another mark replaces it.
    QStringList exampleWindows;
    // The loop has no step of its own, so each branch must advance i.
    for (qsizetype i = 0; i < lines.size();) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty()) {
            ++i;
        } else if (const auto mark = kExampleMark.match(line); mark.hasMatch()) {
            exampleWindows = mark.capturedLength(1) ? QStringList{mark.captured(1)} : QStringList{"main", "link"};
            ++i;
        } else if (const auto heading = kHeading.match(line); heading.hasMatch()) {
            const int level = int(heading.capturedLength(1));
            page.headings.append({level, heading.captured(2)});
            // The level fills both %1 first; the two strings then go in together, so a "%3" within
            // the heading text is not taken for a placeholder.
            page.body += QString("<h%1 id=\"%2\"><a name=\"%2\"></a>%3</h%1>\n")
                             .arg(level)
                             .arg(anchorOf(heading.captured(2)), inline_(heading.captured(2)));
            ++i;
        } else if (isCodeLine(line)) {
            QStringList code;
            while (i < lines.size() && (isCodeLine(lines[i]) || lines[i].trimmed().isEmpty()))
                code << lines[i++].mid(4);
            // The loop above also takes blank lines, to keep gaps inside the code; those at the
            // end are dropped here.
            while (!code.isEmpty() && code.back().trimmed().isEmpty())
                code.removeLast();
            if (exampleWindows.isEmpty())
                page.body += "<pre class=\"syntax\">" + escaped(code.join('\n')) + "</pre>\n";
            else
                page.body += exampleBlock(code.join('\n'), exampleWindows);
            exampleWindows.clear();
        } else if (isTableLine(line)) {
            const QStringList header = cellsOf(line);
            QList<QStringList> rows;
            // Skips the header and the line below it, which is taken as the separator without a
            // check.
            for (i += 2; i < lines.size() && isTableLine(lines[i]); ++i)
                rows << cellsOf(lines[i]);
            // A hook that accepts a header needs writeTable too, as calling an empty std::function
            // throws.
            page.body += takesTable && takesTable(header) ? writeTable(rows) : defaultTable(header, rows);
        } else if (line.startsWith("- ")) {
            page.body += "<ul>\n";
            while (i < lines.size() && lines[i].startsWith("- ")) {
                QString item = lines[i++].mid(2);
                // Two or three leading spaces continue the item; four end the list and start a
                // code block.
                while (i < lines.size() && lines[i].startsWith("  ") && !isCodeLine(lines[i]))
                    item += ' ' + lines[i++].trimmed();
                page.body += "<li>" + inline_(item) + "</li>\n";
            }
            page.body += "</ul>\n";
        } else {
            QStringList paragraph;
            // These stops mirror the branches above, so the first line is always taken and i moves
            // on.
            while (i < lines.size() && !lines[i].trimmed().isEmpty() && !isTableLine(lines[i]) &&
                   !kHeading.match(lines[i]).hasMatch() && !kExampleMark.match(lines[i]).hasMatch() &&
                   !lines[i].startsWith("- ") && !isCodeLine(lines[i]))
                paragraph << lines[i++].trimmed();
            page.body += "<p>" + inline_(paragraph.join(' ')) + "</p>\n";
        }
    }
    return page;
}

} // namespace help
