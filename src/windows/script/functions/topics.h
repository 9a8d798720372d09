// The script functions by topic, each in the file of that name, and what several topics need to find a control.
// docs/script-functions.md lists them for the authors of scripts.
#pragma once

#include "controls/screens/screen_window.h"
#include "windows/script/window_context.h"

#include <exception>

class ListField;

namespace script {

void offerSession(WindowContext& context);
void offerFields(WindowContext& context);
void offerRecords(WindowContext& context);
void offerSql(WindowContext& context);
void offerProperties(WindowContext& context);
void offerPrograms(WindowContext& context);
void offerLists(WindowContext& context);
void offerControls(WindowContext& context);
void offerDialogs(WindowContext& context);
void offerWorkbooks(WindowContext& context);
void offerPdf(WindowContext& context);
void offerJson(WindowContext& context);
void offerWeb(WindowContext& context);
void offerMail(WindowContext& context);
void offerFiles(WindowContext& context);
void offerOffice(WindowContext& context);

// GetAddressLabels reads the labels of a selection of more than this many addresses in parts of this many, between
// the events of a window that counts them. A test may set it.
inline qsizetype labelsReadPerPart = 10'000;

// Makes sure that the rows of a list of linked records are all the records linked, for a script that takes them as
// that: a list that holds only a part of them, or whose read failed, is read again, and where that fails as well, the
// database's message ends the script, which may catch it.
void requireWholeLinkedList(const ListField& list);

// GetText with an id, and GetTag, which the program also uses itself.
QString storedText(const Call& call, const QString& name, qint64 id);
QString folderOfAddress(const Call& call, const QString& folderName, qint64 addressId);

// The field of that class and name on the window of the call. Nil if there is none, or no such window.
template <class Control>
Ref<Control> findField(const Call& call, const QString& name)
{
    const auto window = call.window();
    return window ? window->find<Control>(name) : Ref<Control>();
}

// For the functions in which a wrong name is an error of the script.
template <class Control>
Ref<Control> requireField(const Call& call, const QString& name)
{
    auto field = findField<Control>(call, name);
    if (!field)
        throw NilObjectException(call.caller() + ": Not found : " + name);
    return field;
}

// For those that tell the user and go on. `kind` is what the log calls the control.
template <class Control>
Ref<Control> findFieldOrReport(const Call& call, const QString& kind, const QString& name)
{
    auto field = findField<Control>(call, name);
    if (!field)
        call.reportMissing(kind, name);
    return field;
}

// Runs `body` with every error turned into the failure result, for the functions that answer a failure rather than
// end the script.
template <class Result, class Body>
Result quietly(Result failure, Body body)
{
    try {
        return body();
    } catch (const std::exception&) {
        return failure;
    }
}

// Rows of nothing but empty texts are not added to lists and combo boxes.
inline bool hasText(const QStringList& values)
{
    return values.count(QString()) < values.size();
}

} // namespace script
