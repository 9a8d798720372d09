/*
 * Splits a snapshot in two steps: readSnapshot reads the measures and finds the array of rows, and
 * rowStatements later decodes that array into statements. Text that either step can't follow ends
 * in refuse(), which throws, so no partial result is returned.
 */
#include "windows/layout_editor/snapshot_text.h"

#include "platform/base/exception.h"

namespace imScreenEditor {
namespace {

[[noreturn]] void refuse()
{
    throw JSONException("The layout snapshot is damaged.");
}

} // namespace

// The rows are a view into the snapshot, which must outlive the result.
SnapshotText readSnapshot(const QByteArray& snapshot)
{
    SnapshotText text;
    if (!snapshot.startsWith('[') || !snapshot.endsWith("]]"))
        refuse();
    qsizetype position = 1;
    for (int& measure : text.measures) {
        const qsizetype comma = snapshot.indexOf(',', position);
        if (comma < 0)
            refuse();
        bool isNumber = false;
        measure = QByteArrayView(snapshot).sliced(position, comma - position).toInt(&isNumber);
        if (!isNumber)
            refuse();
        position = comma + 1;
    }
    if (snapshot.at(position) != '[')
        refuse();
    // Drops the outer bracket: in [1,2,3,4,5,6,["a"]] of 19 bytes the position is 13, and the 5
    // bytes ["a"] remain.
    text.rows = QByteArrayView(snapshot).sliced(position, snapshot.size() - 1 - position);
    return text;
}

QStringList rowStatements(QByteArrayView rows)
{
    QStringList statements;
    if (rows.size() < 2 || rows.front() != '[' || rows.back() != ']')
        refuse();
    qsizetype position = 1;
    const qsizetype end = rows.size() - 1;
    while (position < end) {
        if (rows.at(position) != '"')
            refuse();
        QByteArray statement;
        for (++position;; ++position) {
            if (position >= end)
                refuse();
            const char c = rows.at(position);
            if (c == '"')
                break;
            if (c != '\\') {
                statement += c;
                continue;
            }
            const char escaped = position + 1 < end ? rows.at(++position) : 0;
            if (escaped == 'u' && position + 4 < end) {
                bool isHex = false;
                statement += char(rows.sliced(position + 1, 4).toInt(&isHex, 16));
                if (!isHex)
                    refuse();
                position += 4;
            } else if (escaped == '"' || escaped == '\\' || escaped == '/') {
                statement += escaped;
            } else {
                refuse();
            }
        }
        statements << QString::fromUtf8(statement);
        ++position;
        // The increment steps over the comma to the next quote.
        if (position < end && rows.at(position++) != ',')
            refuse();
    }
    return statements;
}

} // namespace imScreenEditor
