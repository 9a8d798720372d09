// The columns of a list box, and the text that gives their widths.
#pragma once

#include "platform/base/exception.h"
#include "platform/ui/lists/list_types.h"

#include <QVariant>

#include <vector>

struct ListColumn {
    QString header;
    QVariant tag;
    QVariant cellTag;
    int offset = 0;
    ListCellType type = ListCellType::Default;
    ListAlignment alignment = ListAlignment::Default;
    ListSortDirection direction = ListSortDirection::Ascending;
};

class ListColumns {
public:
    int count() const { return int(m_columns.size()); }
    void setCount(int count) { m_columns.resize(size_t(count)); }
    ListColumn& operator[](int column) { return at(m_columns, column); }

    const QString& widthsText() const { return m_widthsText; }
    void setWidthsText(const QString& text) { m_widthsText = text; }
    // Where each column begins, and after them where the last one ends. A column that shares the room is no narrower
    // than its entry in `leastShared`, where it has one (as much as its heading needs), nor than a few pixels.
    std::vector<int> edges(int availableWidth, const std::vector<int>& leastShared = {}) const;
    // Gives a column a width in pixels, and fixes those before it, so that its divider stays under the pointer.
    void resize(int column, int width, int availableWidth, const std::vector<int>& leastShared = {});

private:
    QStringList entries() const;

    std::vector<ListColumn> m_columns{1};
    QString m_widthsText;
};
