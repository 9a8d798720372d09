// The widget of a list box: its geometry, scrolling, mouse and keys. All rows are equally high and only the visible
// ones are ever looked at, so nothing here depends on their number.
#pragma once

#include "platform/ui/lists/list_box.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QFont>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class DesktopListBox;
class ListCellEditor;
class Picture;
class QHelpEvent;

class ListView : public QAbstractScrollArea {
public:
    static constexpr int kPadding = 4;
    static constexpr int kIndent = 16;
    static constexpr int kCheckBoxSize = 14;

    ListView();
    ~ListView() override;

    // Null once the control is gone, and then no work is done.
    DesktopListBox* list() const;
    void withList(const std::function<void(DesktopListBox&)>& work);
    ListCellEditor& editor() const { return *m_editor; }
    // Cheap enough for every added row: the layout is worked out when somebody needs it.
    void invalidate();
    // The rows or their selection changed: between events the rows in view that now differ from what they show are
    // painted, or all of them where anything else of the view changed, and all at once where none has been painted.
    void rowsChanged();
    // What rowsChanged() waits to paint is asked for at once, as before a refresh that paints at once.
    void paintWhatDiffersNow();
    // Rows were added below those in view: the scroll bar's range is worked out again, and nothing is repainted.
    void rowsAddedOutOfSight();
    void layOut();

    // In the viewport, which holds header and rows.
    QSize contentSize();
    const std::vector<int>& columnEdges();
    int rowsPerPage();
    // As many as rowsPerPage, from the layout as the list stands, which is handed to the scroll bars only when it is
    // next laid out: the pages of a fill ask it for each page, and setting the scroll bar's range to the rows that
    // had come by then painted the bar again for every fill that ended before the list was painted.
    int rowsPerPageAsItStands();
    int rowAt(QPoint point);
    // Whether a selected row is among those in view, partly shown ones too.
    bool showsSelectedRow(DesktopListBox& box);
    int columnAt(int x);
    QRect cellRect(int row, int column);
    QRect headerRect(int column);

    // Where things lie in a cell, from its corner. A rectangle is empty if the cell has no such part.
    struct CellParts {
        QRect expander;
        QRect checkBox;
        QRect image;
        int textLeft = 0;
    };
    CellParts partsOf(int row, int column, int cellWidth) const;

    // The gap between rows to which the user is moving the selected ones.
    std::optional<int> reorderGap() const { return m_press ? m_press->gap : std::nullopt; }
    // The row from which the arrow keys and a Shift-click go on.
    void setCurrentRow(int row) { m_anchorRow = m_currentRow = row; }
    // The same apart: the current row, from which the arrow keys go on, and the anchor, from which a Shift-click or a
    // Shift and an arrow key select; either counts only while its row is selected.
    void setCurrentRow(int current, int anchor)
    {
        m_currentRow = current;
        m_anchorRow = anchor;
    }
    int currentRowAsSet() const { return m_currentRow; }
    int anchorRow() const { return m_anchorRow; }
    // The current row and the anchor follow their rows into a new order, in which position i holds the row that was
    // at order[i].
    void rowsReordered(const std::vector<int>& order);
    // That row while it is selected, else the lowest selected one; -1 for none.
    int currentRow(const DesktopListBox& box) const;
    // Asks the list for its next page between events, as long as this is on.
    void waitForPages(bool waiting);
    // Asks it once between the next events, while it waits for pages; callable on any thread while this lives or after.
    std::function<void()> pagesComeCall() const;
    // End while the rows come does not wait for them: the rows that have come are shown, the view follows them as they
    // come, and once the last has come it becomes the current row, selected alone or with Shift from the anchor, as End
    // on the whole list does. The user's next press or key in the list, a scroll of the user's elsewhere, the next
    // selection, a sort or a new fill before then drop the move.
    struct EndToCome {
        bool extend = false;
        // Asked just before the move, which it may forgo; and told once it is made.
        std::function<bool()> stillWanted;
        std::function<void()> made;
    };
    void goToEndToCome(DesktopListBox& box, EndToCome move);
    // Drops the moves that wait for rows to come: End's, and that of letters typed to find a row (selectByTyping),
    // which the same press, key, selection, sort or fill drops.
    void dropEndToCome()
    {
        m_endToCome.reset();
        m_typedToCome.reset();
        m_typing.searchDue = false;
    }
    void pageHasCome();
    // Once the last row has come: takes the move, so that the handlers of the pages' end leave it, and then makes it
    // between events.
    std::optional<EndToCome> takeEndToCome() { return std::exchange(m_endToCome, std::nullopt); }
    void goToEndLater(std::optional<EndToCome> move);
    // Letters typed while the rows come find their row among those that have come, and where none begins so, among
    // each page as it comes; those before the row they began from once the last has come, or a beep.
    struct TypedToCome {
        QString text;
        int first = 0;  // the row looked at first
        int looked = 0; // the next row to look at from `first` on
        quint64 changes = 0;
    };
    std::optional<TypedToCome> takeTypedToCome() { return std::exchange(m_typedToCome, std::nullopt); }
    // The row that the letters found ahead has come and is selected: they are sought no further.
    void heldRowCame() { m_typedToCome.reset(); }
    void findTypedLater(std::optional<TypedToCome> typed);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Press {
        QPoint point;
        int row = -1;
        int column = -1;
        bool wasSelected = false;
        std::optional<int> resizedFrom;
        std::optional<int> gap;
    };

    bool showCellTooltip(const QHelpEvent& event);
    int dividerAt(QPoint point);

    bool press(DesktopListBox& box, const QMouseEvent& event);
    // A press on the held row or on a row before it that is still to come takes the rows up to it first.
    void takeRowsPressedAhead(DesktopListBox& box, QPoint point);
    void pressHeader(DesktopListBox& box, const QMouseEvent& event);
    bool pressCell(DesktopListBox& box, int row, int column, const QMouseEvent& event);
    void selectByPress(DesktopListBox& box, int row, const QMouseEvent& event);
    void moveCurrentRow(DesktopListBox& box, int row, bool extend);
    void dragRows(DesktopListBox& box, QPoint point);
    void release(DesktopListBox& box, const Press& press, const QMouseEvent& event);
    bool handleKey(DesktopListBox& box, const QKeyEvent& event);
    bool selectByTyping(DesktopListBox& box, const QKeyEvent& event);
    // Seeks what has been typed so far, from the row that its first letter began at.
    void seekTyped(DesktopListBox& box);
    void holdTyped(DesktopListBox& box, TypedToCome typed, const DesktopListBox::RowAhead& found);
    // Looks through the rows that have come from `typed.looked` on, and with `whole` then through those before
    // `typed.first`, beeping where none begins with its text; whether it selected one.
    bool findTyped(DesktopListBox& box, TypedToCome& typed, bool whole);

    std::unique_ptr<ListCellEditor> m_editor;
    QBasicTimer m_pageTimer;
    // Asks the list for its next page, as each turn of the page timer does.
    void askForPage();
    // Lives as long as this, for the calls of other threads (pagesComeCall).
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    // The sizes of the layout and which scroll bars it takes, worked out again where it is stale.
    void measure();
    // For each column of a list with a header and a sideways scroll bar, how wide it is at least while it shares the
    // room: as wide as its heading, so that the heading reads whole and the list scrolls sideways to it.
    std::vector<int> leastSharedWidths(const DesktopListBox& box) const;
    // The headings as last measured, in the font that they were measured in: each measure shapes their texts, and a
    // list is laid out again at every fill, with its headings as they were.
    struct MeasuredHeadings {
        QFont font;
        QStringList headings;
        std::vector<int> widths;
    };
    mutable std::optional<MeasuredHeadings> m_measuredHeadings;
    std::vector<int> m_edges;
    QSize m_contentSize;
    bool m_verticalBar = false;
    bool m_horizontalBar = false;
    // The vertical bar is shown only because the list, emptied for a fill, waits for the fill's first rows.
    bool m_barKeptForFill = false;
    std::optional<Press> m_press;
    int m_anchorRow = -1;
    int m_currentRow = -1;
    // The move to the last row that waits for it to come, and the scroll position that the view followed the rows to.
    std::optional<EndToCome> m_endToCome;
    int m_followedTo = -1;
    std::optional<TypedToCome> m_typedToCome;
    bool m_stale = true;
    // The rows in view were asked to repaint since the last layout; rows added below them leave it unasked.
    bool m_repaintAsked = false;

    // What the rows in view were painted from, so that a change of the list paints only the rows in view that differ
    // from what they show, and none where they are given again as they were, as by a fill that empties the list and
    // adds the same rows: each search again of the same text painted every row in view anew.
    struct PaintedView {
        QSize size;
        qreal pixelRatio = 1;
        int firstRow = 0, rowsPerPage = 0, left = 0, rowHeight = 0, headerHeight = 0;
        std::vector<int> edges;
        QStringList headers;
        std::vector<std::tuple<int, int, int, int>> columns; // type, alignment, offset and direction of each
        int headingIndex = -1;
        QString fontName;
        double fontSize = 0;
        bool bold = false, italic = false, underline = false;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        bool usable = false, closed = false, viewFocus = false, listFocus = false, focusRing = false;
        bool expandableRows = false;
        int horizontalLines = 0, verticalLines = 0;
        std::optional<int> reorderGap;
        QString decimalPoint;
        bool selectedInView = false; // of a list with the keys, which frames its first row in view where none is
        QString cells;               // DesktopListBox::cellPaintKey
        bool operator==(const PaintedView&) const = default;
    };
    struct PaintedRow {
        bool arrived = false, shown = false, held = false, selected = false;
        qint16 depth = 0;
        bool expandable = false, expanded = false;
        QStringList texts; // of the columns shown, their beginnings as painted
        // Where the row has attributes of its own: each column's type, alignment, offset, check state and border.
        std::vector<std::tuple<int, int, int, int, QColor>> cells;
        Ref<Picture> image; // held, so that no other picture takes its place in memory
        bool operator==(const PaintedRow&) const = default;
    };
    struct Painted {
        PaintedView view;
        // From the first row in view on; a row that a paint left out is empty, and is painted at the next change.
        std::vector<std::optional<PaintedRow>> rows;
    };
    // Nothing where a change paints every row in view anew (DesktopListBox::cellPaintKey).
    std::optional<PaintedView> paintedViewOf(DesktopListBox& box);
    PaintedRow paintedRowOf(const DesktopListBox& box, int row) const;
    QRect rowRect(const PaintedView& view, int index) const;
    // After a paint of `region`: what the rows in view show now.
    void keepWhatIsPainted(DesktopListBox& box, const QRegion& region);
    // Asks to paint the rows in view whose look differs from what they show, or every row where the view differs.
    void repaintWhatDiffers(DesktopListBox& box);
    std::optional<Painted> m_painted;
    // A change waits for the events to paint what differs (rowsChanged).
    bool m_comparesRows = false;
    // What has been typed to find a row: its letters, the row that the search begins at, the row that was current
    // before the first letter, and when the last key of it was typed, by the time of the window system's event.
    struct Typing {
        QString text;
        int from = 0;
        int before = -1;
        quint64 lastKeyAt = 0;
        // The search waits for the keys that came with the last one (seekTyped).
        bool searchDue = false;
    };
    Typing m_typing;
    // The time of keys that carry none of the window system's.
    QElapsedTimer m_keysClock;
};
