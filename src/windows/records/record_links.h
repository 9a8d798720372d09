// The links as the records' controllers see them, who stand below the links room: what a drop of records hands them,
// the records that they give a new record to be linked to, which of their records have links, and the run of new links
// that the links room makes for them (installProgramWindows() says how).
#pragma once

#include "core/modules.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

// A dropped record, for the controller of the module that it was dropped on.
struct imLinkDragItemProperties {
    imModul modulFrom;
    QString vID;
};

namespace imLink {

// The records to which a new record is to be linked.
struct RecordInfo {
    imModul modul = imModul::address;
    QStringList arrRecIDs = {};
};

// Whether links to the module count: those to addresses always, the others while the program offers the module.
bool countsLinksTo(const ModuleInfo& other);
// Those of `ids` that have links, a few statements for all of them; all of them if that cannot be found out. Links to
// modules that are switched off do not count.
QSet<qint64> imRecordsWithLinks(imModul module, const QStringList& ids);

// Links made one after another in the caller's transaction, which they must not outlive: imLink::NewLinks
// (windows/links/link.h) makes them.
class LinkRun {
public:
    // How the links are told in the log. A run of a million links told a line each would be hundreds of megabytes,
    // more than the log keeps, and would push every earlier session's log out of it: a long run tells the links of
    // one record a line for many, with every id that the lines of each would name.
    enum class Told { eachLink, manyToALine };

    // A new run; the links room says at start-up how it is made. Throws NilObjectException until then.
    static std::unique_ptr<LinkRun> make(Told told);
    static void setMaker(std::function<std::unique_ptr<LinkRun>(Told told)> maker);

    virtual ~LinkRun() = default;
    // The id of the new row; empty after a failure, which is shown.
    virtual QString link(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID) = 0;
    // The id of the row that links the records already, as imLinkTableGetID() gives and logs it. A long run logs its
    // first look-up so, and later ones only where they find a row: the line of a link made tells that its pair was
    // looked up and found unlinked.
    virtual QString linkedAlready(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID) = 0;
    // Once the last is linked, before the transaction commits.
    virtual void finish() = 0;
};

} // namespace imLink
