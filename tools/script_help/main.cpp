// script-help DOCS OUTPUT: makes the script help, the pages that the script manager shows, from the reference pages
// of DOCS and the functions that the program binds for scripts. It refuses, with status 1 and a line on the standard
// error for each, any function that the reference and the program describe differently.
#include "functions.h"
#include "markdown.h"

#include "platform/base/exception.h"
#include "platform/base/files/folder_item.h"

#include <QMap>

#include <iostream>

namespace {

using namespace help;

const char* const kStyle = R"(
body { font-family: sans-serif; font-size: 14px; color: #1d1d1f; margin: 16px 24px; }
nav { margin-bottom: 12px; }
h1 { font-size: 24px; } h2 { font-size: 19px; margin-top: 24px; } h3 { font-size: 16px; }
code, pre { font-family: monospace; }
pre { background-color: #f4f4f6; padding: 6px; white-space: pre-wrap; }
pre.declaration { background-color: #e8eef8; font-weight: bold; margin-bottom: 0; }
pre.example { background-color: #eef6ec; }
table { border-collapse: collapse; margin: 6px 0; }
td, th { border: 1px solid #d0d0d6; padding: 3px 6px; vertical-align: top; text-align: left; }
p.windows { color: #5a5a66; margin-top: 2px; }
div.entry { margin-bottom: 18px; }
)";

struct PageLink {
    QString file;
    QString title;
};

// The navigation of each page, in this order. The titles go into it unescaped, so they must be
// valid HTML as they stand, and the file names must agree with those that contents links to and
// make writes.
const PageLink kPages[] = {
    {"index.html", "Contents"},
    {"script-language.html", "The language"},
    {"script-functions.html", "Functions"},
};

// The title is plain text and is escaped here; the body must be finished HTML.
QString framed(const QString& title, const QString& body)
{
    QStringList navigation;
    for (const PageLink& page : kPages)
        navigation << "<a href=\"" + page.file + "\">" + page.title + "</a>";
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
           "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<nav>" + navigation.join(" &nbsp;|&nbsp; ") +
           "</nav>\n" + body + "</body>\n</html>\n";
}

QString windowsText(const QStringList& windows)
{
    // An overload lists a window at most once, so two entries mean both windows.
    return windows.size() == 2 ? "In the main window and the link window."
                               : QString("Only in the %1 window.").arg(windows.value(0));
}

// The functions page, whose tables of functions become entries of declarations and examples.
struct FunctionsPage {
    Page page;
    // By the name as the reference spells it, the anchor of its first entry.
    QMap<QString, QString> anchors;
    // Mismatches from the rows, followed by the functions that no row named. A single entry keeps
    // make from writing anything.
    QStringList errors;
};

// The table and the result are shared by all rows through the captured references, so an overload
// named in one table of the page still counts as named in the next.
FunctionsPage renderFunctions(const QString& markdown)
{
    FunctionsPage result;
    FunctionTable table;
    // The first header cell must be exactly "function", in lower case, for a table to be read as
    // one of functions.
    const auto takes = [](const QStringList& header) { return header.value(0) == "function"; };
    const auto write = [&](const QList<QStringList>& rows) {
        QString html;
        for (const QStringList& row : rows) {
            const Entry entry = table.entryOf(row, result.errors);
            // An entry without forms always comes with at least one message in the errors, so a
            // page that lacks this row is never written.
            if (entry.forms.empty())
                continue;
            html += "<div class=\"entry\">\n";
            QStringList declarations;
            for (const Form& form : entry.forms) {
                // The key ignores case, so a function with several forms or rows gets one anchor,
                // at its first form. The contents page links to the spelling stored here. Names
                // consist of word characters only and need no escaping.
                if (!result.anchors.contains(form.name.toLower())) {
                    result.anchors.insert(form.name.toLower(), form.name);
                    html += "<a name=\"" + form.name + "\" id=\"" + form.name + "\"></a>";
                }
                declarations << escaped(form.declaration());
            }
            html += "<pre class=\"declaration\">" + declarations.join('\n') + "</pre>\n";
            // The first form can speak for the whole row: entryOf has compared the windows of each
            // form with the same cell, and a difference ends in an error.
            html += "<p class=\"windows\">" + windowsText(entry.forms.front().windows) + "</p>\n";
            if (!entry.remark.isEmpty())
                html += "<p>" + inline_(entry.remark) + "</p>\n";
            html += exampleBlock(exampleOf(entry.forms), entry.forms.front().windows);
            html += "</div>\n";
        }
        return html;
    };
    result.page = render(markdown, takes, write);
    // Must follow the rendering, which reads the rows and marks their overloads; before it, nearly
    // all functions would be reported as missing.
    result.errors << table.undocumented();
    return result;
}

// Needs both pages rendered, as it links to their headings and to the anchors collected on the
// way.
QString contents(const Page& language, const FunctionsPage& functions)
{
    QString html = "<h1>Script help</h1>\n<p>Scripts are written in a BASIC of their own and run in the main window or "
                   "in the link window, with the functions of that window.</p>\n";
    const auto list = [](const QString& file, const Page& page) {
        QString items;
        // Only headings of the second level are listed; the page's title and the finer sections
        // are left out.
        for (const Heading& heading : page.headings)
            if (heading.level == 2)
                items += "<li><a href=\"" + file + "#" + anchorOf(heading.text) + "\">" + inline_(heading.text) +
                         "</a></li>\n";
        return "<ul>\n" + items + "</ul>\n";
    };
    html += "<h2><a href=\"script-language.html\">The language</a></h2>\n" + list("script-language.html", language);
    html +=
        "<h2><a href=\"script-functions.html\">Functions</a></h2>\n" + list("script-functions.html", functions.page);
    html += "<h2>All functions</h2>\n<p>";
    QStringList names = functions.anchors.values();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList links;
    for (const QString& name : names)
        links << "<a href=\"script-functions.html#" + name + "\">" + name + "</a>";
    return html + links.join(" &nbsp; ") + "</p>\n";
}

// The first heading of whatever level, as plain text, since framed escapes it.
QString titleOf(const Page& page, const QString& fallback)
{
    return page.headings.isEmpty() ? fallback : page.headings.front().text;
}

// Both pages are rendered and the errors looked at before the output folder is touched, so a
// refused reference leaves the help of an earlier run in place.
int make(const FolderItem& docs, const FolderItem& output)
{
    const Page language = render(docs.Child("script-language.md").readText());
    const FunctionsPage functions = renderFunctions(docs.Child("script-functions.md").readText());
    if (!functions.errors.isEmpty()) {
        for (const QString& error : functions.errors)
            std::cerr << "script-functions.md: " << error.toStdString() << '\n';
        return 1;
    }
    // Pages that a former reference had are not left behind.
    output.CreateFolder();
    // Empties the whole folder, so OUTPUT must be one that holds nothing but the help. It has to
    // come before the first page is written.
    output.removeContents();
    output.Child("index.html").writeText(framed("Script help", contents(language, functions)));
    output.Child("script-language.html").writeText(framed(titleOf(language, "The language"), language.body));
    output.Child("script-functions.html")
        .writeText(framed(titleOf(functions.page, "Script functions"), functions.page.body));
    return 0;
}

} // namespace

// The status is 0 when the help was made, 1 when the reference and the program differ, and 2 for a
// wrong number of arguments or an exception, such as one from reading or writing a file.
int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: script-help DOCS OUTPUT\n";
        return 2;
    }
    try {
        return make(FolderItem(QString::fromLocal8Bit(argv[1])), FolderItem(QString::fromLocal8Bit(argv[2])));
    } catch (const RuntimeException& error) {
        std::cerr << "script-help: " << error.Message.toStdString() << '\n';
        return 2;
    }
}
