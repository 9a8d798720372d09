/*
 * Turns the rows of screen_fields into a list ordered by depth, and answers for a field whether
 * its chain of containers reaches the root of its window. Construction does nearly all the work:
 * one query fills the nodes, their depths decide the final order, and the name index and the
 * verdicts are then built on row numbers in that order. A second query puts each full record at
 * the place its node was given. Later questions are answered from the stored verdicts where one
 * applies, and by walking up the chain by name where none does. The row numbers tie the vectors
 * together, so no step after the sort may move a node or a row.
 */
#include "controls/screens/layout_tree.h"

#include "controls/screens/field.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include <optional>

namespace {

// True for the root of either window, whichever window the field is on; whether it is the right
// root is a separate question, which rootName answers.
bool isRootName(const QString& name)
{
    return text::same(name, kMainRootName) || text::same(name, kLinkRootName);
}

bool isContainer(const QString& controlType)
{
    return text::same(controlType, QStringLiteral("groupbox")) || text::same(controlType, QStringLiteral("panelbox")) ||
           text::same(controlType, QStringLiteral("tabpanel"));
}

// Works on views, so that comparing two stored names builds no strings. Texts of different length
// are told apart before any letter is compared.
bool same(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// An open table of row or name numbers, -1 where free: the slot whose entry `holds` the key, or the free one where it
// would go.
template <class Holds>
size_t probe(const std::vector<int>& table, size_t hash, Holds&& holds)
{
    // The table's size must be a power of two for the mask to work: with 16 slots the mask is 15,
    // and a hash of 35 starts at slot 3.
    const size_t mask = table.size() - 1;
    // Steps to the next slot and wraps from the last to the first. It ends only at a match or a
    // free slot, so a table must keep at least one slot free; the tables here are sized to stay at
    // most half full.
    for (size_t at = hash & mask;; at = (at + 1) & mask)
        if (table[at] < 0 || holds(table[at]))
            return at;
}

// The two numbers get different multipliers, so that swapping a name and its parent name does not
// simply give the same hash.
size_t pairHash(size_t a, size_t b)
{
    size_t hash = a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    // Brings high bits down, because probe looks at the low bits alone when it picks the first
    // slot.
    return hash ^ (hash >> 29);
}

// A hash of a text as its lower case spells it, unit by unit, so that texts equal in lower case hash alike.
class FoldedHash {
public:
    // False where the text is not plain ASCII, whose lower case may need the whole text.
    bool addAscii(QStringView part)
    {
        // Stopping at a foreign unit leaves the units before it in the hash. After a false the
        // hash is of no use, and the caller has to start a new one.
        for (const QChar unit : part) {
            if (unit.unicode() >= 0x80)
                return false;
            // Lower case by arithmetic: 'A' is 65 and becomes 97, which is 'a'.
            add(unit.unicode() >= 'A' && unit.unicode() <= 'Z' ? char16_t(unit.unicode() + 32) : unit.unicode());
        }
        return true;
    }
    // Must feed units just as addAscii does. The Kelvin sign U+212A has the plain letter k as its
    // lower case, so a text that comes this way can equal one that was hashed as ASCII.
    void addFolded(QStringView folded)
    {
        for (const QChar unit : folded)
            add(unit.unicode());
    }
    void add(char16_t unit) { m_hash = (m_hash ^ unit) * 0x100000001B3ULL; }
    size_t value() const { return size_t(m_hash); }

private:
    quint64 m_hash = 0xCBF29CE484222325ULL;
};

} // namespace

// Call it while there are no names: it empties the slots but not the entries, so names added
// before would no longer be found.
void LayoutTree::Names::reserve(size_t count)
{
    m_entries.reserve(count);
    // Sixteen units a name is a guess at the capacity and no limit; the text grows beyond it.
    m_text.reserve(qsizetype(count) * 16);
    // Twice the names, rounded up to a power of two as probe requires: 64 names give 128 slots.
    m_slots.assign(std::bit_ceil(std::max<size_t>(16, count * 2)), -1);
}

// Compares the stored hash first, which rules out nearly all others without touching the text. The
// letter case counts, and the same name on two screens has two numbers.
size_t LayoutTree::Names::slotOf(int screen, QStringView name, size_t hash) const
{
    return probe(m_slots, hash, [&](int id) {
        const Entry& entry = m_entries[size_t(id)];
        return entry.hash == hash && entry.screen == screen && view(id) == name;
    });
}

int LayoutTree::Names::add(int screen, QStringView name)
{
    // Grows before the table would be more than half full. With 16 slots and 8 names, (8 + 1) * 2
    // is 18, so the next call doubles it to 32.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        m_slots.assign(std::max<size_t>(16, m_slots.size() * 2), -1);
        // The entries are known to differ from each other, so each needs just a free slot, and the
        // stored hashes spare reading the texts again. The numbers of the names stay as they were.
        for (size_t id = 0; id < m_entries.size(); ++id)
            m_slots[probe(m_slots, m_entries[id].hash, [](int) { return false; })] = int(id);
    }
    const size_t hash = qHash(name, size_t(screen));
    const size_t slot = slotOf(screen, name, hash);
    if (m_slots[slot] >= 0)
        return m_slots[slot];
    m_slots[slot] = int(m_entries.size());
    // The entry takes the length of the text as its start, so it has to be made before the name is
    // appended.
    m_entries.push_back({m_text.size(), name.size(), screen, hash});
    m_text.append(name);
    return m_slots[slot];
}

int LayoutTree::Names::find(int screen, QStringView name) const
{
    // A table without slots would give probe a mask with all bits set and an index outside the
    // vector.
    if (m_slots.empty())
        return -1;
    return m_slots[slotOf(screen, name, qHash(name, size_t(screen)))];
}

// The view points into the common text, which may move when a name is added; don't keep one across
// a call of add.
QStringView LayoutTree::Names::view(int id) const
{
    const Entry& entry = m_entries[size_t(id)];
    return QStringView(m_text).sliced(entry.from, entry.size);
}

// The texts are fetched once here, so that textOf need not ask for them per field. The order of
// the calls below matters: the depths need the nodes and names, the sort renumbers the rows, and
// the index, the verdicts and the places of the records all hold row numbers from after the sort.
LayoutTree::LayoutTree()
    : m_cycle(imStrings::imLayoutParentCycle()), m_invalid(imStrings::imLayoutInvalidParent()),
      m_missing(imStrings::imLayoutParentMissing()), m_notContainer(imStrings::imLayoutParentNotContainer()),
      m_negativePanel(imStrings::imLayoutParentNegativePanel())
{
    readNodes();
    std::vector<int> depths;
    measureDepths(depths);
    sortByDepth(depths);
    indexNames();
    findProblems();
    readRecords();
}

// The check reads only its own columns, in the order of the screens; the records follow once their places are known.
void LayoutTree::readNodes()
{
    m_names.reserve(64);
    // The columns are read by position below, so the SELECT list and those numbers must change
    // together. The order asked for here survives within each depth, because the later sort is
    // stable.
    imDB::imTempTables->ForEachRow(
        "SELECT id, WindowName, Modul, ScreenFieldName, ParentName, ControlType, PagePanelIdx FROM screen_fields "
        "ORDER BY Priority, Modul, TabOrder",
        {}, [this](const RowSet& row) {
            Node& node = m_nodes.emplace_back();
            node.id = row.ColumnAt(0).IntegerValue();
            std::pair<QString, QString> screen{row.StringAt(1), row.StringAt(2)};
            // Screens are numbered as they are first met, by the exact spelling of window and
            // module.
            const auto known = m_screenByName.constFind(screen);
            node.screen = known != m_screenByName.constEnd() ? known.value() : int(m_screens.size());
            if (known == m_screenByName.constEnd()) {
                m_screens.push_back({screen.first, screen.second});
                m_screenByName.insert(std::move(screen), node.screen);
            }
            const QString parentName = row.StringAt(4);
            // A name and a parent name share one numbering within the screen, so a parent is found
            // by comparing numbers. A parent name gets its number even if no row bears it.
            node.own = m_names.add(node.screen, row.StringAt(3));
            node.parent = m_names.add(node.screen, parentName);
            node.container = isContainer(row.StringAt(5));
            // Clamping keeps the sign. A plain cast would turn 4294967295 into -1, and the
            // container would then count as having a negative panel.
            node.panelIndex = int(std::clamp<qint64>(row.ColumnAt(6).IntegerValue(), std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
            Screen& of = m_screens[size_t(node.screen)];
            // The two root tests differ for a field that names the other window's root: it is
            // rootNamed but not onRoot, so it stands at depth 0 and is still reported as invalid.
            node.onRoot = text::same(parentName, rootName(of.windowName));
            node.rootNamed = isRootName(parentName);
            node.unfit = parentName.isEmpty() || node.rootNamed;
            using enum Screen::RootPages;
            // The first top field sets the page and a different one later makes it several, for
            // good: pages 2, 2, 5 go from none to one, stay there, then become several.
            if (node.onRoot && of.rootPages == none)
                of = {of.windowName, of.moduleName, node.panelIndex, one};
            else if (node.onRoot && of.rootPage != node.panelIndex)
                of.rootPages = several;
        });
}

// Spreads depths breadth first from the rows with a root as parent. Rows on a cycle, or below a
// name that nothing reaches, keep kOutsideTree. Whether a parent is really a container plays no
// part here; findProblems judges that.
void LayoutTree::measureDepths(std::vector<int>& depths) const
{
    // The rows below each name, those of one name side by side.
    std::vector<int> firstChild(size_t(m_names.count()) + 1, 0);
    std::vector<int> reached;
    depths.assign(m_nodes.size(), kOutsideTree);
    for (const Node& node : m_nodes)
        if (!node.rootNamed)
            ++firstChild[size_t(node.parent) + 1];
    // After the sum, the rows below name n lie from firstChild[n] up to firstChild[n + 1]. Names
    // with 2, 0 and 3 rows below them give 0, 2, 2, 5.
    std::partial_sum(firstChild.begin(), firstChild.end(), firstChild.begin());
    std::vector<int> children(size_t(firstChild.back()));
    // A separate write position for each name, as firstChild is still needed unchanged to bound
    // the ranges.
    std::vector<int> filled(firstChild.begin(), firstChild.end() - 1);
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& node = m_nodes[i];
        if (node.rootNamed) {
            depths[i] = 0;
            reached.push_back(int(i));
        } else {
            children[size_t(filled[size_t(node.parent)]++)] = int(i);
        }
    }
    // Each name hands its depth down once, from the first of its rows that is reached.
    std::vector<bool> handedDown(size_t(m_names.count()), false);
    // The list grows inside the loop, so it is walked by index; an iterator would not survive
    // push_back. It comes to an end because a row has one parent name and each name hands down
    // once.
    for (size_t next = 0; next < reached.size(); ++next) {
        const int parent = reached[next];
        const int name = m_nodes[size_t(parent)].own;
        if (handedDown[size_t(name)])
            continue;
        handedDown[size_t(name)] = true;
        for (int child = firstChild[size_t(name)]; child < firstChild[size_t(name) + 1]; ++child) {
            depths[size_t(children[size_t(child)])] = depths[size_t(parent)] + 1;
            reached.push_back(children[size_t(child)]);
        }
    }
}

// Depths are small numbers: the rows of each depth keep their order, and each row moves once.
void LayoutTree::sortByDepth(const std::vector<int>& depths)
{
    int deepest = -1;
    for (const int depth : depths)
        if (depth != kOutsideTree)
            deepest = std::max(deepest, depth);
    // Rows outside the tree share a bucket after the deepest one. Using kOutsideTree itself as a
    // bucket number would ask for a vector of that size.
    const auto bucketOf = [&](int depth) { return depth == kOutsideTree ? size_t(deepest + 1) : size_t(depth); };
    // One slot for each depth, one for the rows outside and one for the shift by one below. If no
    // row was reached, deepest is -1 and two slots remain.
    std::vector<size_t> start(size_t(deepest + 3), 0);
    for (const int depth : depths)
        ++start[bucketOf(depth) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<Node> sorted(m_nodes.size());
    m_depths.assign(m_nodes.size(), kOutsideTree);
    // Going through the rows in their old order keeps each bucket in that order. Depths 0,
    // outside, 1 send the rows to places 0, 2, 1.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const size_t at = start[bucketOf(depths[i])]++;
        sorted[at] = m_nodes[i];
        m_depths[at] = depths[i];
    }
    m_nodes = std::move(sorted);
}

// The bearer of a name says something definite only where the count is 1; with duplicates it is
// merely the last of them.
void LayoutTree::indexNames()
{
    m_bearers.assign(size_t(m_names.count()), 0);
    m_bearer.assign(size_t(m_names.count()), -1);
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        ++m_bearers[size_t(m_nodes[i].own)];
        m_bearer[size_t(m_nodes[i].own)] = int(i);
    }
}

// Any window name other than the link window's gets the main root, even an unknown one;
// parentProblem turns unknown windows away before this matters.
QString LayoutTree::rootName(const QString& windowName)
{
    return text::same(windowName, kLinkWindowName) ? kLinkRootName : kMainRootName;
}

QString LayoutTree::key(const ScreenFieldRecord& field, const QString& name)
{
    // The line breaks keep the parts apart: without them, module "A" with name "BC" would give the
    // same key as "AB" with "C".
    return field.WindowName + u'\n' + field.imModul + u'\n' + name;
}

// A field is known by its window, module and name together, and two of them that differ in letter case alone, in any of
// the three, put the screen of the later one among the mixed.
std::vector<bool> LayoutTree::findMixedScreens() const
{
    std::vector<bool> mixedScreens(m_screens.size(), false);
    const auto whole = [&](int name) {
        const Screen& screen = m_screens[size_t(m_names.screenOf(name))];
        return screen.windowName + u'\n' + screen.moduleName + u'\n' + m_names.view(name).toString();
    };
    // Hashes the same text that whole() spells, but without building it as long as it is plain
    // ASCII. The line breaks must go in at the same places, or equal names would hash differently
    // on the two routes.
    const auto foldedHash = [&](int name) {
        const Screen& screen = m_screens[size_t(m_names.screenOf(name))];
        FoldedHash hash;
        bool ascii = hash.addAscii(screen.windowName);
        for (const QStringView part : {QStringView(screen.moduleName), m_names.view(name)}) {
            if (!ascii)
                break;
            hash.add(u'\n');
            ascii = hash.addAscii(part);
        }
        if (ascii)
            return hash.value();
        // Starts afresh, as the first hash already holds the units before the one that was not
        // ASCII.
        FoldedHash folded;
        folded.addFolded(whole(name).toLower());
        return folded.value();
    };

    // For each name, the first name of the same lower case; -1 until it is met.
    std::vector<int> firstOfCase(size_t(m_names.count()), -1);
    std::vector<size_t> hashes(size_t(m_names.count()), 0);
    std::vector<int> table(std::bit_ceil(std::max<size_t>(16, m_nodes.size() * 2)), -1);
    for (const Node& node : m_nodes) {
        const int name = node.own;
        // Rows that share a name also share its number, so the folding is done once for each name.
        if (firstOfCase[size_t(name)] < 0) {
            const size_t hash = hashes[size_t(name)] = foldedHash(name);
            std::optional<QString> folded;
            const size_t slot = probe(table, hash, [&](int other) {
                // The lower case texts are built only when two hashes agree, which makes the usual
                // name cost no string at all.
                if (hashes[size_t(other)] != hash)
                    return false;
                if (!folded)
                    folded = whole(name).toLower();
                return whole(other).toLower() == *folded;
            });
            if (table[slot] < 0)
                table[slot] = name;
            firstOfCase[size_t(name)] = table[slot];
        }
        if (firstOfCase[size_t(name)] != name)
            mixedScreens[size_t(node.screen)] = true;
    }
    return mixedScreens;
}

// Each row leads to the row of its parent, or ends in a verdict: sound, or the problem of the name it names. The walk
// of a row is the walk of its parent's row, so each row is followed once: up to a row whose end is known, to a verdict,
// or back to a row on the way, which closes a cycle. The names of a walk compare ignoring case, those of the rows
// exactly; on a screen whose names differ in case alone, every row walks by itself.
void LayoutTree::findProblems()
{
    struct End {
        Problem problem;
        // The name whose row was missing or not fit. A row of that very name meets itself there first: a cycle.
        int lookedUp = -1;
    };
    constexpr quint8 kUnseen = 0, kOnTheWay = 1, kKnown = 2;
    m_problems.assign(m_nodes.size(), {});
    m_checked.assign(m_nodes.size(), false);
    m_problemSlots.assign(std::bit_ceil(std::max<size_t>(16, m_nodes.size() * 2)), -1);
    if (m_nodes.empty())
        return;
    const std::vector<bool> mixedScreens = findMixedScreens();
    // The other screens get no stored verdict: parentProblem refuses an unknown window by itself,
    // and walks up for the rows of a mixed screen.
    std::vector<bool> checkedScreens(m_screens.size());
    for (size_t screen = 0; screen < m_screens.size(); ++screen)
        checkedScreens[screen] =
            !mixedScreens[screen] && text::isOneOf(m_screens[screen].windowName, {kMainWindowName, kLinkWindowName});

    // The next row up, or the end where the walk stops.
    const auto step = [&](int row, int& next) -> std::optional<End> {
        const Node& node = m_nodes[size_t(row)];
        // Must come before the test for unfit, since a root as parent also makes a row unfit; the
        // other way round, every top field would be invalid.
        if (node.onRoot)
            return End{};
        if (node.unfit)
            return End{{Verdict::invalid, node.parent}, -1};
        const auto lookUp = [&](Verdict verdict) { return End{{verdict, node.parent}, node.parent}; };
        // A name borne by no row and one borne by several are both reported as missing, for
        // neither leads to one definite parent.
        if (m_bearers[size_t(node.parent)] != 1)
            return lookUp(Verdict::missing);
        const int parent = m_bearer[size_t(node.parent)];
        if (!m_nodes[size_t(parent)].container)
            return lookUp(Verdict::notContainer);
        if (m_nodes[size_t(parent)].panelIndex < 0)
            return lookUp(Verdict::negativePanel);
        next = parent;
        return std::nullopt;
    };

    std::vector<quint8> state(m_nodes.size(), kUnseen);
    std::vector<End> ends(m_nodes.size());
    std::vector<int> way;
    for (int start = 0; start < int(m_nodes.size()); ++start) {
        if (state[size_t(start)] != kUnseen || !checkedScreens[size_t(m_nodes[size_t(start)].screen)])
            continue;
        way.clear();
        for (int row = start;;) {
            // The walk has met a row that was settled earlier. What lies above it is the same for
            // every row on the way, so its end is theirs too.
            if (state[size_t(row)] == kKnown) {
                for (const int on : way)
                    ends[size_t(on)] = ends[size_t(row)];
                break;
            }
            if (state[size_t(row)] == kOnTheWay) {
                // Each row of the cycle meets its own name again; those that lead into it meet the name where they
                // enter.
                const auto entry = std::ranges::find(way, row);
                // With A under B, B under C and C under B, the way is A, B, C and the walk is back
                // at B. B and C each get a cycle in their own name, and A gets the end of B. The
                // rows of the cycle go first, because the next loop copies the end of the entry
                // row.
                for (auto on = entry; on != way.end(); ++on)
                    ends[size_t(*on)] = {{Verdict::cycle, m_nodes[size_t(*on)].own}, -1};
                for (auto on = way.begin(); on != entry; ++on)
                    ends[size_t(*on)] = ends[size_t(row)];
                break;
            }
            state[size_t(row)] = kOnTheWay;
            way.push_back(row);
            int next = -1;
            // The walk stops at a verdict, which holds for all rows on the way; the one exception
            // is sorted out per row after the loop.
            if (const auto end = step(row, next)) {
                for (const int on : way)
                    ends[size_t(on)] = *end;
                break;
            }
            row = next;
        }
        // Marked only after the ends are written, as a later walk copies the end of a known row
        // without looking further.
        for (const int on : way)
            state[size_t(on)] = kKnown;
    }

    for (size_t i = 0; i < m_nodes.size(); ++i) {
        m_checked[i] = state[i] == kKnown;
        if (!m_checked[i])
            continue;
        const Node& node = m_nodes[i];
        const End& end = ends[i];
        // Take two rows named P, one of them under C, while C is under P. For C the parent P is
        // missing, as two rows bear it, but the walk of that P has come back to its own name, so
        // it is a cycle.
        const bool meetsItself =
            end.lookedUp >= 0 && (end.lookedUp == node.own || same(m_names.view(end.lookedUp), m_names.view(node.own)));
        m_problems[i] = meetsItself ? Problem{Verdict::cycle, end.lookedUp} : end.problem;
        // Rows with equal name and parent name have equal answers, so the first checked one is
        // kept for them all. parentProblem uses it for a field that is not one of the rows.
        const size_t slot = probe(m_problemSlots, pairHash(size_t(node.own), size_t(node.parent)), [&](int other) {
            return m_nodes[size_t(other)].own == node.own && m_nodes[size_t(other)].parent == node.parent;
        });
        if (m_problemSlots[slot] < 0)
            m_problemSlots[slot] = int(i);
    }
}

// Each record goes straight to the place that the check gave its row.
void LayoutTree::readRecords()
{
    m_rows.resize(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i)
        m_rows[i].depth = m_depths[i];
    if (m_nodes.empty())
        return;
    // The lowest and highest id exist only if there are rows, hence the return above.
    const auto [lowest, highest] = std::ranges::minmax(m_nodes, {}, &Node::id);
    // Ids that lie close together are looked up in a plain vector, others in a hash, so that a few
    // far-off ids cannot make the vector huge. With 100 rows the vector is used while the ids span
    // less than 464.
    const bool dense = highest.id - lowest.id < qint64(m_nodes.size()) * 4 + 64;
    std::vector<int> placeOfId(dense ? size_t(highest.id - lowest.id + 1) : 0, -1);
    QHash<qint64, int> placeOfSparseId;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (dense)
            placeOfId[size_t(m_nodes[i].id - lowest.id)] = int(i);
        else
            placeOfSparseId.insert(m_nodes[i].id, int(i));
    }
    QSet<QString> shared;
    imDB::imTempTables->ForEachRow("SELECT * FROM screen_fields ORDER BY id", {}, [&](const RowSet& row) {
        const qint64 id = row.Column("id").IntegerValue();
        const int place = !dense                                ? placeOfSparseId.value(id, -1)
                          : id >= lowest.id && id <= highest.id ? placeOfId[size_t(id - lowest.id)]
                                                                : -1;
        // An id that the first query did not give has no node and no place, so its row is left
        // out.
        if (place < 0)
            return;
        ScreenFieldRecord& record = m_rows[size_t(place)].record;
        record.readRow(row);
        const Screen& screen = m_screens[size_t(m_nodes[size_t(place)].screen)];
        // Looks idle but saves memory: the texts are equal, and the assignment makes the record
        // share the screen's string data instead of holding a copy of its own. The columns below
        // are shared in the same way through the set.
        if (record.WindowName == screen.windowName)
            record.WindowName = screen.windowName;
        if (record.imModul == screen.moduleName)
            record.imModul = screen.moduleName;
        for (QString* repeated : {&record.ControlType, &record.SortType, &record.DBTableName, &record.DBFieldType})
            if (const auto known = shared.constFind(*repeated); known != shared.constEnd())
                *repeated = *known;
            else
                shared.insert(*repeated);
    });
}

int LayoutTree::screenOf(const ScreenFieldRecord& field) const
{
    return m_screenByName.value({field.WindowName, field.imModul}, -1);
}

// Tells by address, not by content, whether the field is a record inside m_rows. The record is the
// first member of Row, so its distance from the first one must be a whole multiple of the size of
// Row. A copy of a record gives -1, even an unchanged one.
int LayoutTree::rowOf(const ScreenFieldRecord& field) const
{
    if (m_rows.empty())
        return -1;
    const auto offset = qintptr(&field) - qintptr(&m_rows.front().record);
    if (offset < 0 || offset % qintptr(sizeof(Row)) != 0 || offset / qintptr(sizeof(Row)) >= qintptr(m_rows.size()))
        return -1;
    return int(offset / qintptr(sizeof(Row)));
}

int LayoutTree::problemRow(int own, int parent) const
{
    // Without slots probe would read outside the table.
    if (m_problemSlots.empty())
        return -1;
    return m_problemSlots[probe(m_problemSlots, pairHash(size_t(own), size_t(parent)), [&](int other) {
        return m_nodes[size_t(other)].own == own && m_nodes[size_t(other)].parent == parent;
    })];
}

QString LayoutTree::textOf(const Problem& problem) const
{
    const QString* text = nullptr;
    switch (problem.verdict) {
    case Verdict::sound: return {};
    case Verdict::invalid: text = &m_invalid; break;
    case Verdict::missing: text = &m_missing; break;
    case Verdict::notContainer: text = &m_notContainer; break;
    case Verdict::negativePanel: text = &m_negativePanel; break;
    case Verdict::cycle: text = &m_cycle; break;
    }
    // Replaces in a copy, as the member keeps the placeholder for the next problem. The name
    // appears in the spelling stored for it.
    return QString(*text).replace("{parent}", m_names.view(problem.name).toString());
}

QString LayoutTree::parentProblem(const ScreenFieldRecord& field) const
{
    // Comes first, because rootName would treat an unknown window as the main one.
    if (!text::isOneOf(field.WindowName, {kMainWindowName, kLinkWindowName}))
        return imStrings::imLayoutUnknownWindow().replace("{window}", field.WindowName);
    // One of the tree's own rows is answered by its number. If its screen was not checked, its
    // stored problem is merely the default, which reads as sound, so the chain is walked instead.
    if (const int row = rowOf(field); row >= 0)
        return m_checked[size_t(row)] ? textOf(m_problems[size_t(row)]) : walkUp(field);
    // A field from elsewhere can still use a stored verdict if a checked row has its name and
    // parent name. If it names a parent that no such row has, it is walked up below.
    if (const int screen = screenOf(field); screen >= 0) {
        const int own = m_names.find(screen, field.ScreenFieldName);
        const int parent = own < 0 ? -1 : m_names.find(screen, field.ParentName);
        if (const int row = parent < 0 ? -1 : problemRow(own, parent); row >= 0)
            return textOf(m_problems[size_t(row)]);
    }
    return walkUp(field);
}

// Starts from the parent that the field itself names, which need not be the stored one, and goes
// on through the stored rows. Reaching the window's root ends the loop and gives an empty text.
QString LayoutTree::walkUp(const ScreenFieldRecord& field) const
{
    const int screen = screenOf(field);
    // Holds the field's own name from the start, so that a chain leading back to the field is a
    // cycle. Since a repeated name stops the walk, it cannot run forever.
    TextSet met{field.ScreenFieldName};
    for (QString name = field.ParentName; !text::same(name, rootName(field.WindowName));) {
        const auto about = [&name](QString problem) { return problem.replace("{parent}", name); };
        if (name.isEmpty() || isRootName(name))
            return about(imStrings::imLayoutInvalidParent());
        if (!met.insert(name).second)
            return about(imStrings::imLayoutParentCycle());
        // A screen that the layout does not have knows no names, so any parent there except a root
        // is missing.
        const int id = screen < 0 ? -1 : m_names.find(screen, name);
        if (id < 0 || m_bearers[size_t(id)] != 1)
            return about(imStrings::imLayoutParentMissing());
        const Node& parent = m_nodes[size_t(m_bearer[size_t(id)])];
        if (!parent.container)
            return about(imStrings::imLayoutParentNotContainer());
        if (parent.panelIndex < 0)
            return about(imStrings::imLayoutParentNegativePanel());
        name = m_names.view(parent.parent).toString();
    }
    return {};
}

int LayoutTree::rootPage(const ScreenFieldRecord& field) const
{
    // An unknown screen gives -1, just like one with no top fields or with top fields on several
    // pages.
    const int screen = screenOf(field);
    if (screen < 0 || m_screens[size_t(screen)].rootPages != Screen::RootPages::one)
        return -1;
    return m_screens[size_t(screen)].rootPage;
}
