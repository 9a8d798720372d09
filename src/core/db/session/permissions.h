// What the logged-in user may do. The level is read from the backend once, when the session starts.
#pragma once

#include <QString>

class imPermissions {
public:
    // The order of the values is no ranking: dbadmin stands between admin and superuser.
    enum class level { none = 0, admin = 1, superuser = 2, user = 3, guest = 4, dbadmin = 5 };

    // Tells a user without any rights so and asks the program to quit. The login stops unless hasRights().
    imPermissions();

    level CurrentUserLevel() const { return m_level; }
    bool hasRights() const;

    // The stored numbers of the levels whose script menus the user sees, for an SQL IN list: "1,2,3".
    static QString imGetAllLevelsForUser();
    // Rows store admin to dbadmin as 0 to 4.
    static qint64 imGetIntegerFromlevel(level value);
    static level imGetlevelFromInteger(qint64 stored);
    static QString imGetStringFromlevel(level value);

    bool modify_layout = true;
    bool mod_event = true;
    bool mod_finance = true;
    bool mod_info = true;
    bool mod_item = true;
    bool mod_location = true;

private:
    level m_level;
};

namespace imDB {

// The one permission test. Before the session has its imPermit, the backend is asked.
bool imUserMeetsMinimumPermission(imPermissions::level minimum);

} // namespace imDB
