// How long a text the desktop's assistive tools are told. They read the program over a bus that ends the connection
// of a program sending a message larger than it takes (128 MiB on the desktop's assistive bus): a value of hundreds
// of millions of characters, as another program may write into a local file, took the program off the bus for good
// once a screen reader read the list row that shows it, and the reader could no longer reach any of its windows.
//
// So what the tools are told of a node's text is no longer than what a field shows of a line: its first 100,000
// characters and an ellipsis. The front that stands for the bridge on the bus (screen_places.h) answers with it the
// questions that ask for a node's name, description, a table's column or row description or a piece of its text,
// whoever made the node, and the event gate tells the changes of a text so; the nodes themselves keep their texts
// whole, for the program's own use.
#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

class QAccessibleInterface;

namespace accessibility {

// The text as the tools are told it: whole where it is no longer than the bound, else its beginning up to the bound,
// never half a pair of surrogates, and an ellipsis.
QString toldText(const QString& text);

// The text that a question of the tools asks for of the node, as they are told it: its name or description, a
// table's column or row description, or the characters of its text from an offset to another; none for a question
// that asks for no text.
std::optional<QString> askedText(QAccessibleInterface& node, const QString& interface, const QString& member,
                                 const QVariantList& arguments);
// The answer to a question of the tools that asks for a text of the node, the texts within the bound and otherwise
// as the toolkit's bridge gives them; none for any other question, which the bridge answers.
std::optional<QVariantList> toldTextAnswer(QAccessibleInterface& node, const QString& interface, const QString& member,
                                           const QVariantList& arguments);

} // namespace accessibility
