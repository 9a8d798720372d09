// The text field that lies over a cell while it is edited. The cell follows every change at once, and an editor in
// which nothing was typed never writes to it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class DesktopListBox;
class ListView;
enum class EditCommand;

class ListCellEditor : public QObject {
public:
    explicit ListCellEditor(ListView& view);

    bool isOpen() const { return !m_field.isNull(); }
    bool isAt(int row, int column) const { return isOpen() && row == m_row && column == m_column; }
    QWidget* field() const { return m_field; }

    void open(int row, int column);
    void close();
    // Follows the cell when the list scrolls or its columns change.
    void place();
    void showText(const QString& text);
    bool canEdit(EditCommand command) const;
    void edit(EditCommand command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeField(bool multiline);
    QString text() const;
    void textEdited();
    bool handleKey(DesktopListBox& box, const QKeyEvent& event);

    ListView& m_view;
    QPointer<QWidget> m_field;
    QString m_originalText;
    int m_row = -1;
    int m_column = -1;
    bool m_showingText = false;
};
