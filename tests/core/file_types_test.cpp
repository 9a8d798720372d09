/*
 * Checks the list of document types, pAllFileTypes, from two sides. One test holds it against a
 * fixed table, entry by entry and in order; the other takes the types that are not marked Imported
 * and compares them with the XML description in the sources that declares them to the desktop.
 */
#include "core/app/file_types.h"
#include "support/base/paths.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace FileTypes1;

// The eight kinds with the codes and identifiers by which the same files are known elsewhere.
TEST(FileTypes, DeclareTheirCodesAndIdentifiersInTheirOrder)
{
    struct Expected {
        QString name, extensions, macType, macCreator;
        bool imported;
        QString uti;
    };
    const Expected expected[] = {
        {"image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw", true, ""},
        {"image/png", ".png", "PNGf", "ogle", true, ""},
        {"application/rtf", ".rtf;.doc", "TEXT", "MSWD", true, ""},
        {"database/rsd", ".rsd;.db", "RSdb", "KLVP", true, ""},
        {"Kalvora Pro Database", ".kvadb", "KLdb", "KLVP", false, "com.quimbel.pro.kalvora.kvadb"},
        {"AppleScript", ".scpt;.applescript;.scptd;.app", "SCPT", "SCPT", true, ""},
        {"Kalvora Pro Script", ".kvadbscript", "", "", false, "com.quimbel.pro.kalvora.kvadbscript"},
        {"Kalvora Pro Database Link", ".kvadblink", "", "", false, "com.quimbel.pro.kalvora.kvadblink"},
    };
    // Stops the test on a different length, as the loop runs over the program's list and would
    // read past the end of the expected one.
    ASSERT_EQ(pAllFileTypes.size(), std::size(expected));
    for (size_t i = 0; i < pAllFileTypes.size(); ++i) {
        const DocumentType& type = *pAllFileTypes[i];
        const Expected& e = expected[i];
        EXPECT_EQ(type.Name, e.name) << i;
        EXPECT_EQ(type.ExtensionsText(), e.extensions) << e.name.toStdString();
        EXPECT_EQ(type.MacType, e.macType) << e.name.toStdString();
        EXPECT_EQ(type.MacCreator, e.macCreator) << e.name.toStdString();
        EXPECT_EQ(type.Imported, e.imported) << e.name.toStdString();
        EXPECT_EQ(type.UTI, e.uti) << e.name.toStdString();
        EXPECT_EQ(type.MIMEType, "") << e.name.toStdString();
        EXPECT_EQ(type.ConformsTo, ", public.data") << e.name.toStdString();
    }
    // Compares addresses, so the list must point to these very objects and not to equal ones.
    EXPECT_EQ(pAllFileTypes[4], &KVAdb);
    EXPECT_EQ(pAllFileTypes[7], &KVAdblink);
}

// What the desktop is told of the program's own kinds is what its dialogs offer.
TEST(FileTypes, OwnKindsAreThoseDeclaredToTheDesktop)
{
    QFile file(support::inSources("resources/desktop/com.quimbel.pro.kalvora.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList declared;
    QString comment;
    // A comment is kept for the globs that follow it, so it has to stand before them in its type:
    // "Kalvora Pro Database" and the pattern *.kvadb become "Kalvora Pro Database *.kvadb".
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"comment")
            comment = xml.readElementText();
        else if (xml.name() == u"glob")
            declared << comment + " " + xml.attributes().value("pattern").toString();
    }
    // Builds the same form from the program's side; two extensions would make one text, "Name
    // *.a;*.b".
    QStringList own;
    for (const DocumentType* type : pAllFileTypes)
        if (!type->Imported)
            own << type->Name + " *." + type->Extensions.join(";*.");
    std::sort(declared.begin(), declared.end());
    std::sort(own.begin(), own.end());
    EXPECT_EQ(own, declared);
}
