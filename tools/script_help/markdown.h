// The few forms of Markdown that the reference pages use, as HTML: headings, paragraphs, lists, tables, indented code
// and, inside lines, code, links and bold. A code block that follows the comment "<!-- example -->" (or
// "<!-- example: link -->") is a complete script, shown as an example that compiles in the main window and the link
// window (or in that one); any other block only shows a form.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace help {

QString escaped(const QString& text);
// One line of text: `code`, [text](page.md#anchor) and **bold**. Links to other .md pages lead to their .html pages;
// links to anything else keep only their text.
QString inline_(const QString& text);
// The id of a heading: its words in lower case, joined by "-".
QString anchorOf(const QString& heading);

// A table whose header begins with `takesTable` is handed to it as its rows of cells (without the header); it gives
// the HTML that stands in its place.
using TableHook = std::function<bool(const QStringList& header)>;
using TableWriter = std::function<QString(const QList<QStringList>& rows)>;

struct Heading {
    int level;
    QString text;
};

struct Page {
    QString body;
    QList<Heading> headings;
};

Page render(const QString& markdown, const TableHook& takesTable = {}, const TableWriter& writeTable = {});

// "<pre class="example" data-windows="main link">...</pre>"
QString exampleBlock(const QString& code, const QStringList& windows);

} // namespace help
