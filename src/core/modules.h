// The six kinds of record and the 21 kinds of link between them. What differs from one to the next is in these tables.
#pragma once

#include <QString>

#include <array>

namespace imUI {

// The values are stored in settings and given to scripts. No module has the value 3.
enum class imModul { address = 0, event = 1, info = 2, item = 4, finance = 5, location = 6 };

} // namespace imUI

using imUI::imModul;

constexpr int kModuleCount = 6;
constexpr int kLinkKindCount = 21;

struct ModuleInfo {
    imModul module;
    int index;       // 0 to 5 without a gap
    QString code;    // "adr"
    QString word;    // "address", as in the column Modul of the layout
    QString table;   // "addresses", without the connection's prefix
    QString listBox; // "ListboxAddresses"
    int listPage;    // pages of the data box
    int detailPage;
};

const std::array<ModuleInfo, kModuleCount>& modules();
const ModuleInfo& moduleInfo(imModul module);

// Null if there is none. Texts match ignoring case.
const ModuleInfo* moduleByValue(qint64 value);
const ModuleInfo* moduleByCode(const QString& code);
const ModuleInfo* moduleByWord(const QString& word);
const ModuleInfo* moduleByTable(const QString& table);
// By its list page or its detail page.
const ModuleInfo* moduleByPage(int page);

// One value for each module.
template <class T>
struct PerModule : std::array<T, kModuleCount> {
    T& operator[](imModul module) { return this->at(moduleInfo(module).index); }
    const T& operator[](imModul module) const { return this->at(moduleInfo(module).index); }
};

struct LinkKind {
    int index;     // 0 to 20, also the page of the link window
    imModul first; // never after `second` in the order of modules()
    imModul second;
    QString table;        // "link_adr_evt", without the connection's prefix
    QString firstColumn;  // "id_adr"; "id_adr_from" in a link within one module
    QString secondColumn; // "id_evt"; "id_adr_to"

    bool isWithinOneModule() const { return first == second; }
};

const std::array<LinkKind, kLinkKindCount>& linkKinds();
// The modules may come in either order.
const LinkKind& linkKind(imModul a, imModul b);
const LinkKind* linkKindByTable(const QString& table);
