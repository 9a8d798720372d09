/*
 * Holds the fixed tables of modules and link kinds and the searches over them. The link table is
 * derived from the module table on first use, so names and order are set in one place. The
 * searches by value, code, word, table or page return pointers into these static tables, which
 * stay valid while the program runs, or null; moduleInfo throws instead.
 */
#include "core/modules.h"

#include "platform/base/exception.h"
#include "platform/base/text.h"

namespace {

template <class Table, class Predicate>
const typename Table::value_type* findIn(const Table& table, Predicate matches)
{
    const auto found = std::find_if(table.begin(), table.end(), matches);
    return found == table.end() ? nullptr : &*found;
}

const ModuleInfo* moduleBy(QString ModuleInfo::*member, const QString& value)
{
    return findIn(modules(), [&](const ModuleInfo& info) { return text::same(info.*member, value); });
}

// Address and event give "link_adr_evt" with "id_adr" and "id_evt". Address with itself gives
// "id_adr_from" and "id_adr_to", as two columns of one table cannot share a name.
LinkKind makeLinkKind(int index, const ModuleInfo& first, const ModuleInfo& second)
{
    const bool same = first.module == second.module;
    return {index,
            first.module,
            second.module,
            "link_" + first.code + "_" + second.code,
            "id_" + first.code + (same ? "_from" : ""),
            "id_" + second.code + (same ? "_to" : "")};
}

} // namespace

const std::array<ModuleInfo, kModuleCount>& modules()
{
    // Keep the rows in ascending order of the enum: linkKinds pairs by position, linkKind by
    // value. Index and value differ from item on, which has index 3 but value 4.
    static const std::array<ModuleInfo, kModuleCount> table = {{
        {imModul::address, 0, "adr", "address", "addresses", "ListboxAddresses", 0, 3},
        {imModul::event, 1, "evt", "event", "events", "ListboxEvents", 1, 4},
        {imModul::info, 2, "inf", "info", "infos", "ListboxInfos", 2, 5},
        {imModul::item, 3, "itm", "item", "items", "ListboxItems", 6, 7},
        {imModul::finance, 4, "fin", "finance", "finances", "ListboxFinances", 8, 9},
        {imModul::location, 5, "loc", "location", "locations", "ListboxLocations", 10, 11},
    }};
    return table;
}

const ModuleInfo& moduleInfo(imModul module)
{
    if (const ModuleInfo* info = moduleByValue(qint64(module)))
        return *info;
    // Reached for a value cast from outside the enum's members, such as 3.
    throw OutOfBoundsException(QString("There is no module %1").arg(int(module)));
}

const ModuleInfo* moduleByValue(qint64 value)
{
    return findIn(modules(), [&](const ModuleInfo& info) { return qint64(info.module) == value; });
}

const ModuleInfo* moduleByCode(const QString& code)
{
    return moduleBy(&ModuleInfo::code, code);
}

const ModuleInfo* moduleByWord(const QString& word)
{
    return moduleBy(&ModuleInfo::word, word);
}

const ModuleInfo* moduleByTable(const QString& table)
{
    return moduleBy(&ModuleInfo::table, table);
}

const ModuleInfo* moduleByPage(int page)
{
    return findIn(modules(), [&](const ModuleInfo& info) { return info.listPage == page || info.detailPage == page; });
}

const std::array<LinkKind, kLinkKindCount>& linkKinds()
{
    static const auto table = [] {
        std::array<LinkKind, kLinkKindCount> kinds;
        int index = 0;
        // Starting at first lists each pair once: 6+5+4+3+2+1 = 21. Address with itself is 0,
        // event with itself 6, location with itself 20.
        for (int first = 0; first < kModuleCount; ++first)
            for (int second = first; second < kModuleCount; ++second, ++index)
                kinds[index] = makeLinkKind(index, modules()[first], modules()[second]);
        return kinds;
    }();
    return table;
}

const LinkKind& linkKind(imModul a, imModul b)
{
    // Ordering by value matches the table, so finance and event find "link_evt_fin". moduleInfo
    // throws on an unknown module, which keeps the search below from yielding null.
    const imModul first = moduleInfo(std::min(a, b)).module;
    const imModul second = moduleInfo(std::max(a, b)).module;
    return *findIn(linkKinds(), [&](const LinkKind& kind) { return kind.first == first && kind.second == second; });
}

const LinkKind* linkKindByTable(const QString& table)
{
    return findIn(linkKinds(), [&](const LinkKind& kind) { return text::same(kind.table, table); });
}
