// An organiser translates the address screen into German in the translator window. Once the desktop speaks German, the
// program shows the screen in German, start after start.
//
// A process takes the user's language from the environment once for good, so this journey runs in a process of its
// own.
#include "journey.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/shape_fields.h"
#include "controls/fields/text_fields.h"
#include "core/app/app.h"
#include "platform/base/guard.h"
#include "platform/ui/controls/text/text_controls.h"
#include "windows/translator/translator_window.h"

namespace {

class TranslationJourney : public Journey {
protected:
    static void translate(const QString& field, const char* text, const QString& translation)
    {
        lists::clickCell("lbScreenFields", lists::rowWith("lbScreenFields", field));
        type(QString("tfTranslated") + text, translation);
    }

    // The user's language, as the desktop hands it to the programs that it starts.
    void startIn(const char* language)
    {
        qputenv("LANGUAGE", language);
        restart();
    }

    // Label, page names, help tag, list columns and the label made for a field, each as the screen shows them.
    static QStringList addressScreen()
    {
        const auto& addresses = window().imDataBox1->lists[imModul::address];
        QStringList headers;
        for (int column = 0; column < addresses->ColumnCount(); ++column)
            headers << addresses->HeaderAt(column);
        return {window().imST("imST_adr_FirstName")->Text(),
                window().find<imPanelBox>("imPanelBox_adr_Pages")->imTabBar1->imTabs.join(','),
                window().imTF("imTF_adr_AcademicTitle")->Tooltip(), headers.join(','),
                window().imST("imST_adr_LastName")->Text()};
    }
};

TEST_F(TranslationJourney, TheAddressScreenSpeaksGermanOnceTheDesktopDoes)
{
    const ScopeExit backToTheTestsLanguage([] { qunsetenv("LANGUAGE"); });
    const QStringList english = addressScreen();
    ASSERT_EQ(english[0], "First name");

    choose("AdminTranslateCustomTexts");
    pick("popLanguage", "DEUTSCH");
    translate("imST_adr_FirstName", "Caption", "Vorname");
    lists::clickCell("lbScreenFields", lists::rowWith("lbScreenFields", "imPanelBox_adr_Pages"));
    const QString pages = find<DesktopTextField>("tfDefaultFieldNames")->Text();
    ASSERT_TRUE(pages.contains("Contact")) << pages.toStdString();
    type("tfTranslatedFieldNames", QString(pages).replace("Contact", "Kontakt").replace("Files", "Dateien"));
    translate("imTF_adr_AcademicTitle", "HelpTag", "Zum Beispiel Dr. oder Prof.");
    translate("imTF_adr_City", "Caption", "Ort");
    // The field's caption is also the text of the label beside it, which shows the translation as well.
    translate("imTF_adr_LastName", "Caption", "Nachname");
    click("pbSave");
    click("pbClose");
    EXPECT_FALSE(existingWindow<WindowTranslatorClass>());
    EXPECT_EQ(addressScreen(), english) << "the screens in use keep the language that they were built in";

    const QStringList german = {
        "Vorname", QString(english[1]).replace("Contact", "Kontakt").replace("Files", "Dateien"),
        "Zum Beispiel Dr. oder Prof.", QString(english[3]).replace("City", "Ort").replace("Last name", "Nachname"),
        "Nachname"};
    startIn("de");
    EXPECT_EQ(App().CurrentLanguage(), "DEUTSCH");
    EXPECT_EQ(addressScreen(), german);
    addPerson("Anna", "Meier", "Bern");
    search("Meier");
    EXPECT_EQ(list()->HeaderAt(columnWith("Bern")), "Ort");
    restart();
    EXPECT_EQ(addressScreen(), german);
}

} // namespace
