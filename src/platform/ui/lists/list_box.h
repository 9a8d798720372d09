// A table of texts with a header, tags, check boxes, in-cell editing, expandable rows, sorting and row drags.
//
// Rows and columns count from 0, and a bad index throws OutOfBoundsException. Changing the selection from code raises
// SelectionChanged; changing a cell from code raises nothing. Any handler may empty and refill the list.
//
// It paints its own flat rows rather than sit on a table view of the toolkit: the program needs painting hooks,
// expandable rows and handlers that refill the very list that calls them.
#pragma once

#include "platform/ui/controls/control.h"
#include "platform/ui/lists/list_types.h"

#include <QColor>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct PositiveBounds;
class ListCellEditor;
class ListColumns;
class ListTexts;
class ListRows;
class ListView;
class Picture;
class RowTexts;
class TextsBlock;
struct TextsBlockRow;
class TextsInParts;
struct ListCell;
struct ListRow;

// The texts of one column of a list's rows, as they were when it was made, for a reader on another thread: it reads
// them where the list keeps them, which new texts do not move. It reads nothing once the list lets go of its texts, so
// the list drops such a reader first (DesktopListBox::SortBehind).
class ColumnTexts {
public:
    qsizetype size() const { return qsizetype(m_places.size()); }
    QString at(qsizetype row) const;

private:
    friend class ListTexts;
    int m_column = 0;
    std::vector<const char*> m_blocks;
    std::vector<const char*> m_kept;
    std::vector<quint32> m_places;
};

class DesktopListBox : public DesktopControl {
public:
    using CellTypes = ListCellType;
    using Alignments = ListAlignment;
    using CheckStates = ListCheckState;
    using SortDirections = ListSortDirection;
    enum class RowSelectionTypes { Single = 0, Multiple = 1 };
    enum class GridLines { Default = 0, None = 1, ThinDotted = 2, ThinSolid = 3, ThickSolid = 4, DoubleThinSolid = 5 };
    static constexpr int NoSelection = -1;
    static constexpr int AllRows = -1;
    static constexpr int AllColumns = -1;

    DesktopListBox();
    ~DesktopListBox() override;

    // Columns. Changing their number keeps the headers and cells that remain.
    int ColumnCount() const;
    void SetColumnCount(int count);
    // "0,20,15%,*,2*": pixels, a share of the width, shares of the rest. Missing entries are "*", and 0 hides.
    // The text reads back as it was set until the user drags a divider.
    QString ColumnWidths() const;
    void SetColumnWidths(const QString& widths);
    int ColumnWidthActual(int column) const;
    QString HeaderAt(int column) const;
    void SetHeaderAt(int column, const QString& text);
    QVariant ColumnTagAt(int column) const;
    void SetColumnTagAt(int column, const QVariant& tag);
    CellTypes ColumnTypeAt(int column) const;
    void SetColumnTypeAt(int column, CellTypes type);
    Alignments ColumnAlignmentAt(int column) const;
    void SetColumnAlignmentAt(int column, Alignments alignment);
    int ColumnAlignmentOffsetAt(int column) const;
    void SetColumnAlignmentOffsetAt(int column, int offset);

    // Rows. Those added inside RowExpanded become the children of the expanded row.
    // While rows come in pages, RowCount first takes all that are still to come (see AddRowsInPages).
    int RowCount() const;
    int LastRowIndex() const { return RowCount() - 1; }
    int LastAddedRowIndex() const { return m_lastAddedRow; }
    virtual void AddRow(const QStringList& cells);
    // The same of cells given as bytes, as those of a row read from a database.
    virtual void AddRow(const RowTexts& cells);
    // Rows whose texts were written apart (TextsBlock), each the row `row` of the block numbered `block` among
    // `blocks`, at the end, at the top level, as AddRow adds each; false, with nothing added, where the rows would go
    // elsewhere, as inside RowExpanded, or the texts cannot be taken (ListRows::append).
    virtual bool AddRows(std::span<TextsBlock* const> blocks, std::span<const TextsBlockRow> rows);
    // What a block of texts written for this list takes (TextsBlock).
    int textsReachedAtOnce() const;
    void AddRow(const QString& text = {}) { AddRow(QStringList(text)); }
    void AddRow(std::initializer_list<QString> cells) { AddRow(QStringList(cells)); }
    void AddRowAt(int row, const QString& text, int depth = 0);
    virtual void RemoveRowAt(int row);
    virtual void RemoveAllRows();
    // Takes away the rows that have come from `row` on, while the rows still come in pages: those that a reader of
    // the list's statement reads anew, after a write has changed them. The pages go on.
    void RemoveArrivedRowsFrom(int row);
    // Replaces all rows: lines are rows, tabs part the cells, and with HasHeader the first line holds the headers.
    // Set ColumnCount and HasHeader first.
    void SetInitialValue(const QString& text);
    void SetRowImageAt(int row, const Ref<Picture>& picture);

    // Rows that come in pages, as from a long query. `addPage` adds with AddRow the rows that have come, or with
    // `all` every row that is still to come, and answers whether more will follow. The first page is added at once,
    // the others between events, so that the list shows its first rows and takes input while it fills. Whatever
    // depends on every row (RowCount, and with it sorting and reading all cells) takes the rest first, so that to a
    // caller the list is as if all rows were there; the End key shows the rows that have come and follows them, and
    // goes to the last once it has come. Select All while the rows come selects those that
    // are there and each that comes after, also before the first has come, until the selection is replaced;
    // SelectionChanged follows once more when the last has come (and, for a Select All before the first row, when the
    // first rows have come as well). Until then whoever reads that selection (selectedRows, SelectedRowCount) takes the
    // rest first, behind the wait cursor, and so gets every row. Removing all rows ends the pages.
    using PageSource = std::function<bool(bool all)>;
    // A row still to come that letters typed into the list find, as the source of the pages looks it up ahead of the
    // rows before it: the first row from the row `from` on whose text begins with `typed` (typedRowText and
    // findsTypedRow), with `placed` its place among all rows, and its cells as the pages will add them; or none from
    // `from` on; or unknown, where the source cannot tell. `from` is at most arrivedRowCount().
    struct RowAhead {
        enum class Answer { unknown, found, none };
        Answer answer = Answer::unknown;
        int place = -1;
        QStringList cells = {};
    };
    using RowAheadFinder = std::function<RowAhead(const QString& typed, int from, bool placed)>;
    void AddRowsInPages(PageSource addPage);
    // A call for any thread, such as a reader's once its last rows are in: the list asks its pages for them between
    // the next events, where it would only ask at its next look. Harmless once the list has gone.
    std::function<void()> PagesComeCall() const;
    // Looks up rows among those of the pages that come now, until they end or the rows go.
    void findRowsAheadBy(RowAheadFinder find);
    // What the finder of the pages answers, or unknown where they have none or have ended.
    RowAhead rowAhead(const QString& typed, int from, bool placed = true) const;
    bool isFilling() const { return bool(m_pages); }
    // The fills of the program's lists: how many have begun so far, and whether one of a list that is not closed is
    // still under way. Work that nobody asked for, made behind the window, waits until the lists have rested.
    struct Fills {
        quint64 begun = 0;
        bool underway = false;
    };
    static Fills fills();
    // Letters typed while the rows come select the row that the finder of the pages finds ahead of the rows before it,
    // at its place, before it has come: the list shows the rows before it as still to come and that row selected, and
    // to a caller the selection is that row alone, read from the cells that the pages will give it (SelectedRowIndex,
    // RowSelectedAt, CellTextAt, RowTagAt and the selected rows' numbers); whatever else reads that row by its index
    // takes the rows up to it first. When the row comes with those cells it is selected as it was, without another
    // SelectionChanged; another selection, a new fill, emptying the list or rows that go before it end the hold.
    bool holdsRowAhead() const { return bool(m_held); }
    // The rows that the list shows: those that have come, and up to the held row.
    int shownRowCount() const;
    // The rows that are there, without waiting for pages that are still to come.
    int arrivedRowCount() const;
    // Whether rows have come, without waiting for those still to come: the first rows of a long search or sort may
    // come from the reader seconds after the command, and the menus and the toolbar ask this at every key. Whoever
    // shows what it answers follows the rows as they come.
    bool hasRows() const { return arrivedRowCount() > 0; }
    // Counts the changes of the texts, tags or order of the rows that are there, and of their going, so that whoever
    // read them can tell whether they are still as read; rows added at the end and the selection change none of them.
    quint64 rowChangeCount() const;
    // Counts those of them that move rows or take them away, after which a row is no longer where it was.
    quint64 rowMoveCount() const;
    // Counts the changes of the selection, so that whoever selected rows can tell whether the selection is still the
    // one it made, rather than the same rows selected again since.
    quint64 selectionChangeCount() const { return m_selectionChanges; }
    // Rows of a page have come between events, and more are to come: whoever waits for a row beyond the first ones
    // takes it as soon as it is there.
    Event<void()> RowsArrived;
    // The pages have ended, also when a caller took the rest.
    Event<void()> AllRowsAdded;

    // Runs `call` once, just before the texts, tags or order of the rows that are there change or they go: a reader
    // that reads them later, as a drag of a million rows does, can read them as they were first. Rows added at the end
    // and the selection change none of them. A later call takes its place, an empty one clears it.
    void callBeforeRowsChange(std::function<void()> call);

    // A tag is a value, or a shared object that rowTag<T>() gives back (nil if it was not stored as a Ref<T>).
    QVariant RowTagAt(int row) const;
    void SetRowTagAt(int row, QVariant tag);
    template <class T>
    void SetRowTagAt(int row, const Ref<T>& tag)
    {
        SetRowTagAt(row, QVariant::fromValue(tag));
    }
    template <class T>
    Ref<T> rowTag(int row) const
    {
        return RowTagAt(row).value<Ref<T>>();
    }

    // Expandable rows are filled by RowExpanded, and lose their children when they collapse.
    bool AllowExpandableRows = false;
    void AddExpandableRow(const QString& text);
    bool RowExpandableAt(int row) const;
    bool RowExpandedAt(int row) const;
    void SetRowExpandedAt(int row, bool expanded);
    int RowDepthAt(int row) const;

    // Cells. AllRows and AllColumns read as lines and tab-separated texts. Texts that AddRow gave beyond
    // ColumnCount are kept, but not shown.
    QString CellTextAt(int row, int column = 0) const;
    // The beginning of a cell's text, for what reads only that: no fewer than `longest` characters and one more where
    // the text is longer, and never all of a text of hundreds of millions of characters.
    QString CellTextBeginningAt(int row, int column, qsizetype longest) const;
    // The texts of the column that CellTextAt gives for every row, to be read on another thread while the rows are
    // sorted behind the window; only the rows' places are copied.
    ColumnTexts columnTexts(int column) const;
    // The number that the cell's text is the digits of (up to 18, without a leading zero), read without making the
    // text; nothing for any other text.
    std::optional<quint64> CellWholeNumberAt(int row, int column) const;
    void SetCellTextAt(int row, int column, const QString& text);
    QVariant CellTagAt(int row, int column) const;
    void SetCellTagAt(int row, int column, const QVariant& tag);
    // The tag of all cells of the column that have none of their own.
    void setCellTagsOfColumn(int column, const QVariant& tag);
    // Default leaves type and alignment to the column; effectiveCellType() says what results.
    CellTypes CellTypeAt(int row, int column) const;
    void SetCellTypeAt(int row, int column, CellTypes type);
    CellTypes effectiveCellType(int row, int column) const;
    Alignments CellAlignmentAt(int row, int column) const;
    void SetCellAlignmentAt(int row, int column, Alignments alignment);
    int CellAlignmentOffsetAt(int row, int column) const;
    void SetCellAlignmentOffsetAt(int row, int column, int offset);
    bool CellCheckBoxValueAt(int row, int column) const;
    void SetCellCheckBoxValueAt(int row, int column, bool checked);
    CheckStates CellCheckBoxStateAt(int row, int column) const;
    void SetCellCheckBoxStateAt(int row, int column, CheckStates state);
    // Ticks or clears the cell's check box as a click on it does, for the keys and the assistive tools: CellPressed
    // first, which may take the press, and CellAction after the tick. The cell becomes the one that the tools are on,
    // so that a screen reader, which tells only the tick of the cell it is on, tells it. False where nothing changed.
    bool pressCheckBoxAt(int row, int column);
    QString CellTooltipAt(int row, int column) const;
    void SetCellTooltipAt(int row, int column, const QString& text);
    // The colour of the cell's grid lines.
    void SetCellBorderColorAt(int row, int column, const QColor& color);
    void RefreshCell(int row, int column);

    // Selection. SelectedRowIndex is the lowest selected row; setting it selects that row alone and scrolls to it.
    RowSelectionTypes RowSelectionType = RowSelectionTypes::Single;
    bool RequiresSelection = false; // the user cannot select nothing
    int SelectedRowIndex() const;
    void SetSelectedRowIndex(int row);
    int SelectedRowCount() const;
    // Whether any row is selected, without waiting for rows still to come: the menus and the toolbar ask it at every
    // change, also while a Select All takes the rows as they come.
    bool hasSelection() const;
    // The number of selected rows, but no more than `most`: a Select All whose rows still come takes none of them once
    // the rows that have come tell, so that "one or several?" (the menus, the record browser's step, a click on a list
    // that requires a selection) does not wait for the rest.
    int selectedRowCountUpTo(int most) const;
    // The first cell of the lowest selected row, or empty.
    QString SelectedRowText() const;
    // False for a row that does not exist.
    bool RowSelectedAt(int row) const;
    // Whether the selected rows are drawn in the highlight of the window in front, rather than as a selection behind.
    // A list without a focus ring tells by its selection that it has the keys, and so draws it so only while it has
    // them; a list with a ring, while its window is in front.
    bool ShowsSelectionActive() const { return Active() && (AllowFocusRing() || HasFocus()); }
    void SetRowSelectedAt(int row, bool selected);
    std::vector<int> selectedRows() const;
    // The selected rows among those that have come, without waiting for the rest of a Select All. SelectionChanged
    // follows once more when its last row has come, so that a reader that answers each SelectionChanged, as the linked
    // views do, learns of the whole then.
    std::vector<int> arrivedSelectedRows() const;
    int arrivedSelectedRowCount() const;
    // CellWholeNumberAt(row, column) of each of those rows, in their order, with 0 for none, in one pass over the rows;
    // for a row with a tag of its own, what `ofRowWithTag` gives. `bounds`, where given, learns their lowest and
    // highest positive one.
    std::vector<qint64> arrivedSelectedWholeNumbers(int column, const std::function<qint64(int row)>& ofRowWithTag,
                                                    PositiveBounds* bounds = nullptr) const;
    // The same of every row that has come, in their order, as ListRows::wholeNumbers() writes them to `out`, which
    // holds eight bytes for each.
    void arrivedWholeNumbers(int column, const std::function<qint64(int row)>& ofRowWithTag, char* out) const;
    // CellTextAt(row, column) of each selected row (selectedRows), in their order, in one pass over the rows; for a row
    // with a tag of its own, or without a text there, what `ofOtherRow` gives. Handed over as they are read, in parts
    // on a few threads for a long selection, where a list of them between costs a million ids tens of milliseconds.
    void selectedTextsAt(int column, const std::function<QString(int row)>& ofOtherRow, TextsInParts& into) const;
    // The same of every row, once the rows still to come have come.
    void textsAt(int column, const std::function<QString(int row)>& ofOtherRow, TextsInParts& into) const;
    // Whether SelectionChanged will follow once more when the last row has come, because a Select All takes the rows
    // as they come; also inside the SelectionChanged of the Select All itself. A reader of the whole selection can
    // wait for that rather than read hundreds of thousands of rows that have come and then all of them again.
    bool selectionTakesRowsToCome() const { return (m_selectingArrivals || m_selectingAll) && m_pages; }
    // Inside that SelectionChanged, which tells of rows that came selected and changed nothing else.
    bool announcesRowsThatCame() const { return m_announcingArrivals; }
    // Replaces the selection with a single SelectionChanged.
    void selectRows(const std::vector<int>& rows);
    // The same for the rows from `first` to `last`, without a list of them.
    void selectRowRange(int first, int last);
    // Selects the last row alone, makes it the current row and scrolls to it, as End does, and then calls `selected`.
    // While the rows come that is done once the last has come, between events and without waiting for it, unless the
    // selection changes, the rows are sorted or the list is emptied before then, or `stillWanted` then says no.
    void selectLastRow(std::function<bool()> stillWanted, std::function<void()> selected);
    // A list that holds only a part of its rows may read them all again as well (ListField).
    virtual void SelectAll();
    // The row from which the arrow keys go on and the one from which a Shift-click or a Shift and an arrow key select,
    // as the user's clicks and keys left them (-1 for none); each counts only while its row is selected, and where it
    // does not the lowest selected row stands in. Setting them selects nothing: for a selection made again from code,
    // as after the rows were read again in another order.
    int currentRow() const;
    int anchorRow() const;
    void setCurrentRow(int current, int anchor);

    // Editing works on any type of cell. Ending it raises CellFocusLost, then CellAction.
    void EditCellAt(int row, int column);
    bool isEditing() const;
    void endEditing();
    void SetEditorTextColor(const QColor& color);

    // Sorting happens on request only, is stable, and takes tags and selection along.
    int SortingColumn() const { return m_sortingColumn; }
    void SetSortingColumn(int column);
    SortDirections ColumnSortDirectionAt(int column) const;
    void SetColumnSortDirectionAt(int column, SortDirections direction);
    // The header with the sort mark, -1 for none. Setting a column raises HeaderPressed, and does not sort.
    int HeadingIndex() const { return m_headingIndex; }
    void SetHeadingIndex(int column);
    // By SortingColumn in its direction.
    void Sort();
    // The same for a press on a header: a list of kSortsBehindFrom rows or more that has all its rows is sorted behind
    // the window, which goes on meanwhile. What the order needs is taken from the rows at once (rowOrderAside), their
    // keys are made and the rows ordered on another thread, and the rows take that order, with their selection and
    // the current row, as soon as it is made. Until then the list answers in the order it has. A later sort, removing
    // every row, new pages of rows or closing the list drop it; rows that changed meanwhile are sorted again. Any
    // other list, and a column whose order only this thread can make, sorts at once.
    void SortBehind();
    static constexpr int kSortsBehindFrom = 10'000;
    // Whether a SortBehind is still to put the rows in its order.
    bool isSortingBehind() const { return bool(m_sortBehind); }
    // What a click on a header does: marks it (turning the direction if it had the mark), raises HeaderPressed, sorts.
    void PressHeader(int column);

    // Looks.
    bool HasHeader() const { return m_hasHeader; }
    void SetHasHeader(bool hasHeader);
    // 0 without a header.
    int HeaderHeight() const;
    // -1 follows the font; RowHeight is what results.
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height);
    int RowHeight() const;
    bool HasBorder() const;
    void SetHasBorder(bool hasBorder);
    void SetGridLinesHorizontal(GridLines lines);
    void SetGridLinesVertical(GridLines lines);
    void SetHasHorizontalScrollbar(bool has);
    void SetHasVerticalScrollbar(bool has);
    void SetAllowAutoHideScrollbars(bool allow);
    bool AllowResizableColumns = false;
    bool AllowRowDragging = false;
    bool AllowRowReordering = false;

    // The first row shown.
    int ScrollPosition() const;
    // How many rows the list shows at once, one shown in part at the bottom counted.
    int rowsInView() const;
    void SetScrollPosition(int row);
    void scrollToRow(int row);

    // In the control's coordinates, header included; -1 where there is no row or column.
    int RowFromXY(int x, int y) const;
    int ColumnFromXY(int x, int y) const;
    QRect cellBounds(int row, int column) const;
    QRect headerBounds(int column) const;
    // The current row below the header, where it can be seen; the whole list while no row is selected.
    QRect keyboardMenuArea() const override;

    Event<void()> SelectionChanged;
    // Comes before the selection changes or a check box toggles; true prevents both. x and y count from the cell.
    Event<bool(int row, int column, int x, int y)> CellPressed;
    Event<void()> DoublePressed;
    // The user has toggled a check box, or editing has ended.
    Event<void(int row, int column)> CellAction;
    Event<void(int row, int column)> CellFocusReceived;
    Event<void(int row, int column)> CellFocusLost;
    Event<bool(int row, int column, const QString& key)> CellKeyDown;
    Event<void(int row, int column)> CellTextChanged;
    // `g` covers the cell. The background is also asked for the empty rows below the last; true leaves out the
    // highlight. False from PaintCellText has the text drawn in the colour and font left in `g`; y is its base line.
    Event<bool(Graphics& g, int row, int column)> PaintCellBackground;
    Event<bool(Graphics& g, int row, int column, int x, int y)> PaintCellText;
    // What the desktop's assistive tools are told of a cell beside its text, such as what the colour that PaintCellText
    // gives it means; empty leaves them its tooltip.
    Event<QString(int row, int column)> CellDescription;
    // True from either keeps the list from sorting.
    Event<bool(int column)> HeaderPressed;
    Event<bool(int column)> ColumnSorted;
    // Set `result` below, at or above 0 for ascending order and answer true; false compares the texts, ignoring case.
    Event<bool(int row1, int row2, int column, int& result)> RowComparison;
    // The user has dragged a divider.
    Event<void()> ColumnsResized;
    // Fill `drag` and answer true to start it.
    Event<bool(DragItem& drag, int row)> DragRow;
    // `newPosition` is where the first of the selected rows will be; false lets the list move them.
    Event<bool(int newPosition, int parentRow)> DragReorderRows;
    Event<void(int row)> RowExpanded;
    Event<void(int row)> RowCollapsed;

    virtual void onSelectionChanged() { SelectionChanged(); }
    virtual bool onCellPressed(int row, int column, int x, int y) { return CellPressed(row, column, x, y); }
    virtual void onDoublePressed() { DoublePressed(); }
    virtual void onCellAction(int row, int column) { CellAction(row, column); }
    virtual void onCellFocusReceived(int row, int column) { CellFocusReceived(row, column); }
    virtual void onCellFocusLost(int row, int column) { CellFocusLost(row, column); }
    virtual bool onCellKeyDown(int row, int column, const QString& key) { return CellKeyDown(row, column, key); }
    virtual void onCellTextChanged(int row, int column) { CellTextChanged(row, column); }
    virtual bool onPaintCellBackground(Graphics& g, int row, int column) { return PaintCellBackground(g, row, column); }
    virtual bool onPaintCellText(Graphics& g, int row, int column, int x, int y)
    {
        return PaintCellText(g, row, column, x, y);
    }
    // What the paint of a cell takes beyond its row's texts and attributes, its place, the columns and the list's own
    // look, as a text that differs where that paint may differ: rows in view given again as they were painted, as by
    // a fill that empties the list and adds the same rows, are not painted again while it stays the same (ListView).
    // Nothing where it cannot be told, as where a handler paints cells: every change then paints every row in view. A
    // class that paints its cells otherwise than here says what that paint takes, or nothing.
    virtual std::optional<QString> cellPaintKey() const
    {
        if (PaintCellBackground.isConnected() || PaintCellText.isConnected())
            return std::nullopt;
        return QString();
    }
    virtual bool onHeaderPressed(int column) { return HeaderPressed(column); }
    virtual bool onColumnSorted(int column) { return ColumnSorted(column); }
    virtual bool onRowComparison(int row1, int row2, int column, int& result)
    {
        return RowComparison(row1, row2, column, result);
    }
    virtual void onColumnsResized() { ColumnsResized(); }
    virtual bool onDragRow(DragItem& drag, int row) { return DragRow(drag, row); }
    virtual bool onDragReorderRows(int newPosition, int parentRow) { return DragReorderRows(newPosition, parentRow); }
    virtual void onRowExpanded(int row) { RowExpanded(row); }
    virtual void onRowCollapsed(int row) { RowCollapsed(row); }

    // Compares two rows for ascending order, as RowComparison does.
    using RowOrder = std::function<int(int row1, int row2)>;
    // Puts the rows in that order, whatever the sort column, and keeps the order of rows that it finds equal; a row
    // takes its children along. Raises no event.
    void SortRowsBy(const RowOrder& ascending);
    // Asked once for each sort. An override computes one key for each row and returns a function that compares the
    // keys, which is much faster than RowComparison.
    virtual RowOrder rowOrder(int column);
    // The same order, made on another thread for SortBehind: called on the list's thread, it takes from the rows what
    // the keys need (their texts, say) and returns what makes the keys of that on the other thread and then compares
    // them, as rowOrder's would; that gives up with an empty order once `stopped` answers true. Empty where only the
    // list's thread can make the order, as with a RowComparison handler: the list then sorts at once.
    using Stopped = std::function<bool()>;
    using AsideOrder = std::function<RowOrder(const Stopped& stopped)>;
    virtual AsideOrder rowOrderAside(int column);
    // After SortBehind has put the rows in the order of the column.
    virtual void rowsSortedBehind(int /*column*/) {}

    // The tag of a row that was given none. A list that keeps what its tags need among the row's texts (beyond the
    // columns) makes them here when they are asked for, so that a long list holds no object for each row.
    virtual QVariant madeRowTag(int /*row*/) const { return {}; }
    // Whether the row was given a tag, rather than having it made.
    bool hasOwnRowTag(int row) const;
    // A text that the list keeps beyond its columns for the row's tag, or nothing where the row has none there (a row
    // that a script added holds only its columns).
    std::optional<QString> keptText(int row, int place) const;
    // The same for the tag of a cell that was given none, before the tag of its column's cells.
    virtual QVariant madeCellTag(int /*row*/, int /*column*/) const { return {}; }

    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

protected:
    void setInitialText(const QString& text) override { SetInitialValue(text); }
    void beforeRefresh() override;
    void fontChanged() override;
    void sizeChanged() override { contentChanged(); }
    bool takesRawKey(const QKeyEvent& event) const override;

private:
    friend class ListCellEditor;
    friend class ListPainter;
    friend class ListView;

    ListView& view() const;
    // Answers whether more pages are to come.
    bool takePage(bool all);
    // Selects the row found ahead alone, at its place, with one SelectionChanged.
    void holdRowAhead(const RowAhead& found);
    // Ends the hold; answers whether there was one.
    bool dropHeldRow();
    // The held row has come: with the cells it was held by, it keeps the selection as it stands; otherwise the hold
    // ends.
    void takeOverHeldRow();
    bool isHeld(int row) const { return m_held && row == m_held->place; }
    // A row asked for by its index that has not come yet takes the rest first, as if all rows were there.
    int reach(int row) const;
    // A Select All whose rows are still to come takes them, for a reader of the whole selection.
    void takeRestOfSelection() const;
    ListRow& rowAt(int row) const;
    void insertRow(int row, const RowTexts& cells, int depth);
    void removeRows(int first, int count);
    void moveSelectedRows(int gap);
    // The rows in the order of `compare`, unless a handler removed rows meanwhile.
    void reorderRows(const RowOrder& compare);
    // Position i takes the row that was at order[i].
    void putRowsInOrder(const std::vector<int>& order);
    // Sort without its checks, which the caller has made.
    void sortAtOnce(int column);
    struct SortingBehind;
    void takeSortBehind();
    void contentChanged();
    void selectionChanged();
    void announceSelectionLater();
    // Tells the tools that the row is selected and has the focus.
    void tellSelectedRow(int row);
    // The user's End pressed while the rows come moves to the last row once it has come, unless the selection changes
    // or the rows are sorted first.
    void dropEndToCome();
    const ListCell& cell(int row, int column) const;
    ListRow& rowWithCell(int row, int column) const;
    Alignments effectiveAlignment(int row, int column) const;
    template <class T>
    void setInCell(int row, int column, T ListCell::*member, const T& value);

    // Paint handlers set values too, so only a real change may ask for another paint.
    template <class T>
    void assign(T& target, const T& value)
    {
        if (target == value)
            return;
        target = value;
        contentChanged();
    }

    std::unique_ptr<ListRows> m_rows;
    static inline quint64 s_fillsBegun = 0; // by every list, on the main thread
    PageSource m_pages;
    RowAheadFinder m_findAhead;
    // The row held selected ahead of the rows before it (holdsRowAhead).
    struct HeldRow {
        int place = -1;
        QStringList cells;
    };
    std::optional<HeldRow> m_held;
    // While a page is added, the number of rows that the list shows, as the page began.
    int m_rowsInSight = 0;
    // Select All came while the rows came: the rows of later pages come selected.
    bool m_selectingArrivals = false;
    bool m_arrivalsSelected = false; // and some did
    bool m_selectingAll = false;     // inside the SelectionChanged of a Select All that will take the rows to come
    int m_pageSource = 0;            // counts the sources, so that a page knows whether its own has been replaced
    // Inside the SelectionChanged that tells of the rows that came selected.
    bool m_announcingArrivals = false;
    bool m_addingPage = false;
    std::unique_ptr<ListColumns> m_columns;
    int m_lastAddedRow = -1;
    quint64 m_selectionChanges = 0;
    int m_toldSelectedRow = -1; // the row that the tools last heard selected with the focus
    int m_expandingRow = -1;
    int m_sortingColumn = -1;
    int m_headingIndex = -1;
    int m_defaultRowHeight = -1;
    int m_fontRowHeight = 0;
    GridLines m_horizontalLines = GridLines::Default;
    GridLines m_verticalLines = GridLines::Default;
    bool m_hasHeader = false;
    bool m_hasHorizontalScrollbar = false;
    bool m_hasVerticalScrollbar = true;
    bool m_autoHideScrollbars = true;
    bool m_sorting = false;
    bool m_sortIsVoid = false; // a handler has removed rows in the middle of the sort
    // Last, so that a sort still being made stops before anything else of the list goes.
    std::shared_ptr<SortingBehind> m_sortBehind;
};
