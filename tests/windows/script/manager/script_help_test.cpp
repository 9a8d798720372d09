/*
 * Keeps the script help in step with the program by reading its pages from the resources folder.
 * One test takes the examples out of the HTML, runs each through the script engine for the windows
 * it is marked for, and compares the functions called with those that each window offers. The
 * other follows the links between the pages. Both count what they found, because a missing folder
 * or changed markup would otherwise leave nothing to check and pass.
 */
#include "platform/base/files/folder_item.h"
#include "support/session_fixture.h"
#include "windows/script/script.h"
#include "windows/script/window_context.h"

#include <QRegularExpression>
#include <QSet>

namespace {

FolderItem helpFolder()
{
    return SpecialFolder::Resources().Child("ScriptHelp");
}

QString unescaped(QString html)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#39;", "'"}, {"&amp;", "&"}};
    // The ampersand comes last. Were it first, "&amp;lt;" would turn into "&lt;" and then into
    // "<", although the page means the text "&lt;".
    for (const auto& [entity, character] : entities)
        html.replace(entity, character);
    return html;
}

} // namespace

class ScriptHelp : public support::SessionFixture {};

TEST_F(ScriptHelp, EveryExampleCompilesInItsWindowsAndEveryFunctionHasOne)
{
    // The first group lists the windows, separated by spaces, such as "main link"; the second is
    // the code. The dot has to match line ends because examples span several lines, and the lazy
    // match stops at the first closing tag.
    const QRegularExpression example(R"re(<pre class="example" data-windows="([a-z ]+)">(.*?)</pre>)re",
                                     QRegularExpression::DotMatchesEverythingOption);
    // Takes any word directly before a bracket, whether or not it is a script function. Extra
    // words do no harm, as the set is later searched by function name.
    const QRegularExpression call(R"((\w+)\()");
    QSet<QString> called;
    int examples = 0;
    for (const FolderItem& page : helpFolder().Children()) {
        for (const auto& match : example.globalMatch(page.readText())) {
            const QString code = unescaped(match.captured(2));
            for (const QString& window : match.captured(1).split(' ')) {
                const bool inLinkWindow = window == "link";
                // An empty result means that the engine had no error to report.
                EXPECT_EQ(imScript().ExecuteSource(code, inLinkWindow, {}, true), "")
                    << page.Name().toStdString() << ", " << window.toStdString() << " window:\n"
                    << code.toStdString();
                for (const auto& name : call.globalMatch(code))
                    called << window + ":" + name.captured(1).toLower();
            }
            ++examples;
        }
    }
    EXPECT_GT(examples, 100);
    for (const script::Window window : {script::Window::main, script::Window::link}) {
        const QString prefix = window == script::Window::main ? "main:" : "link:";
        // The names are looked up as they come, in lower case like the keys above. A new function
        // fails here until a help page has an example for it in each window that offers it, except
        // for imnameowner.
        for (const QString& name : script::WindowContext(window, {}).functionNames())
            if (name != "imnameowner") {
                EXPECT_TRUE(called.contains(prefix + name)) << prefix.toStdString() << name.toStdString();
            }
    }
}

TEST_F(ScriptHelp, EveryLinkLeadsToAPageAndAPlaceOnIt)
{
    ASSERT_TRUE(helpFolder().Child("index.html").Exists());
    // Group 1 is the page, group 2 the place after the "#", if there is one. A link that starts
    // with "#" does not match and is not followed.
    const QRegularExpression link(R"re(href="([^"#]+)(?:#([^"]+))?")re");
    int links = 0;
    for (const FolderItem& page : helpFolder().Children()) {
        for (const auto& match : link.globalMatch(page.readText())) {
            const FolderItem target = helpFolder().Child(match.captured(1));
            ASSERT_TRUE(target.Exists()) << page.Name().toStdString() << ": " << match.captured(0).toStdString();
            // The length is 0 for a link without a place; otherwise the target page must hold an
            // element of that very name.
            if (match.capturedLength(2)) {
                EXPECT_TRUE(target.readText().contains("name=\"" + match.captured(2) + "\""))
                    << page.Name().toStdString() << ": " << match.captured(0).toStdString();
            }
            ++links;
        }
    }
    EXPECT_GT(links, 200);
}
