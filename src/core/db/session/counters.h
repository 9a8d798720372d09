// Numbers that count up within a calendar year, such as "2025-117". No two users draw the same one.
#pragma once

#include <QString>

namespace imDB {

// Empty, after a log entry, if no number could be drawn.
QString imGetInvoiceNumber();

} // namespace imDB
