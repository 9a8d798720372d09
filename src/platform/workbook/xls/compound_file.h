// The container of an .xls file: a small file system of named streams. All of it is held in memory, so that macros,
// embedded objects and document properties are written back as they came.
#pragma once

#include <QByteArray>

#include <array>
#include <vector>

namespace xls {

struct CompoundEntry {
    QByteArray name;
    QByteArray content;
    bool isFolder = false;
    std::array<quint8, 16> classId{};
    std::vector<CompoundEntry> children;
};

/// The root folder of the file. Throws Failure.
CompoundEntry readCompoundFile(const QByteArray& file);
QByteArray writeCompoundFile(const CompoundEntry& root);

} // namespace xls
