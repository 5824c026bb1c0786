// Accelerator tables: key-down messages (or characters) turned into commands.
#include <map>

#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

static std::map<std::string, std::vector<AccelDef>> s_templates;
static std::map<Accel, std::vector<AccelDef>> s_tables;
static Accel s_next_table = 1;

void RegisterAccelTemplate(const std::string& name, const std::vector<AccelDef>& table) {
    s_templates[name] = table;
}

Accel LoadAccelerators(const std::string& name) {
    auto it = s_templates.find(name);
    if (it == s_templates.end()) return 0;
    Accel a = s_next_table++;
    s_tables[a] = it->second;
    return a;
}

const std::vector<AccelDef>* AccelEntries(Accel a) {
    auto it = s_tables.find(a);
    return it == s_tables.end() ? nullptr : &it->second;
}

// Each modifier must be down when the entry names it and up when it does not, so that
// Ctrl+S and Ctrl+Shift+S stay distinct commands.
static bool ModifiersMatch(uint8_t flags) {
    return IsKeyDown(KeyShift) == bool(flags & AccelShift) &&
           IsKeyDown(KeyControl) == bool(flags & AccelControl) &&
           IsKeyDown(KeyAlt) == bool(flags & AccelAlt);
}

bool TranslateAccelerator(Window target, Accel table, const Message& m) {
    const std::vector<AccelDef>* entries = AccelEntries(table);
    if (!entries || (m.kind != MsgKeyDown && m.kind != MsgChar)) return false;
    for (const AccelDef& e : *entries) {
        bool hit;
        if (e.flags & AccelVirtKey)
            hit = m.kind == MsgKeyDown && m.wparam == e.key && ModifiersMatch(e.flags);
        else
            hit = m.kind == MsgChar && m.wparam == e.key;
        if (hit) {
            SendMessage(target, MsgCommand, MakeWParam(e.command, 1), 0);
            return true;
        }
    }
    return false;
}

void detail::ResetAccelerators() { s_tables.clear(); }

}  // namespace ui
