// The state that a Workbook shares with its Worksheets.
#pragma once

#include "platform/workbook/xls/book_stream.h"
#include "platform/workbook/xls/compound_file.h"

namespace xls {

struct Document {
    /// Runs one public call and turns its Failure into the error message.
    template <class Action>
    bool attempt(Action action)
    {
        try {
            action();
            return true;
        } catch (const Failure& failure) {
            errorMessage = failure.message;
            return false;
        }
    }

    BookStream book;
    CompoundEntry otherStreams; ///< The file's root folder without the workbook stream.
    bool cellsChanged = false;
    QString errorMessage;
};

} // namespace xls
