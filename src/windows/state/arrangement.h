// One arrangement of the main window, and the text in which it is stored: 48 fields, each followed by a comma.
//
//     0-3    the window: left, top, width, height     42-44  the data box: page, tab, "True" for the list view
//     4, 5   heights of toolbar and status bar        45     colour scheme
//     6-41   five boxes and four splitters            46, 47 the linked-data box: page, tab
#pragma once

#include <QRect>
#include <QString>

struct Arrangement {
    // The main window as it is now.
    static Arrangement current();
    // Fits the frame to a screen and scales the splitters' positions with it. The boxes are laid out from those, and
    // the pages follow from the tabs, so that no stored text can leave the window at odds with itself.
    void apply() const;
    // As apply(), where `left` is the window as this arrangement left it when it was applied last. Where only the
    // window's place on the screen has changed since, as when the desktop framed it after it was first shown, the
    // window is moved and its boxes keep their layout.
    void applyAgain(const Arrangement& left) const;

    // Takes over the fields that the text has. One without its comma does not count, and one without a number is 0.
    void read(const QString& text);
    QString text() const;
    // The fields that a text has, one to a line, each after its label: "00 WindowMain.Left  = 15".
    static QString labelled(const QString& text);

    // Kept apart from QRect, so that each number can be a field.
    struct Place {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;

        bool operator==(const Place&) const = default;
    };

    Place window;
    int toolbarHeight = 0;
    int statusBarHeight = 0;
    Place treeBox1, splitHorizontLeft, linkBox, splitVerticalLeft;
    Place dataBox, splitVerticalTopRight, treeBox2, splitHorizontRight, linkedDataBox;
    int dataPage = 0;
    int dataTab = 0;
    bool isListView = false;
    int colorScheme = 0;
    int linkedDataPage = 0;
    int linkedDataTab = 0;

    bool operator==(const Arrangement&) const = default;
};
