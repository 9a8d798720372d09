// The text of a layout snapshot, as imHistorySnapshot writes it: a JSON array of the six measures and of the row
// statements. The history compares and splits such texts as they stand, byte for byte, without a JSON library: a
// snapshot holds thousands of long statements, and only this program writes them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <array>

namespace imScreenEditor {

struct SnapshotText {
    std::array<int, 6> measures{};
    // The array of statements, brackets included, exactly as it stands in the snapshot.
    QByteArrayView rows;
};

// Throws JSONException if the text is not of that form.
SnapshotText readSnapshot(const QByteArray& snapshot);
QStringList rowStatements(QByteArrayView rows);

// Rows written to the layout memory since its connection opened, as a stamp: where it has not moved, neither have the
// rows. A rollback does not take it back, so rows read inside a transaction are never taken for later ones.
qint64 layoutChanges();
// The snapshot of these rows with the measures as they are now.
QByteArray snapshotOf(QByteArrayView rows);
// Rows read while no transaction was open, for the next snapshot at the same stamp.
void rememberRows(QByteArrayView rows, qint64 changes);

} // namespace imScreenEditor
