// Dialog templates and dialogs: modal ones with their nested loop, modeless ones.
#include <algorithm>
#include <map>

#include "platform/sys/sys.h"
#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

static std::map<std::string, DialogDef> s_templates;

// One entry per DialogBox still running, innermost last. The entries live in the
// DialogBox frames; the result outlives the dialog window.
struct ModalState {
    Window dialog = 0;
    bool ended = false;
    intptr_t result = 0;
};
static std::vector<ModalState*> s_modal;

// Messages handled per interaction round: a timer faster than its procedure must not
// keep the front end from ever getting its turn.
constexpr int kMaxMessagesPerRound = 100;

void RegisterDialogTemplate(const DialogDef& def) { s_templates[def.name] = def; }

std::vector<std::string> DialogTemplateNames() {
    std::vector<std::string> names;
    for (const auto& [name, def] : s_templates) names.push_back(name);
    return names;
}

const DialogDef* FindDialogTemplate(const std::string& name) {
    auto it = s_templates.find(name);
    return it == s_templates.end() ? nullptr : &it->second;
}

static int Scale(int v, int mul, int div) {
    // Rounded to the nearest pixel, symmetric around zero.
    long long p = (long long)v * mul;
    return int(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
}

Rect DialogUnitsToPixels(int x, int y, int width, int height) {
    using detail::kCellHeight, detail::kCellWidth;
    int left = Scale(x, kCellWidth, 4), top = Scale(y, kCellHeight, 8);
    return {left, top, left + Scale(width, kCellWidth, 4), top + Scale(height, kCellHeight, 8)};
}

static const char* ControlClass(ControlKind kind) {
    switch (kind) {
    case ControlKind::Static:
    case ControlKind::Picture: return "Static";
    case ControlKind::Edit: return "Edit";
    case ControlKind::ListBox: return "ListBox";
    case ControlKind::ComboBox: return "ComboBox";
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: return "ScrollBar";
    case ControlKind::Swatch: return "Swatch";
    case ControlKind::Progress: return "Progress";
    default: return "Button";
    }
}

Window detail::BuildDialog(const DialogDef& def, Window owner, DialogProc proc, intptr_t param,
                           bool modal) {
    if (owner && !IsWindow(owner)) return 0;
    WindowRec rec;
    rec.class_name = "Dialog";
    rec.text = def.caption;
    rec.visible = true;
    rec.is_dialog = true;
    rec.template_name = def.name;
    rec.dialog_proc = proc;
    rec.param = param;
    rec.modal = modal;
    Rect size = DialogUnitsToPixels(0, 0, def.width, def.height);
    if (def.child && owner) {
        // A panel: placed inside its owner and moving with it.
        rec.parent = owner;
        rec.rect = DialogUnitsToPixels(def.x, def.y, def.width, def.height);
    } else if (def.bar) {
        rec.owner = owner;
        Rect at = DialogUnitsToPixels(def.x, def.y, def.width, def.height);
        Rect base = owner ? GetWindowRect(owner) : Rect{};
        rec.rect = {base.left + at.left, base.top + at.top, base.left + at.right, base.top + at.bottom};
    } else {
        rec.owner = owner;
        int left = (ScreenWidth() - size.Width()) / 2, top = (ScreenHeight() - size.Height()) / 2;
        rec.rect = {left, top, left + size.Width(), top + size.Height()};
    }
    Window dialog = AddWindow(std::move(rec));
    if (!dialog) return 0;
    for (const ControlDef& c : def.controls) {
        WindowRec ctl;
        ctl.class_name = ControlClass(c.kind);
        ctl.parent = dialog;
        ctl.text = c.text;
        ctl.rect = DialogUnitsToPixels(c.x, c.y, c.width, c.height);
        ctl.visible = !(c.style & StyleHidden);
        ctl.enabled = !(c.style & StyleDisabled);
        ctl.is_control = true;
        ctl.id = c.id;
        ctl.kind = c.kind;
        ctl.style = c.style;
        AddWindow(std::move(ctl));
    }
    return dialog;
}

intptr_t DialogBox(const std::string& name, Window owner, DialogProc proc, intptr_t param) {
    const DialogDef* def = FindDialogTemplate(name);
    if (!def) return -1;
    Window dialog = detail::BuildDialog(*def, owner, proc, param, true);
    if (!dialog) return -1;

    ModalState state;
    state.dialog = dialog;
    s_modal.push_back(&state);
    // The owner takes no input while its modal dialog is open.
    bool owner_was_enabled = owner && IsWindowEnabled(owner);
    if (owner_was_enabled) EnableWindow(owner, false);
    Window previous_active = GetActiveWindow();

    SendMessage(dialog, MsgInitDialog, 0, param);
    if (!state.ended && IsWindow(dialog)) SetActiveWindow(dialog);

    const FrontEnd* fe = CurrentFrontEnd();
    while (!state.ended && IsWindow(dialog)) {
        // A quit signal cannot wait for someone to answer: a package with a message box
        // up, or its saver settings open, must still end and clean up when its host says so.
        if (sys::QuitSignalled()) {
            state.ended = true;
            state.result = IdCancel;
            break;
        }
        Message m;
        bool quit = false;
        for (int n = 0; n < kMaxMessagesPerRound && !state.ended && IsWindow(dialog) &&
                        PeekMessage(m, true);
             ++n) {
            if (m.kind == MsgQuit) {
                // The quit belongs to the main loop: put it back and leave.
                PostQuitMessage(int(m.wparam));
                quit = true;
                break;
            }
            DispatchMessage(m);
        }
        if (quit && !state.ended) {
            state.ended = true;
            state.result = IdCancel;
        }
        if (state.ended || !IsWindow(dialog)) break;
        fe = CurrentFrontEnd();
        if (fe && fe->modal_step) {
            fe->modal_step(dialog);
        } else {
            // Nobody can answer: cancel rather than wait forever.
            state.ended = true;
            state.result = IdCancel;
        }
    }

    // Destroyed without EndDialog counts as cancelled.
    intptr_t result = state.ended ? state.result : intptr_t(IdCancel);
    s_modal.erase(std::remove(s_modal.begin(), s_modal.end(), &state), s_modal.end());
    DestroyWindow(dialog);
    if (owner_was_enabled && IsWindow(owner)) EnableWindow(owner, true);
    if (previous_active && IsWindow(previous_active)) SetActiveWindow(previous_active);
    return result;
}

Window CreateDialog(const std::string& name, Window owner, DialogProc proc, intptr_t param) {
    const DialogDef* def = FindDialogTemplate(name);
    if (!def) return 0;
    Window dialog = detail::BuildDialog(*def, owner, proc, param, false);
    if (!dialog) return 0;
    SendMessage(dialog, MsgInitDialog, 0, param);
    return IsWindow(dialog) ? dialog : 0;
}

void EndDialog(Window dialog, intptr_t result) {
    for (ModalState* s : s_modal) {
        if (s->dialog == dialog) {
            s->ended = true;
            s->result = result;
            return;
        }
    }
    // A modeless dialog has no loop to return to: it just goes.
    if (IsDialog(dialog)) DestroyWindow(dialog);
}

bool IsDialog(Window w) {
    const detail::WindowRec* rec = detail::Find(w);
    return rec && rec->is_dialog;
}

std::string DialogName(Window dialog) {
    const detail::WindowRec* rec = detail::Find(dialog);
    return rec && rec->is_dialog ? rec->template_name : std::string();
}

bool IsToolBar(Window dialog) {
    const DialogDef* def = FindDialogTemplate(DialogName(dialog));
    return def && def->bar;
}

Window ActiveModalDialog() {
    for (auto it = s_modal.rbegin(); it != s_modal.rend(); ++it)
        if (!(*it)->ended && IsWindow((*it)->dialog)) return (*it)->dialog;
    return 0;
}

void detail::ResetDialogs() {
    // Running DialogBox frames notice their window is gone and return.
    s_modal.clear();
}

}  // namespace ui
