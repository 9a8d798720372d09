/*
 * Builds, copies, searches and writes a tree of XML nodes. parse() turns the stream reader's
 * events into nodes, keeping a stack of the elements that are still open, and toString() walks a
 * tree back into a stream writer. Each node owns its children through unique pointers, so copying
 * a node copies everything below it, and a child keeps its address while siblings are appended. A
 * node with an empty name counts as text, and hasName(), text() and the writer go by that.
 */
#include "platform/base/formats/xml.h"

#include "platform/base/exception.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QString XmlAttributes::value(const QString& name) const
{
    for (const auto& [key, value] : m_items)
        if (key == name)
            return value;
    return {};
}

// Tells a missing attribute from an empty one, for both of which value() gives empty text.
bool XmlAttributes::contains(const QString& name) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const auto& item) { return item.first == name; });
}

void XmlAttributes::set(const QString& name, const QString& value)
{
    for (auto& item : m_items)
        if (item.first == name) {
            item.second = value;
            return;
        }
    m_items.emplace_back(name, value);
}

bool XmlAttributes::remove(const QString& name)
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) { return item.first == name; });
    if (found == m_items.end())
        return false;
    m_items.erase(found);
    return true;
}

const QString& XmlAttributes::name(qint64 index) const
{
    checkIndex(index, count());
    return m_items[std::size_t(index)].first;
}

const QString& XmlAttributes::value(qint64 index) const
{
    checkIndex(index, count());
    return m_items[std::size_t(index)].second;
}

XmlElement::XmlElement(QString name) : m_name(std::move(name)) {}

// Unique pointers can't be copied, so each child is cloned, and its own children with it by this
// same constructor.
XmlElement::XmlElement(const XmlElement& other)
    : m_name(other.m_name), m_text(other.m_text), m_attributes(other.m_attributes)
{
    m_children.reserve(other.m_children.size());
    for (const auto& child : other.m_children)
        m_children.push_back(std::make_unique<XmlElement>(*child));
}

// The copy is complete before anything here is replaced. So a child can be assigned to its own
// parent, and a copy that throws leaves the element as it was.
XmlElement& XmlElement::operator=(const XmlElement& other)
{
    if (this != &other)
        *this = XmlElement(other);
    return *this;
}

XmlElement::~XmlElement() = default;

bool XmlElement::hasName(const QString& name) const
{
    return !isText() && m_name.compare(name, Qt::CaseInsensitive) == 0;
}

const XmlElement& XmlElement::child(qint64 index) const
{
    checkIndex(index, childCount());
    return *m_children[std::size_t(index)];
}

XmlElement& XmlElement::child(qint64 index)
{
    checkIndex(index, childCount());
    return *m_children[std::size_t(index)];
}

// The reference stays valid when more children follow, because the vector moves only the pointers;
// parse() keeps such addresses on its stack.
XmlElement& XmlElement::appendChild(XmlElement child)
{
    m_children.push_back(std::make_unique<XmlElement>(std::move(child)));
    return *m_children.back();
}

const XmlElement* XmlElement::firstChild(const QString& name) const
{
    for (const auto& child : m_children)
        if (child->hasName(name))
            return child.get();
    return nullptr;
}

QString XmlElement::text() const
{
    if (isText())
        return m_text;
    QString all;
    for (const auto& child : m_children)
        if (child->isText())
            all += child->m_text;
    return all;
}

XmlElement XmlElement::makeText(const QString& text)
{
    XmlElement node;
    node.m_text = text;
    return node;
}

namespace {

void write(QXmlStreamWriter& writer, const XmlElement& element)
{
    if (element.isText()) {
        writer.writeCharacters(element.text());
        return;
    }
    writer.writeStartElement(element.name());
    // The attributes must follow the start tag at once; after the first child the writer could no
    // longer put them into it.
    const XmlAttributes& attributes = element.attributes();
    for (qint64 i = 0; i < attributes.count(); ++i)
        writer.writeAttribute(attributes.name(i), attributes.value(i));
    for (qint64 i = 0; i < element.childCount(); ++i)
        write(writer, element.child(i));
    writer.writeEndElement();
}

[[noreturn]] void fail(const QXmlStreamReader& reader, const QString& what)
{
    throw XmlException(
        QString("%1 at line %2, column %3").arg(what).arg(reader.lineNumber()).arg(reader.columnNumber()));
}

} // namespace

QString XmlElement::toString(bool declaration) const
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    if (declaration)
        writer.writeStartDocument();
    write(writer, *this);
    if (declaration)
        writer.writeEndDocument();
    return xml;
}

XmlElement XmlElement::parse(const QString& xml)
{
    QXmlStreamReader reader(xml);
    std::vector<XmlElement*> open;
    XmlElement root;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // An element's name loses its namespace prefix here, while an attribute keeps its own:
            // x:item becomes "item", but the attribute x:id stays "x:id".
            XmlElement element(reader.name().toString());
            for (const auto& attribute : reader.attributes())
                element.m_attributes.set(attribute.qualifiedName().toString(), attribute.value().toString());
            if (open.empty()) {
                if (haveRoot)
                    fail(reader, "A second document element");
                // Moved into root before an address is taken: the stack must point at root, not at
                // the local element, which ends with this case.
                root = std::move(element);
                haveRoot = true;
                open.push_back(&root);
            } else {
                open.push_back(&open.back()->appendChild(std::move(element)));
            }
            break;
        }
        case QXmlStreamReader::EndElement: open.pop_back(); break;
        case QXmlStreamReader::Characters:
            // Indentation between tags is dropped, but blanks around other text stay part of it.
            if (!open.empty() && !reader.isWhitespace())
                open.back()->appendChild(makeText(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            // Kept as nodes that are no elements, so that a reader that expects elements can refuse them.
            if (!open.empty()) {
                XmlElement node = makeText(reader.text().toString());
                node.m_name.clear();
                open.back()->appendChild(std::move(node));
            }
            break;
        default: break;
        }
    }
    // After an error atEnd() is true, so malformed input ends the loop and is noticed here. This
    // goes before the test for a root, whose message would say less.
    if (reader.hasError())
        fail(reader, reader.errorString());
    if (!haveRoot)
        fail(reader, "No document element");
    return root;
}
