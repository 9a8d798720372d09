#include "core/util/database_files.h"

#include "platform/base/exception.h"

namespace databaseFiles {
namespace {

constexpr const char* kJournalSuffixes[] = {"-journal", "-wal"};

FolderItem beside(const FolderItem& file, const char* suffix)
{
    return FolderItem(file.NativePath() + suffix);
}

// SQLite would play a journal that an earlier file of this name left behind into the newcomer.
void removeJournalsOf(const FolderItem& file)
{
    for (const char* suffix : kJournalSuffixes)
        beside(file, suffix).Remove();
}

} // namespace

void copy(const FolderItem& source, const FolderItem& target)
{
    removeJournalsOf(target);
    try {
        // The database comes last, so that it is never there without its journal.
        for (const char* suffix : kJournalSuffixes) {
            if (const FolderItem journal = beside(source, suffix); journal.Exists())
                journal.CopyTo(beside(target, suffix));
        }
        source.CopyTo(target);
    } catch (const IOException&) {
        removeJournalsOf(target);
        throw;
    }
}

FolderItem rename(const FolderItem& file, const QString& name)
{
    FolderItem renamed = file;
    renamed.SetName(name);
    if (renamed == file)
        return renamed;
    removeJournalsOf(renamed);
    for (const char* suffix : kJournalSuffixes) {
        if (FolderItem journal = beside(file, suffix); journal.Exists())
            journal.MoveTo(beside(renamed, suffix));
    }
    return renamed;
}

void remove(const FolderItem& file)
{
    file.Remove();
    removeJournalsOf(file);
}

} // namespace databaseFiles
