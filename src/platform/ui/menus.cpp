// Menus: templates, loaded copies, check marks and graying by command.
#include <map>

#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

static std::map<std::string, std::vector<MenuItemDef>> s_templates;
static std::map<Menu, std::vector<MenuItemDef>> s_menus;
static Menu s_next_menu = 1;

void RegisterMenuTemplate(const std::string& name, const std::vector<MenuItemDef>& bar) {
    s_templates[name] = bar;
}

Menu LoadMenu(const std::string& name) {
    auto it = s_templates.find(name);
    if (it == s_templates.end()) return 0;
    Menu m = s_next_menu++;
    s_menus[m] = it->second;
    return m;
}

void SetMenu(Window w, Menu m) {
    if (detail::WindowRec* rec = detail::Find(w)) rec->menu = m;
}

Menu GetMenu(Window w) {
    const detail::WindowRec* rec = detail::Find(w);
    return rec ? rec->menu : 0;
}

const std::vector<MenuItemDef>* MenuItems(Menu m) {
    auto it = s_menus.find(m);
    return it == s_menus.end() ? nullptr : &it->second;
}

// Depth first in menu order, so the first item carrying the command is the one found,
// even when a later item carries the same number. Popups and separators carry none.
static MenuItemDef* FindItem(std::vector<MenuItemDef>& items, uint32_t command) {
    for (MenuItemDef& item : items) {
        if (item.items.empty()) {
            if (item.command == command && !item.text.empty()) return &item;
        } else if (MenuItemDef* found = FindItem(item.items, command)) {
            return found;
        }
    }
    return nullptr;
}

static MenuItemDef* FindItem(Menu m, uint32_t command) {
    auto it = s_menus.find(m);
    if (it == s_menus.end() || command == 0) return nullptr;
    return FindItem(it->second, command);
}

int CheckMenuItem(Menu m, uint32_t command, bool checked) {
    MenuItemDef* item = FindItem(m, command);
    if (!item) return -1;
    int was = item->checked ? 1 : 0;
    item->checked = checked;
    return was;
}

int IsMenuItemChecked(Menu m, uint32_t command) {
    const MenuItemDef* item = FindItem(m, command);
    return item ? (item->checked ? 1 : 0) : -1;
}

// The previous state is 1 when the item was enabled, 0 when grayed.
int EnableMenuItem(Menu m, uint32_t command, bool enabled) {
    MenuItemDef* item = FindItem(m, command);
    if (!item) return -1;
    int was = item->grayed ? 0 : 1;
    item->grayed = !enabled;
    return was;
}

void detail::ResetMenus() { s_menus.clear(); }

}  // namespace ui
