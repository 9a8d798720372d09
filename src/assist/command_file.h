// The helper's end of the command file, through which the main program sends it one command at a time.
// The main program's end is core/app/helper_link.h; the two must agree on names, cipher and key.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace assist {

inline constexpr char kCommandFileName[] = "FromMainAppToAssist.txt";

// Makes the private folder "HelperComm" in the main program's data folder where it is missing. Gives its path, or
// nothing when there is none.
std::optional<QString> CreateCommFolder();

// Takes the waiting command out of the folder and gives its JSON text; empty when none waits. Gives nothing when the
// file or the installation key cannot be read, or the file was not written under that key. The file is gone afterwards
// in every case.
std::optional<QByteArray> ReadComm(const QString& folder);

} // namespace assist
