// What support asks first: which program runs on which system. It holds nothing of the user's records.
#pragma once

class imSystemReport {
public:
    // Writes the report into the data folder and opens it; a failure is shown to the user.
    static void GetSyslog();
};
