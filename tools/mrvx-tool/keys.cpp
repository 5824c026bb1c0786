// mrvx-tool keys: the editor's key table "ViewerAccel" as an HTML table for the user
// guide, each key with the menu entries of its command, so the guide's table is made
// from the table the program uses and cannot drift from it.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "resources/resources.h"
#include "tool.h"

// Modifiers come first in a fixed order: Ctrl, Shift, Alt. A virtual F5 with control and shift
// becomes "Ctrl+Shift+F5".
static std::string KeyName(const ui::AccelDef& a) {
    std::string name;
    if (a.flags & ui::AccelControl) name += "Ctrl+";
    if (a.flags & ui::AccelShift) name += "Shift+";
    if (a.flags & ui::AccelAlt) name += "Alt+";
    const int k = a.key;
    // Without the virtual-key flag the key is a character code and is printed as that character.
    if (!(a.flags & ui::AccelVirtKey)) return name + char(k);
    // F1 to F12 are numbered by their distance from KeyF1, so KeyF1 + 4 gives "F5".
    if (k >= ui::KeyF1 && k <= ui::KeyF12) return name + "F" + std::to_string(k - ui::KeyF1 + 1);
    // Virtual codes for digits and capital letters are their ASCII characters, so they print as
    // themselves.
    if ((k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z')) return name + char(k);
    switch (k) {
    case ui::KeyEscape: return name + "Esc";
    case ui::KeySpace: return name + "Space";
    case ui::KeyDelete: return name + "Delete";
    case ui::KeyInsert: return name + "Insert";
    case ui::KeyHome: return name + "Home";
    case ui::KeyEnd: return name + "End";
    case ui::KeyPageUp: return name + "Page Up";
    case ui::KeyPageDown: return name + "Page Down";
    case ui::KeyReturn: return name + "Enter";
    case ui::KeyTab: return name + "Tab";
    case ui::KeyBack: return name + "Backspace";
    case ui::KeyLeft: return name + "Left";
    case ui::KeyRight: return name + "Right";
    case ui::KeyUp: return name + "Up";
    case ui::KeyDown: return name + "Down";
    default: break;
    }
    // Any other code is shown in hex, for example "key 0xBA".
    char hex[16];
    std::snprintf(hex, sizeof hex, "key 0x%02X", k);
    return name + hex;
}

// A menu text as the user reads it: no "&" marks, nothing after the tab, no spaces
// around.
static std::string Plain(const std::string& text) {
    // "&Open...\tCtrl+O" becomes "Open...".
    std::string out;
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i)
        if (text[i] != '&') out += text[i];
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

// Only the three characters that matter in element text are replaced. "Movie > Add" becomes "Movie
// &gt; Add".
static std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// Every menu path ("Movie &gt; Add New Key") of an entry carrying the command.
static void FindEntries(const std::vector<ui::MenuItemDef>& items, const std::string& path, uint32_t command,
                        std::vector<std::string>& found) {
    // Submenus are searched recursively, with " > " added to the path. Only leaves with a matching
    // command and non-empty text are kept. The path is escaped later, in KeyTableHtml.
    for (const ui::MenuItemDef& m : items) {
        const std::string here = path.empty() ? Plain(m.text) : path + " > " + Plain(m.text);
        if (!m.items.empty()) FindEntries(m.items, here, command, found);
        else if (m.command == command && !m.text.empty()) found.push_back(here);
    }
}

// Returns an empty string when the key table or the menu cannot be loaded; ToolKeys reports that
// case.
std::string KeyTableHtml() {
    RegisterResources();
    const ui::Accel accel = ui::LoadAccelerators("ViewerAccel");
    const ui::Menu menu = ui::LoadMenu("ViewerMenu");
    const std::vector<ui::AccelDef>* entries = accel ? ui::AccelEntries(accel) : nullptr;
    const std::vector<ui::MenuItemDef>* bar = menu ? ui::MenuItems(menu) : nullptr;
    if (!entries || !bar) return "";

    // One row per command, in the order the table first names it.
    struct Row {
        uint32_t command;
        std::vector<std::string> keys;
    };
    // A linear search joins all keys of one command into a single row in first-seen order. Two
    // accelerators for one command give one row listing both keys, comma-separated.
    std::vector<Row> rows;
    for (const ui::AccelDef& a : *entries) {
        Row* row = nullptr;
        for (Row& r : rows)
            if (r.command == a.command) row = &r;
        if (!row) row = &rows.emplace_back(Row{a.command, {}});
        row->keys.push_back(KeyName(a));
    }

    std::string html = "<table class=\"keys\">\n<tr><th>Keys</th><th>Menu entry</th></tr>\n";
    for (const Row& r : rows) {
        std::string keys, entries_text;
        for (const std::string& k : r.keys) keys += (keys.empty() ? "" : ", ") + std::string("<kbd>") + Escape(k) + "</kbd>";
        std::vector<std::string> found;
        FindEntries(*bar, "", r.command, found);
        for (const std::string& f : found) entries_text += (entries_text.empty() ? "" : "; ") + Escape(f);
        // A command with no menu entry is shown by its number.
        if (entries_text.empty()) entries_text = "command " + std::to_string(r.command);
        html += "<tr><td>" + keys + "</td><td>" + entries_text + "</td></tr>\n";
    }
    html += "</table>\n";
    return html;
}

int ToolKeys(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: mrvx-tool keys\n");
        return 2;
    }
    const std::string html = KeyTableHtml();
    if (html.empty()) {
        std::fprintf(stderr, "keys: the key table or the menu is missing\n");
        return 1;
    }
    std::fwrite(html.data(), 1, html.size(), stdout);
    return 0;
}
