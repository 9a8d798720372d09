/*
 * Checks that XML text becomes a tree of elements, that elements built by hand are written with
 * their escapes, and that malformed text raises an exception telling the line.
 */
#include "platform/base/exception.h"
#include "platform/base/formats/xml.h"

using namespace testing;

namespace {

TEST(Xml, ReadsElementsAttributesAndTextAndDropsBlanksBetweenElements)
{
    const XmlElement root = XmlElement::parse(R"(<?xml version="1.0"?>
        <root a="1" b="x &amp; &lt;y&gt; &quot;q&quot;">
            <Child n="1"/>
            <child n="2">some text</child>
        </root>)");
    EXPECT_EQ(root.name(), "root");
    EXPECT_EQ(root.GetAttribute("b"), "x & <y> \"q\"");
    EXPECT_EQ(root.GetAttribute("missing"), "");
    ASSERT_EQ(root.childCount(), 2);
    EXPECT_EQ(root.child(1).text(), "some text");
    // Names match whatever their case and the first match wins, so this finds the Child with n 1,
    // not the one after it.
    EXPECT_EQ(root.firstChild("CHILD")->GetAttribute("n"), "1");
    EXPECT_TRUE(root.child(0).hasName("child"));
    EXPECT_THROW(root.child(2), OutOfBoundsException);
}

TEST(Xml, KeepsAttributeOrderAndEscapesWhatItWrites)
{
    XmlElement root("root");
    root.SetAttribute("z", "1");
    root.SetAttribute("a", "<&\">");
    // Setting z again replaces its value where it stands, so it is still written before a.
    root.SetAttribute("z", "2");
    root.appendChild(XmlElement("e"));
    EXPECT_EQ(root.toString(), R"(<root z="2" a="&lt;&amp;&quot;&gt;"><e/></root>)");
    EXPECT_EQ(XmlElement::parse(root.toString(true)).attributes(), root.attributes());
}

TEST(Xml, CommentsAndProcessingInstructionsAreNoElements)
{
    const XmlElement root = XmlElement::parse("<r><a/><!-- note --><?pi x?><b/></r>");
    // The comment and the instruction take places among the children, so code that goes by index
    // has to ask isElement.
    ASSERT_EQ(root.childCount(), 4);
    EXPECT_TRUE(root.child(0).isElement());
    EXPECT_FALSE(root.child(1).isElement());
    EXPECT_FALSE(root.child(2).isElement());
}

TEST(Xml, MalformedInputThrowsWithItsPlace)
{
    for (const char* xml : {"", "<a>", "<a></b>", "<a/><b/>", "text", "<a x=1/>"}) {
        SCOPED_TRACE(xml);
        EXPECT_THROW(XmlElement::parse(xml), XmlException);
    }
    try {
        XmlElement::parse("<a>\n<b></a>");
    } catch (const XmlException& e) {
        EXPECT_THAT(e.Message.toStdString(), HasSubstr("line 2"));
    }
}

} // namespace
