// Shows the progress window while the fields of a layout are written. It takes no input and handles no events between
// two fields, so nothing else touches the database in the middle of the change.
#pragma once

#include "platform/base/ref.h"

#include <QElapsedTimer>
#include <QString>

class WindowProgressBar;

namespace imDB {

class LayoutProgress {
public:
    LayoutProgress(const QString& message, int total);
    LayoutProgress(const LayoutProgress&) = delete;
    ~LayoutProgress();

    // Before each field.
    void advance();

private:
    Ref<WindowProgressBar> m_window;
    QElapsedTimer m_sinceRepaint;
    int m_total;
    int m_begun = 0;
};

} // namespace imDB
