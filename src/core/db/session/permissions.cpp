/*
 * Holds what is known of each permission level in one table and derives the names, stored numbers,
 * visible levels and comparisons from it. The position in kLevels is the stored number, while
 * `rank` alone decides who may do what, so the rows must not be sorted by rank.
 */
#include "core/db/session/permissions.h"

#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"

namespace {

using level = imPermissions::level;

struct LevelInfo {
    level value;
    int rank; // a user meets every minimum of the same or a lower rank
    const char* name;
    // In stored numbers: "4,1,2,3" is dbadmin, superuser, user and guest, without admin.
    const char* visibleLevels;
};

// In the order of the stored numbers.
constexpr LevelInfo kLevels[] = {
    {level::admin, 5, "admin", "0,1,2,3,4"},   {level::superuser, 3, "superuser", "1,2,3"},
    {level::user, 2, "user", "2,3"},           {level::guest, 1, "guest", "3"},
    {level::dbadmin, 4, "dbadmin", "4,1,2,3"},
};
constexpr LevelInfo kNoRights = {level::none, 0, "", ""};

// Null for a value that is not in the enum; callers must test for it.
const LevelInfo* infoOf(level value)
{
    if (value == level::none)
        return &kNoRights;
    const auto* found = std::ranges::find(kLevels, value, &LevelInfo::value);
    return found == std::end(kLevels) ? nullptr : found;
}

level backendLevel()
{
    return imDB::imDatabase ? imDB::imDatabase->imPermissionLevel() : level::none;
}

} // namespace

imPermissions::imPermissions() : m_level(backendLevel())
{
    im::logEvent("[imPermissions.Constructor] ******** Level : " + imGetStringFromlevel(m_level));
    if (hasRights())
        return;
    im::imMessageBox(arbStrings::No_permissions_for_this() + im::nl2() + arbStrings::Must_quit_3());
    App().imQuit();
}

bool imPermissions::hasRights() const
{
    return m_level != level::none && infoOf(m_level);
}

QString imPermissions::imGetAllLevelsForUser()
{
    // Static, so it asks the backend again instead of using m_level.
    const LevelInfo* info = infoOf(backendLevel());
    return info ? info->visibleLevels : "";
}

qint64 imPermissions::imGetIntegerFromlevel(level value)
{
    const auto* found = std::ranges::find(kLevels, value, &LevelInfo::value);
    // The distance from the start is the stored number: superuser gives 1, dbadmin 4.
    return found == std::end(kLevels) ? 0 : found - kLevels;
}

level imPermissions::imGetlevelFromInteger(qint64 stored)
{
    // Numbers outside the table, such as -1 or 5, give no rights.
    return stored >= 0 && stored < std::ssize(kLevels) ? kLevels[stored].value : level::none;
}

QString imPermissions::imGetStringFromlevel(level value)
{
    const LevelInfo* info = infoOf(value);
    return info ? info->name : "";
}

bool imDB::imUserMeetsMinimumPermission(level minimum)
{
    const LevelInfo* current = infoOf(imPermit ? imPermit->CurrentUserLevel() : backendLevel());
    const LevelInfo* needed = infoOf(minimum);
    // A dbadmin, rank 4, meets superuser, rank 3, but not admin, rank 5. An unknown level on
    // either side fails.
    return current && needed && current->rank >= needed->rank;
}
