#!/usr/bin/env bash
# What the desktop's assistive tools read of the main window, the registration window, the script manager, the editor of
# the scripts' context menus, the translator, the log, the preferences and the login window, of the registration window
# in layout mode, of the window that makes or renames a folder, of layout mode's windows that arrange the list's
# columns, show a colour and a field's information, and of
# the prompts of a short message and of a long value, over their own bus, on each of their pages: no button, tool bar
# item, segment, choice, list or text field without a name nor one named by a mere sign, each field named by the label
# beside or above it, the modules and pages as page tabs, the lists as tables whose rows read as their cells or as lists
# of items whose columns tell their headings and whose empty cells read as blank, the trees' items named, the folders as
# a tree whose folders stand side by side, each read by its own name and level and told as it opens and closes, a pop-up
# menu by its value and each row that Down chooses in it, open or closed, and by its value again once the list closes,
# an amount by the text that it shows, the toolbar as a tool
# bar whose buttons that stay pressed in tell it, the radio buttons as radio buttons of their group, and the record
# browsers' buttons and the eyes beside the passwords as buttons that the tools press, their press answered at once;
# the letters that BackSpace rubs out of the code field told as themselves; a Tab round of the detail
# screens, the registration window, the script manager and the login window, and the page keys of the preferences,
# stop only where a screen reader can tell the stop; the items of the menus read by their captions, with their keys apart,
# and the menus told as menus as they open.
# A field, a password, a text area, the code field and the script help tell the character, word, sentence and line at
# every offset at once, and a password none of them; what a field tells as it is typed in and selected holds its last
# character.
# Every window has a name: a question or a script's prompt that shows no title is called by what it asks; the Help
# menu's note on updates and its release notes are walked too. At the scale that `scale` gives, by default 1.
own_bus=1 points=1280x800
source "$(dirname "$0")/desktop.sh"
start_assistive_bus

faults=()
# menus TITLE: each item of the window's menus reads by its caption, with the key that runs it apart.
menus() {
    local output
    output=$(reader menus "$1" 2>&1) || faults+=("$output")
}
# holds TITLE CHECK...: the window with that title reads without fault.
holds() {
    local output
    output=$(reader check "$@" 2>&1) || faults+=("$output")
}
# What holds in every window: it reads as a window; also the choices, segments and lists named, labels above fields
# and on the right of check boxes, the lists' rows and the trees' items read, each page tab list with its page selected.
everywhere=(window named controls labels labels-around page-tabs page-tab-lists lists trees segments)
# dialog TITLE: the small window in front, which may have no label beside a field nor page tabs, reads as the others,
# and so does each place where a round by Tab through it stops.
dialog() {
    holds "$1" window named controls field-labels labels-around page-tab-lists lists trees
    stops Tab
    reader count "$1"
}
# closed TITLE: no window of the program with that title is shown.
closed() { ! windows | grep -qx "$1"; }
not() { ! "$@"; }
# pages TITLE: every page that the window's page tabs show, pressed by the tools, reads without fault.
pages() {
    local output
    output=$(reader pages "$1" 2>&1) || faults+=("$output")
}
# opened TITLE KEY...: the keys bring that window to the front.
opened() {
    local title=$1
    shift
    xdotool key "$@"
    eventually "the window $title is in front" in_front "$title"
    eventually "the window $title has taken the focus" reader focus-in "$title"
}
# keyed KEY...: the keys pressed in turn, each once the program has dealt with the one before, until it has dealt with
# the last.
keyed() {
    local output
    output=$(reader key "$@" 2>&1) || fail "$output"
}

# pieces [ROLE]: the text that has the focus tells every piece of it at once, as a screen reader asks for them while
# the caret moves. A text that does not answer has frozen the program, which answers nothing after it.
pieces() {
    local output
    reader answered
    output=$(reader pieces "$@" 2>&1) && return
    if [[ $output == *'the program hangs'* ]]; then fail "${output#FAILED: }"; fi
    faults+=("$output")
}

# The first steps, which the first start shows before the main window: their guide is named by the window's title.
first_steps() { if [[ $(xdotool getwindowname "$1") == 'First Steps' ]]; then holds 'First Steps' window named controls; fi; }
# told_once_read PATTERN KEY...: as told below, and only once the events before it have died down, as a screen reader
# drops what comes in the flood of a window that opens.
told_once_read() {
    local output
    output=$(reader announced-settled "$@" 2>&1) || faults+=("$output")
}
launch
await 'First Steps'
first_steps "$(xdotool getactivewindow)"
# The login is told once the first steps, read for a while, are closed and the main window is in front.
sleep 3
told_once_read 'Logged in to SQLiteDatabase \[database\.kvadb\]\.' Return
await "$main_window"
xdotool key ctrl+i
xdotool type $'Ms\t\tMaximiliane\tDeutschmann-Oberbauer'
pieces text
reader whole || faults+=("the whole of the last name")
# Each place that the focus goes to, by a key or on its own, is one that a screen reader can tell.
stops() { reader stops "$@" || faults+=("the stops of $*"); }
stops ctrl+s 1
eventually "the address is stored" answers "SELECT count(*) FROM im_addresses" 1
reader answered
# What a screen reader is told after the focus that a cancel, a save or a new record thrown away leaves; the keys of
# each as they are.
told() {
    local output
    output=$(reader announced "$@" 2>&1) || faults+=("$output")
}
told 'The changes were cancelled and not saved\.' ctrl+m Escape
told 'The record was saved\.' ctrl+m ctrl+s
# A new event's date field tells the form of a date before a wrong entry does, as the time fields tell theirs.
keyed ctrl+2 ctrl+i
eventually "the new event's fields are shown" reader shows "$main_window" text Starts
reader node-described "$main_window" text Starts '(.+ )?YYYY-MM-DD' || faults+=("the form of the date field Starts")
told 'The new record was discarded and not saved\.' Escape
keyed ctrl+1
holds "$main_window" "${everywhere[@]}" tree tool-bar radio-buttons toggle-buttons
# The view buttons of the tool bar tell the view that is shown.
reader checked "$main_window" 'Show Detail View' || faults+=("the detail view's button")
reader count "$main_window"
menus "$main_window"
# The menus of the bar are told as menus as they open and as the keys go from one to the next, and leaving them tells
# where the focus is back.
output=$(reader menus-told "$main_window" alt+f 2>&1) || faults+=("$output")
# The record browser's buttons step through the records when the tools press them.
reader browse "$main_window" || faults+=("the record browser of the main window")
stops Tab
# The dividers between the boxes are no stops of the round; F8 reaches them, the arrow keys move them, and Escape goes
# back.
reader round Tab 'split pane' || faults+=("a divider stands in the main window's Tab round")
output=$(reader divider 'Divider between tags and records' Left 2>&1) || faults+=("$output")
stops ctrl+2 1
stops Tab
stops ctrl+1 1
# A switch of modules in the detail view, by a key or by the tools' press of the module's tab, tells the module that it
# comes to, from a field of the screen that goes, from the tool bar and from where the focus rests.
switched() { reader switched "$main_window" "$@" || faults+=("the switch of modules by $1 to $2"); }
xdotool key Tab
switched ctrl+2 EVENTS
# With no event to show, Tab goes on to the tool bar.
reader reach Tab 'push button' Open || faults+=("Tab from the events without a record")
switched ctrl+1 ADDRESSES
switched tab EVENTS
switched tab ADDRESSES
# Ctrl+Shift+Tab ends in the search field, which does not say which linked records it comes to: their tab is told.
told 'LINKED [A-Z ]+ page' ctrl+shift+Tab
# A page of the record turned to by a click on its tab or by Ctrl+Page Down takes the focus from the field of the page
# that goes; Tab from where the keys rest afterwards goes into the page shown, where the field last worked in is hidden.
turned() {
    reader answered
    reader focused-stop "$2" || faults+=("the focus after the page turned $1")
}
reader click "$main_window" text 'Title'
reader click "$main_window" 'page tab' 'Notes and label'
turned "by its tab" Notes
# A text area tells its lines as it wraps them, as the other texts their pieces; the edit is cancelled by Escape below.
xdotool type $'Met at the fair. Wants the list of the courses of the spring and the summer.\nCalls back.'
pieces text
keyed Escape Tab
turned "and Tab from where the keys rest" Notes
reader click "$main_window" 'page tab' 'Contact'
reader click "$main_window" text 'Title'
xdotool key ctrl+Next
turned "by Ctrl+Page Down" Notes
xdotool key Escape
reader click "$main_window" 'page tab' 'Contact'
pages "$main_window"
# The page of the record that Ctrl+Page Down turns to is told by its name after the focus.
reader click "$main_window" text 'Title'
told 'Notes and label page' ctrl+Next
xdotool key Escape
reader click "$main_window" 'page tab' 'Contact'
# The record list shows in the list view.
output=$(reader press "$main_window" 'Show List View' 2>&1) || fail "$output"
reader answered
holds "$main_window" named tables lists
# The list's columns tell their headings, and its empty cells read as blank, which a reader reading a row would leave
# out.
holds "$main_window" columns
reader checked "$main_window" 'Show List View' || faults+=("the list view's button")
# The list's context menu, by the keyboard's menu key on the list that has the focus.
stops ctrl+1 1
output=$(reader context-menu shift+F10 2>&1) || faults+=("$output")
# A switch of modules hands the focus to that module's list.
stops ctrl+2 1
stops ctrl+1 1
output=$(reader press "$main_window" 'Show Detail View' 2>&1) || fail "$output"
# A folder made inside another stands beside it in the tree, read by its own name and its level.
reader folder "$main_window" Courses
reader folder "$main_window" Spring
# The window that makes a folder tells a screen reader the folder that the new one goes under.
output=$(reader folder-parent "$main_window" Spring 2>&1) || faults+=("$output")
eventually "the folder window is closed" in_front "$main_window"
holds "$main_window" tree-levels
reader level "$main_window" Courses 1 || faults+=("the level of the folder Courses")
reader level "$main_window" Spring 2 || faults+=("the level of the folder Spring")
# Up to the folder that holds the new one, told as selected as it takes the focus, which reads as closed and open again
# as the keys close and open it.
reader selects Up || faults+=("Up in the folder tree")
reader opens || faults+=("the closing and opening of a folder")
# The window that makes a folder reads its field by the label beside it.
output=$(reader folder-window "$main_window" 2>&1) || faults+=("$output")
eventually "the folder window is closed" in_front "$main_window"
# So does the page of the same window that renames the selected folder.
output=$(reader folder-window "$main_window" rename 2>&1) || faults+=("$output")
eventually "the folder window is closed" in_front "$main_window"

# A pop-up menu reads the row chosen as its value, and Down in it tells each row that it chooses; the new course is
# thrown away.
keyed ctrl+2 ctrl+i
xdotool type Pottery
reader reach Tab 'combo box' Status
# Its first row, which is empty, reads as blank.
xdotool key Down
reader chooses Down || faults+=("Down in the pop-up menu Status")
reader chooses Down || faults+=("Down again in the pop-up menu Status")
# Its open list tells the row that it opens on and each row that Down comes to, and the box its value after Return,
# while the keys are heard first, as a screen reader hears them.
output=$(reader chooses-open 2>&1) || faults+=("$output")
# An amount reads with its decimals, as it shows them, once the focus leaves it.
reader reach Tab text Fee
xdotool type 240
output=$(reader leaves Tab '240\.00' 2>&1) || faults+=("$output")
keyed Escape ctrl+1

# Layout mode's dialogs, which the property list opens for the field selected on the designed screen.
output=$(reader press "$main_window" 'Layout Editor' 2>&1) || fail "$output"
eventually "layout mode has begun" reader shows "$main_window" table 'MODIFY PROPERTIES'
# The first click selects the group around the field, the second the field.
reader click "$main_window" text 'First name'
reader click "$main_window" text 'First name'
eventually "the field's properties are shown" reader shows "$main_window" 'table cell' 'List column index'
reader cell "$main_window" 'List column index' 1
eventually "the list's columns are in front" in_front 'Arrange List Columns'
dialog 'Arrange List Columns'
# Down in its list tells the row that it moves to as selected.
reader selects Down 5 || faults+=("Down in the list of columns")
xdotool key Escape
eventually "the list's columns are closed" in_front "$main_window"
# A round rectangle from the toolbox, whose colours the colour viewer shows.
reader click "$main_window" 'table cell' RoundRectangle
xdotool key Return
eventually "the round rectangle's properties are shown" reader shows "$main_window" 'table cell' FillColor
reader cell "$main_window" FillColor 2
eventually "the colour viewer is in front" in_front 'Color Viewer'
dialog 'Color Viewer'
xdotool key Escape
eventually "the colour viewer is closed" in_front "$main_window"
# The information of a field, from its menu with Shift held.
reader click "$main_window" text 'First name' 3 shift
xdotool key Down Return
eventually "the field's information is in front" in_front Info
dialog Info
reader press Info Cancel
eventually "the field's information is closed" in_front "$main_window"
reader press "$main_window" Cancel
eventually "layout mode has ended" not reader shows "$main_window" table 'MODIFY PROPERTIES'
# A cancel leaves the results as entering layout mode cleared them: the address is searched for again, seen in the
# list, and shown in the detail view as before.
reader click "$main_window" text 'Find address'
xdotool type Deutschmann
xdotool key Return
output=$(reader press "$main_window" 'Show List View' 2>&1) || fail "$output"
eventually "the address is listed again" reader shows "$main_window" 'table cell' 'Deutschmann-Oberbauer'
output=$(reader press "$main_window" 'Show Detail View' 2>&1) || fail "$output"

# In a window too narrow for all of the tool bar's items, the button that shows the others is named by a word too.
size=$(xdotool getactivewindow getwindowgeometry | awk '/Geometry/ { sub("x", " ", $2); print $2 }')
xdotool getactivewindow windowsize $((760 * scale)) $((600 * scale))
eventually "the tool bar's items overflow" reader shows "$main_window" 'push button' 'More Toolbar Items'
holds "$main_window" named segments
# shellcheck disable=SC2086 # the width and the height
xdotool getactivewindow windowsize $size
eventually "the tool bar's items are back" not reader shows "$main_window" 'push button' 'More Toolbar Items'

opened 'REGISTRATION : .*' ctrl+r
holds 'REGISTRATION : .*' "${everywhere[@]}" tables
# A row of the lists takes the focus on a cell that reads its text, where the list begins with an empty column.
stops Tab
pages 'REGISTRATION : .*'
reader count 'REGISTRATION : .*'
menus 'REGISTRATION : .*'
xdotool key alt+F4
eventually "the registration window is closed" in_front "$main_window"

opened '#1 - Script And Templates Manager' alt+s Return
# Tab indents in the code field, from which Ctrl+Tab goes on to the next control, which the field tells; the round then
# goes through the bar below the pages and the script's own fields above the code back into the code field.
reader node-described '#1 - Script And Templates Manager' text Script '.*Ctrl\+Tab goes on.*' ||
    faults+=("the code field does not tell how the keys leave it")
stops ctrl+Tab 1
stops Tab 19
holds '#1 - Script And Templates Manager' "${everywhere[@]}"
pages '#1 - Script And Templates Manager'
reader count '#1 - Script And Templates Manager'
menus '#1 - Script And Templates Manager'
# Its record browser steps through the scripts, which changes the window's title.
reader browse '#1 - .*' || faults+=("the record browser of the script manager")
xdotool key alt+F4
eventually "the script manager is closed" in_front "$main_window"

# The prompt of a script that asks for a short message, and the editor of a custom property's long value.
opened '#1 - Script And Templates Manager' alt+s Return
# What BackSpace rubs out of the code field is told as the letters, not as spaces.
reader erases || faults+=("the letters rubbed out of the code field")
script='Dim texts() As String = SendSms("Sender:", "Kalvora", "SMS", "Hello")'
xdotool type "$script"
# Run, pressed by the tools, would overtake the keys that the program has not had yet, and compile a part of the line.
eventually "the code field holds the script" reader holds-text "$script"
reader press '#1 - .*' Run
eventually "the prompt is in front" in_front SMS
dialog SMS
reader press SMS Cancel
eventually "the prompt is closed" in_front '#1 - .*'
reader press '#1 - .*' PROPERTIES
eventually "the custom properties are shown" reader shows '#1 - .*' 'table cell' cLetterTemplate
reader click '#1 - .*' 'table cell' cLetterTemplate
# The button beside the value that opens its editor is one that Tab reaches and Space presses.
reader reach Tab 'push button' 'Edit Text'
xdotool key space
eventually "the editor of the value is in front" in_front cLetterTemplate
dialog cLetterTemplate
reader press cLetterTemplate Cancel
eventually "the editor of the value is closed" in_front '#1 - .*'
# The script typed above is not kept.
xdotool key alt+F4
# The question, which has no title, is called by what it asks, and described by what follows from it.
question='Do you want to save changes to this script before closing\?'
eventually "the question whether to keep the script is asked" reader shows "$question" 'push button' "Don't Save"
reader described "$question" "If you don't save, your changes will be lost." || faults+=("the question's description")
dialog "$question"
reader press "$question" "Don't Save"
eventually "the script manager is closed" closed '#1 - Script And Templates Manager.*'

# A script's prompt and question that have no title are called by what they ask.
opened '#1 - Script And Templates Manager' alt+s Return
xdotool type $'Dim s As String = GetInput("Name of the new course:", "")\n'
xdotool type 'Dim d As String = GetDecision("Merge the duplicates?", "", "Keep", "Merge", "Cancel")'
pieces text
reader press '#1 - .*' Run
eventually "the script's prompt is shown" reader shows 'Name of the new course:' 'push button' Cancel
dialog 'Name of the new course:'
reader press 'Name of the new course:' Cancel
eventually "the script's question is shown" reader shows 'Merge the duplicates\?' 'push button' Merge
dialog 'Merge the duplicates\?'
reader press 'Merge the duplicates\?' Cancel
eventually "the question is closed" in_front '#1 - .*'
xdotool key alt+F4
eventually "the question whether to keep the script is asked" reader shows "$question" 'push button' "Don't Save"
reader press "$question" "Don't Save"
eventually "the script manager is closed" closed '#1 - Script And Templates Manager.*'

# The script help, on the script manager's last page: a read-only text named by the title of the page that it shows,
# which follows a link and the Back button.
opened '#1 - Script And Templates Manager' alt+s Return
reader press '#1 - .*' HELP
if output=$(reader reach Tab text 'Script help' 2>&1) && output=$(reader follow 'The language' 'The script language' 2>&1); then
    reader press '#1 - .*' Back
    eventually "the help is back on its first page" reader shows '#1 - .*' text 'Script help'
    pieces text
else
    faults+=("$output")
fi
xdotool key alt+F4
eventually "the script manager is closed" in_front "$main_window"

# The rows that a script shows: the table read by the heading that the script gives it, its rows as their cells.
opened '#1 - Script And Templates Manager' alt+s Return
xdotool type 'Dim shown As String = ShowWindowSQL("SELECT FirstName, LastName FROM im_addresses", "Addresses Shown")'
reader press '#1 - .*' Run
eventually "the rows are in front" in_front 'Addresses Shown'
dialog 'Addresses Shown'
xdotool key Escape
eventually "the rows are closed" in_front '#1 - .*'
xdotool key alt+F4
eventually "the question whether to keep the script is asked" reader shows "$question" 'push button' "Don't Save"
reader press "$question" "Don't Save"
eventually "the script manager is closed" closed '#1 - Script And Templates Manager.*'

# The editor of the scripts' context menus, from the script menu: its description and permission by their labels, its
# lists by their headings.
opened 'Context Menu Editor' alt+s Down Down Down Return
dialog 'Context Menu Editor'
reader press 'Context Menu Editor' Close
eventually "the context menu editor is closed" in_front "$main_window"

# The light beside "Script" in the context menu editor reads as what it tells: no entry to edit, then none of the new
# entry's script; the rows of its menus, which have no heading, are read by the window's title.
opened 'Context Menu Editor' alt+s Down Down Down Return
reader shows 'Context Menu Editor' label 'No entry to edit' || faults+=("the light of the context menu editor")
reader press 'Context Menu Editor' Add
eventually "the new entry is shown" reader shows 'Context Menu Editor.*' label 'No script is stored'
reader press 'Context Menu Editor.*' 'Menu Table'
eventually "the rows of the menus are in front" in_front Recordset
dialog Recordset
xdotool key Escape
eventually "the rows of the menus are closed" in_front 'Context Menu Editor.*'
xdotool key Escape
eventually "the context menu editor is closed" in_front "$main_window"

# The translator of the custom texts, from the administration menu: its fields by their labels, its list named.
opened Translator alt+a Down Down Return
holds Translator named controls labels labels-around lists
# Its two fields of each caption are told apart by the groups that hold them, the English text and the translation.
holds Translator told-apart
xdotool key ctrl+w
eventually "the translator is closed" in_front "$main_window"

# Layout mode of the registration window, from the administration menu: its toolbox and property list named, where no
# box title stands above them, and the selected field, which has the keys, read as that field.
opened 'REGISTRATION : .*Layout.*' alt+a Down Return
holds 'REGISTRATION : .*Layout.*' named lists
stops Tab 2
reader press 'REGISTRATION : .*Layout.*' Close
eventually "the registration window's layout mode is closed" in_front "$main_window"

# The log, from the view menu: its fields by the labels beside them, its list and its details named.
opened 'Log – Kalvora Pro' alt+v Return
holds 'Log – Kalvora Pro' window named controls field-labels lists
stops Tab
xdotool key alt+F4
eventually "the log is closed" in_front "$main_window"

# The tools' press of a tool bar button that opens a menu is answered at once, not once the menu has closed.
reader press "$main_window" Print || faults+=("the tools' press of Print was not answered")
reader answered
keyed Escape

opened 'Kalvora Pro Preferences' ctrl+comma
holds 'Kalvora Pro Preferences' "${everywhere[@]}"
# The tab bar takes no focus: the page that the keys turn to takes it on a control of its own; back on the first page.
stops ctrl+Next 2
stops ctrl+Prior 2
pages 'Kalvora Pro Preferences'
reader count 'Kalvora Pro Preferences'
# The eye beside the mail password shows it in clear and masks it again.
reader toggle 'Kalvora Pro Preferences' 'Show Password' || faults+=("the eye of the mail password")
reader click 'Kalvora Pro Preferences' 'password text' 'Password:'
xdotool type 'se cret.pw'
pieces 'password text'
# The helper service's choice, on the administrator's page, is a group of two radio buttons of which one is on.
reader press 'Kalvora Pro Preferences' ADMIN
reader answered
holds 'Kalvora Pro Preferences' radio-buttons
reader checked 'Kalvora Pro Preferences' Launch || faults+=("the helper service's choice")
# The page that Ctrl+Page Down turns to is told by its name, after the field on it that takes the focus: the one after
# the administrator's, round the end.
told '(LOGINS|DISPLAY) page' ctrl+Next
xdotool key Escape
eventually "the preferences are closed" in_front "$main_window"
# Opened anew, the window builds each page as it is first turned to; it tells the page that it opens on, and each page
# turned to, once what the window or the page's new controls told is read; then Return saves the preferences, which the
# main window then tells.
told_once_read 'USER page' ctrl+comma
eventually "the preferences are in front" in_front 'Kalvora Pro Preferences'
told_once_read 'ADMIN page' ctrl+Next
told_once_read '(LOGINS|DISPLAY) page' ctrl+Next
told 'The preferences were saved\.' Return
eventually "the preferences are closed" in_front "$main_window"

# The Help menu's windows of updates: the note that this copy has no update server, described by it, and the release
# notes that come with the program, whose page is named by the window's title.
opened 'Checking For Updates' alt+h Down Down Down Return
holds 'Checking For Updates' window named controls
reader described 'Checking For Updates' 'This copy of the program has no update server to ask.' ||
    faults+=("the description of the note on updates")
xdotool key Return
eventually "the note on updates is closed" in_front "$main_window"
opened 'Update History' alt+h Down Down Down Down Return
dialog 'Update History'
xdotool key Escape
eventually "the release notes are closed" in_front "$main_window"

# A course, and the address registered on it with a fee due and an amount paid, as a day's work by the keys.
registration() {
    keyed ctrl+2 ctrl+i
    xdotool type Pottery
    xdotool key ctrl+s
    eventually "the course is stored" answers "SELECT count(*) FROM im_events" 1
    keyed ctrl+1
    opened 'REGISTRATION : .*' ctrl+r
    xdotool type Pottery
    # Once a search has added rows its field gives way to the buttons, which are no stops of the Tab round: the window
    # tells the key that opens the search again after the rows, the lists tell it too, and that key does.
    told 'Plus opens the search .*' Return
    eventually "the course is found" reader shows 'REGISTRATION : .*' 'table cell' Pottery
    reader node-described 'REGISTRATION : .*' table 'FROM LINKBOX : EVENTS' 'Plus opens the search .*' ||
        faults+=("the list of the registration window does not tell how its search opens again")
    reader reach Tab 'push button' 'Add New'
    xdotool key space
    eventually "the registration is being made" reader shows 'REGISTRATION : .*' 'push button' Save
    reader reach Tab text 'Fee due'
    xdotool type 240
    reader reach Tab text 'Amount paid'
    xdotool type 50
    reader reach Tab 'push button' Save
    # The save is told after the focus that it leaves.
    told 'The registration was saved\.' space
    eventually "the registration is stored" answers "SELECT count(*) FROM im_link_adr_evt WHERE Fee = 240 AND AmountPaid = 50" 1
    reader reach Tab 'table cell' Pottery
    reader reach plus text Search || faults+=("plus in the list of the registration window does not open its search")
    keyed Escape alt+F4
    eventually "the registration window is closed" in_front "$main_window"
    # The course's registrations: Right along a row tells each cell with its column's heading, so that the fee due
    # and the amount paid are told apart.
    keyed ctrl+2
    reader click "$main_window" 'table cell' 'Deutschmann-Oberbauer'
    output=$(reader across 'Fee due' '240.00' 2>&1) || faults+=("$output")
    output=$(reader across 'Amount paid' '50.00' 2>&1) || faults+=("$output")
    keyed ctrl+1
}
registration

# A login through Open Database tells the database that it opened, after the search field that takes the focus.
opened 'Kalvora.pro - Login' ctrl+o
told_once_read 'Logged in to SQLiteDatabase \[database\.kvadb\]\.' Return
eventually "the main window is back" in_front "$main_window"
opened 'Kalvora.pro - Login' ctrl+o
stops Tab
# The list of databases is told by the tab whose view it shows.
reader press 'Kalvora.pro - Login' EXISTING
reader answered
stops Tab
reader press 'Kalvora.pro - Login' RECENT
reader answered
holds 'Kalvora.pro - Login' "${everywhere[@]}" tables
pages 'Kalvora.pro - Login'
reader toggle 'Kalvora.pro - Login' 'Show Encryption Key' || faults+=("the eye of the encryption key")
# The tree on the left shows the pages of a server's database.
if output=$(reader press 'Kalvora.pro - Login' 'SERVER DATABASE' 2>&1); then
    reader answered
    pages 'Kalvora.pro - Login'
else
    faults+=("$output")
fi
reader count 'Kalvora.pro - Login'
menus 'Kalvora.pro - Login'
xdotool key Escape
eventually "the program has ended" has_ended
wait "$running" || fail "the program ended with status $?"

# Started again, the program tells the login once its window has been read; heard by a reader of its own, beside the
# one that the script's commands use.
reader_apart announced-settled 'Logged in to SQLiteDatabase \[database\.kvadb\]\.' >"$scratch/restart" 2>&1 &
listening=$!
eventually "the reader of the restart listens" grep -qx Listening. "$scratch/restart"
launch
await "$main_window"
wait "$listening" || faults+=("after a restart: $(<"$scratch/restart")")
quit

if ((${#faults[@]})); then
    printf '%s\n' "${faults[@]}" >&2
    exit 1
fi
echo "The windows read to the assistive tools without fault at scale $scale."
