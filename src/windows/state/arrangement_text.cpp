// The stored form of an arrangement. The order of the fields must never change.
#include "windows/state/arrangement.h"

#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"

#include <array>
#include <limits>

namespace {

// Null stands for isListView, the one field that is no number.
std::vector<int*> fieldsOf(Arrangement& a)
{
    // The pointers lead into `a`, so they hold only while it lives, and writing through one
    // changes it. A pointer's index is its field's number in the stored text: 6 here, 9 places of
    // 4 and 6 at the end make 48.
    std::vector<int*> fields = {&a.window.left,   &a.window.top,    &a.window.width,
                                &a.window.height, &a.toolbarHeight, &a.statusBarHeight};
    for (Arrangement::Place* place : {&a.treeBox1, &a.splitHorizontLeft, &a.linkBox, &a.splitVerticalLeft, &a.dataBox,
                                      &a.splitVerticalTopRight, &a.treeBox2, &a.splitHorizontRight, &a.linkedDataBox}) {
        // This splitter alone is stored as left, top, height, width. Fields 18 to 21 reading
        // 311,1,752,2 thus mean a bar at 311,1 that is 2 wide and 752 high; in the common order
        // its thickness would come out wrong.
        if (place == &a.splitVerticalLeft)
            fields.insert(fields.end(), {&place->left, &place->top, &place->height, &place->width});
        else
            fields.insert(fields.end(), {&place->top, &place->left, &place->width, &place->height});
    }
    fields.insert(fields.end(),
                  {&a.dataPage, &a.dataTab, nullptr, &a.colorScheme, &a.linkedDataPage, &a.linkedDataTab});
    return fields;
}

// In the order of fieldsOf().
QStringList labels()
{
    QStringList labels{"WindowMain.Left  = ", "WindowMain.Top   = ",    "WindowMain.Width = ",
                       "WindowMain.Height= ", "imUI.imToolBarHeight= ", "imUI.imStatusBarHeight= "};
    for (const char* place : {"imTreeViewBox1", "SplitHorizontLeft", "imLinkBox1", "SplitVerticalLeft", "imDataBox1",
                              "SplitVerticalTopRight", "imTreeViewBox2", "SplitHorizontRight", "imLinkedDataBox1"}) {
        // Must match the exception in fieldsOf(), or a label would stand before another side's
        // number.
        const bool isLeftFirst = text::same(place, "SplitVerticalLeft");
        for (const char* side :
             isLeftFirst ? std::array{"Left", "Top", "Height", "Width"} : std::array{"Top", "Left", "Width", "Height"})
            labels << QString("WindowMain.%1.%2= ").arg(place, side);
    }
    labels << "WindowMain.imDataBox1.PagePanelTop.Value= "
           << "WindowMain.imDataBox1.imTabBar1.imTabsActiveIndex= "
           << "WindowMain.imDataBox1.imIsListView="
           << "imUI.imColorSchemeIdx = "
           << "WindowMain.imLinkedDataBox1.PagePanelBottom.Value = "
           << "WindowMain.imLinkedDataBox1.imTabBar1.imTabsActiveIndex = ";
    // Numbers the labels as the fields are numbered, from 0 and in two digits, so that index 7
    // gives "07 ".
    for (qsizetype index = 0; index < labels.size(); ++index)
        labels[index].prepend(QString("%1 ").arg(index, 2, 10, QChar('0')));
    return labels;
}

// The bounds lie beyond any screen, and keep sums from overflowing.
int boundedNumber(const QString& text)
{
    using Limits = std::numeric_limits<qint16>;
    // Clamped while still 64 bits wide, before the cast to int: 40000 becomes 32767.
    return int(std::clamp<qint64>(number::toInteger(text), Limits::min(), Limits::max()));
}

} // namespace

void Arrangement::read(const QString& text)
{
    const std::vector<int*> fields = fieldsOf(*this);
    const QStringList values = text.split(',');
    // The piece after the last comma is dropped: "5,7" splits into two and sets one field, an
    // empty text splits into one and sets none. Fields beyond the count keep their values, which
    // lets a caller read defaults first and a shorter text over them.
    const auto count = std::min<qsizetype>(values.size() - 1, std::ssize(fields));
    for (qsizetype i = 0; i < count; ++i) {
        if (fields[i])
            *fields[i] = boundedNumber(values[i]);
        else
            isListView = text::same(values[i], "True");
    }
}

QString Arrangement::labelled(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    static const QStringList kLabels = labels();
    // Cut off at the last comma as in read(), but listed as stored, without the clamping.
    const QStringList values = text.split(',');
    QString listing;
    for (qsizetype i = 0; i < std::min(values.size() - 1, kLabels.size()); ++i)
        listing += kLabels[i] + values[i] + '\n';
    return listing;
}

QString Arrangement::text() const
{
    // fieldsOf() takes a changeable arrangement, which a const method can't give it from itself.
    Arrangement copy = *this;
    QString text;
    for (const int* field : fieldsOf(copy))
        text += (field ? QString::number(*field) : QString(isListView ? "True" : "False")) + ',';
    return text;
}
