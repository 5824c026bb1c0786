// The front end with no display: a script answers dialogs and choosers, and what would
// have been shown is recorded for tests and the batch tool.
#include "platform/frontend/headless/headless.h"

#include <algorithm>
#include <deque>

#include "platform/sys/sys.h"

namespace headless {

using ui::Window;

enum class Act { SetText, Check, ChooseRow, Press, File, CancelFile, Color, CancelColor };
struct Action {
    Act act = Act::Press;
    int id = 0;
    std::string text;
    int row = 0;
    bool checked = false;
    uint32_t color = 0;
};
static bool IsDialogAction(const Action& a) { return a.act <= Act::Press; }

static std::deque<Action> s_script;
static std::vector<DialogRecord> s_dialogs;
static std::map<Window, size_t> s_open;   // dialog window -> its record
static std::vector<BeepRecord> s_beeps;
static std::vector<FileChooserRecord> s_files;
static uint32_t s_quit_after = 0;
static uint32_t s_pumps = 0;

static void Queue(Act act, int id = 0, const std::string& text = {}) {
    Action a;
    a.act = act;
    a.id = id;
    a.text = text;
    s_script.push_back(a);
}

void QueueSetText(int id, const std::string& text) { Queue(Act::SetText, id, text); }
void QueueCheck(int id, bool checked) {
    Queue(Act::Check, id);
    s_script.back().checked = checked;
}
void QueueChooseRow(int id, int row) {
    Queue(Act::ChooseRow, id);
    s_script.back().row = row;
}
void QueuePress(int id) { Queue(Act::Press, id); }
void QueueFile(const std::string& path) { Queue(Act::File, 0, path); }
void QueueCancelFile() { Queue(Act::CancelFile); }
void QueueColor(uint32_t bgr) {
    Queue(Act::Color);
    s_script.back().color = bgr;
}
void QueueCancelColor() { Queue(Act::CancelColor); }
size_t PendingActions() { return s_script.size(); }

void QuitAfterPumps(uint32_t pumps) {
    s_quit_after = pumps;
    s_pumps = 0;
}

const std::vector<DialogRecord>& Dialogs() { return s_dialogs; }

std::vector<std::string> MessageTexts() {
    std::vector<std::string> out;
    for (const DialogRecord& r : s_dialogs) {
        if (r.name != "MESSAGE" && r.name != "MESSAGE2") continue;
        auto it = r.texts.find(1080);
        out.push_back(it == r.texts.end() ? std::string() : it->second);
    }
    return out;
}

const std::vector<BeepRecord>& Beeps() { return s_beeps; }
const std::vector<FileChooserRecord>& FileChoosers() { return s_files; }

void ClearRecords() {
    s_dialogs.clear();
    s_open.clear();
    s_beeps.clear();
    s_files.clear();
}

// Does what the user would: type, tick, pick or press in the given dialog.
static void Apply(Window dialog, const Action& a) {
    Window c = ui::GetDlgItem(dialog, a.id);
    switch (a.act) {
    case Act::SetText:
        ui::TypeText(c, a.text);
        break;
    case Act::Check: {
        if (!c || ui::IsDlgButtonChecked(dialog, a.id) == a.checked) break;
        ui::ControlKind k = ui::GetControlKind(c);
        if (k == ui::ControlKind::AutoCheckBox || (k == ui::ControlKind::AutoRadioButton && a.checked)) {
            ui::ClickControl(c);
        } else if (ui::IsWindowEnabled(c)) {
            // A plain box changes only when its owner says so; the owner hears the click.
            ui::CheckDlgButton(dialog, a.id, a.checked);
            ui::SendMessage(dialog, ui::MsgCommand, ui::MakeWParam(uint32_t(a.id), ui::NotifyClicked),
                            intptr_t(c));
        }
        break;
    }
    case Act::ChooseRow:
        ui::PickRow(c, a.row);
        break;
    case Act::Press:
        if (c)
            ui::ClickControl(c);
        else
            ui::SendMessage(dialog, ui::MsgCommand, ui::MakeWParam(uint32_t(a.id), ui::NotifyClicked), 0);
        break;
    default:
        break;
    }
}

static void Pump(uint32_t wait_ms) {
    ++s_pumps;
    if (s_quit_after && s_pumps == s_quit_after) ui::PostQuitMessage(0);
    if (wait_ms > 0) sys::SleepMilliseconds(std::min<uint32_t>(wait_ms, 10));
}

static void ModalStep(Window dialog) {
    auto open = s_open.find(dialog);
    if (open == s_open.end()) {
        // First look at this dialog: keep what it showed when it opened.
        DialogRecord rec;
        rec.name = ui::DialogName(dialog);
        rec.rect = ui::GetWindowRect(dialog);
        for (Window c : ui::DialogControls(dialog)) {
            rec.texts[ui::GetControlId(c)] = ui::GetWindowText(c);
            rec.rects[ui::GetControlId(c)] = ui::GetWindowRect(c);
        }
        s_dialogs.push_back(rec);
        open = s_open.emplace(dialog, s_dialogs.size() - 1).first;
    }
    if (!s_script.empty() && IsDialogAction(s_script.front())) {
        Action a = s_script.front();
        s_script.pop_front();
        Apply(dialog, a);
        return;
    }
    // Nothing fits: cancel the way a user would, so the program's cancel path runs.
    s_dialogs[open->second].unanswered = true;
    ui::SendMessage(dialog, ui::MsgCommand, ui::MakeWParam(ui::IdCancel, ui::NotifyClicked),
                    intptr_t(ui::GetDlgItem(dialog, ui::IdCancel)));
    if (ui::IsWindow(dialog) && ui::ActiveModalDialog() == dialog) ui::EndDialog(dialog, ui::IdCancel);
}

// The answer is taken as given. The desktop chooser is the one that insists on an
// existing file when opening and asks before overwriting when saving.
static std::optional<std::string> ChooseFile(const ui::FileRequest& request) {
    FileChooserRecord rec{request, std::nullopt};
    if (!s_script.empty()) {
        const Action& a = s_script.front();
        if (a.act == Act::File || a.act == Act::CancelFile) {
            if (a.act == Act::File) rec.answer = a.text;
            s_script.pop_front();
        }
    }
    s_files.push_back(rec);
    return rec.answer;
}

static std::optional<uint32_t> ChooseColor(const ui::ColorRequest&, Window template_dialog) {
    // Fields of the chooser's template are filled in before the colour is picked.
    while (!s_script.empty() && IsDialogAction(s_script.front())) {
        Action a = s_script.front();
        s_script.pop_front();
        if (template_dialog && ui::IsWindow(template_dialog)) Apply(template_dialog, a);
    }
    if (s_script.empty()) return std::nullopt;
    Action a = s_script.front();
    if (a.act == Act::Color) {
        s_script.pop_front();
        return a.color & 0x00FFFFFF;
    }
    if (a.act == Act::CancelColor) s_script.pop_front();
    return std::nullopt;
}

static void RecordBeep(unsigned frequency, unsigned duration_ms) {
    s_beeps.push_back({frequency, duration_ms});
}

static const ui::FrontEnd kHeadless = {
    "headless", Pump, ModalStep, ChooseFile, ChooseColor, RecordBeep, nullptr,
};

void Install() {
    ui::SetFrontEnd(&kHeadless);
    s_script.clear();
    s_quit_after = 0;
    s_pumps = 0;
    ClearRecords();
}

}  // namespace headless
