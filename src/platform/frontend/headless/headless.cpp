// The front end with no display: a script answers dialogs and choosers, and what would
// have been shown is recorded for tests and the batch tool.
#include "platform/frontend/headless/headless.h"

#include <algorithm>
#include <deque>

#include "platform/sys/sys.h"

namespace headless {

using ui::Window;

enum class Act { SetText, Check, ChooseRow, Press, NoAnswer, File, CancelFile, Color, CancelColor };
// One step of the script. Only the fields its act needs are read: text for SetText and File,
// checked for Check, row for ChooseRow, color for Color, and dialog and id for the dialog actions.
struct Action {
    Act act = Act::Press;
    std::string dialog;   // dialog actions: the template they are meant for
    int id = 0;
    std::string text;
    int row = 0;
    bool checked = false;
    uint32_t color = 0;
};
// Relies on the order of Act: the five values up to NoAnswer are the ones meant for a dialog, and
// the file and colour acts come after them, so adding or reordering values changes which actions
// ModalStep and ChooseColor will take.
static bool IsDialogAction(const Action& a) { return a.act <= Act::NoAnswer; }

// Taken from the front, in order, by ModalStep, ChooseFile and ChooseColor; whatever is left over
// is reported by ScriptProblems.
static std::deque<Action> s_script;
// Grows until DiscardScript or Install clears it; ScriptProblems copies it and never empties it.
static std::vector<std::string> s_problems;
static std::vector<DialogRecord> s_dialogs;
static std::map<Window, size_t> s_open;   // dialog window -> its record
static std::vector<BeepRecord> s_beeps;
static std::vector<FileChooserRecord> s_files;
static std::vector<ColorChooserRecord> s_colors;
// 0 means never post a quit message; otherwise Pump posts it when s_pumps reaches this count.
static uint32_t s_quit_after = 0;
static uint32_t s_pumps = 0;

// Returns the new element so each Queue function can set its one extra field in place; push_back
// on a deque leaves that reference valid.
static Action& Queue(Act act, const std::string& dialog = {}, int id = 0) {
    Action a;
    a.act = act;
    a.dialog = dialog;
    a.id = id;
    s_script.push_back(a);
    return s_script.back();
}

void QueueSetText(const std::string& dialog, int id, const std::string& text) {
    Queue(Act::SetText, dialog, id).text = text;
}
void QueueCheck(const std::string& dialog, int id, bool checked) { Queue(Act::Check, dialog, id).checked = checked; }
void QueueChooseRow(const std::string& dialog, int id, int row) { Queue(Act::ChooseRow, dialog, id).row = row; }
void QueuePress(const std::string& dialog, int id) { Queue(Act::Press, dialog, id); }
void QueueNoAnswer(const std::string& dialog) { Queue(Act::NoAnswer, dialog); }
void QueueFile(const std::string& path) { Queue(Act::File).text = path; }
void QueueCancelFile() { Queue(Act::CancelFile); }
// Stored as given; ChooseColor keeps only the low 24 bits when it answers.
void QueueColor(uint32_t bgr) { Queue(Act::Color).color = bgr; }
void QueueCancelColor() { Queue(Act::CancelColor); }
size_t PendingActions() { return s_script.size(); }

// Leaves the records of what was shown, so a test can drop an unfinished script and still inspect
// them.
void DiscardScript() {
    s_script.clear();
    s_problems.clear();
}

// Wording for problem messages; the chooser acts ignore dialog and id.
static std::string Describe(const Action& a) {
    const std::string in = " in " + a.dialog;
    const std::string id = std::to_string(a.id);
    switch (a.act) {
    case Act::SetText: return "type \"" + a.text + "\" into " + id + in;
    case Act::Check: return std::string(a.checked ? "tick " : "untick ") + id + in;
    case Act::ChooseRow: return "choose row " + std::to_string(a.row) + " of " + id + in;
    case Act::Press: return "press " + id + in;
    case Act::NoAnswer: return "leave " + a.dialog + " unanswered";
    case Act::File: return "choose the file " + a.text;
    case Act::CancelFile: return "cancel a file chooser";
    case Act::Color: return "choose the colour " + std::to_string(a.color);
    case Act::CancelColor: return "cancel a colour chooser";
    }
    // Reached only for a value outside the listed acts.
    return "?";
}

static std::string NextInScript() { return s_script.empty() ? "nothing" : Describe(s_script.front()); }

// Each action still queued counts as one problem, after those gathered while the script ran.
std::vector<std::string> ScriptProblems() {
    std::vector<std::string> out = s_problems;
    for (const Action& a : s_script) out.push_back("never done: " + Describe(a));
    return out;
}

// Restarts the count, so QuitAfterPumps(3) posts the quit on the third Pump after this call.
void QuitAfterPumps(uint32_t pumps) {
    s_quit_after = pumps;
    s_pumps = 0;
}

const std::vector<DialogRecord>& Dialogs() { return s_dialogs; }

// One entry per MESSAGE or MESSAGE2 record, in the order they opened, holding control 1080's text
// as it was when the dialog opened, or an empty string when that control was absent.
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
const std::vector<ColorChooserRecord>& ColorChoosers() { return s_colors; }

// Clearing s_open as well means a dialog that is still open gets a fresh record at its next step,
// instead of an index into the emptied s_dialogs.
void ClearRecords() {
    s_dialogs.clear();
    s_open.clear();
    s_beeps.clear();
    s_files.clear();
    s_colors.clear();
}

static bool IsBox(ui::ControlKind k) {
    return k == ui::ControlKind::CheckBox || k == ui::ControlKind::AutoCheckBox || k == ui::ControlKind::RadioButton ||
           k == ui::ControlKind::AutoRadioButton;
}
static bool IsRadio(ui::ControlKind k) { return k == ui::ControlKind::RadioButton || k == ui::ControlKind::AutoRadioButton; }

// The style a control has in its dialog's template (the ui layer keeps no copy).
static uint32_t TemplateStyle(Window dialog, int id) {
    // The first control with a matching id gives the style; no template or no such id gives 0.
    if (const ui::DialogDef* def = ui::FindDialogTemplate(ui::DialogName(dialog)))
        for (const ui::ControlDef& c : def->controls)
            if (c.id == id) return c.style;
    return 0;
}

// Does what the user would: type, tick, pick or press in the given dialog. Returns what
// stood in the way, or nothing when it was done.
static std::string Apply(Window dialog, const Action& a) {
    using K = ui::ControlKind;
    // Pressing OK or Cancel skips the control checks, so it also works when the dialog has no such
    // control or when that control is disabled or hidden.
    const bool key = a.act == Act::Press && (a.id == ui::IdOk || a.id == ui::IdCancel);
    Window c = ui::GetDlgItem(dialog, a.id);
    if (!key) {
        if (!c) return "no control " + std::to_string(a.id);
        if (!ui::IsWindowEnabled(c)) return "control " + std::to_string(a.id) + " is disabled";
        if (!ui::IsWindowVisible(c)) return "control " + std::to_string(a.id) + " is hidden";
    }
    // c is null here only for such a press; Static lets the Press case send the command directly.
    const K kind = c ? ui::GetControlKind(c) : K::Static;
    switch (a.act) {
    case Act::SetText:
        if (kind != K::Edit && kind != K::ComboBox) return "control " + std::to_string(a.id) + " takes no typing";
        if (kind == K::Edit && (TemplateStyle(dialog, a.id) & ui::StyleReadOnly)) return "control " + std::to_string(a.id) + " is read-only";
        ui::TypeText(c, a.text);
        break;
    case Act::Check: {
        if (!IsBox(kind)) return "control " + std::to_string(a.id) + " is not a box to tick";
        // Already in the wanted state: nothing is clicked and the owner hears nothing.
        if (ui::IsDlgButtonChecked(dialog, a.id) == a.checked) break;
        // A click ticks a radio button; nothing a user does unticks one.
        if (IsRadio(kind) && !a.checked) return "radio button " + std::to_string(a.id) + " cannot be unticked";
        // The auto kinds toggle themselves when clicked.
        if (kind == K::AutoCheckBox || kind == K::AutoRadioButton) {
            ui::ClickControl(c);
        } else {
            // A plain box changes only when its owner says so; the owner hears the click.
            ui::CheckDlgButton(dialog, a.id, a.checked);
            ui::SendMessage(dialog, ui::MsgCommand, ui::MakeWParam(uint32_t(a.id), ui::NotifyClicked), intptr_t(c));
        }
        break;
    }
    case Act::ChooseRow:
        if (kind != K::ListBox && kind != K::ComboBox) return "control " + std::to_string(a.id) + " has no rows";
        // For example, a list with 3 rows accepts rows 0 to 2; row 3 or -1 is reported and nothing
        // is picked.
        if (a.row < 0 || a.row >= ui::ListCount(c))
            return "control " + std::to_string(a.id) + " has no row " + std::to_string(a.row);
        ui::PickRow(c, a.row);
        break;
    case Act::Press:
        // With no usable control, the command goes straight to the dialog, with 0 in place of a
        // control window.
        if (key && !(c && ui::IsWindowEnabled(c) && ui::IsWindowVisible(c))) {
            ui::SendMessage(dialog, ui::MsgCommand, ui::MakeWParam(uint32_t(a.id), ui::NotifyClicked), 0);
            break;
        }
        if (kind != K::PushButton && kind != K::DefPushButton) return "control " + std::to_string(a.id) + " is not a button";
        ui::ClickControl(c);
        break;
    // The acts that reach this point are never given to Apply by ModalStep or ChooseColor.
    default:
        break;
    }
    return {};
}

// Sleeps at most 10 ms whatever the requested wait, so a wait of 50 sleeps 10. The quit is posted
// only on the pump whose count equals s_quit_after.
static void Pump(uint32_t wait_ms) {
    ++s_pumps;
    if (s_quit_after && s_pumps == s_quit_after) ui::PostQuitMessage(0);
    if (wait_ms > 0) sys::SleepMilliseconds(std::min<uint32_t>(wait_ms, 10));
}

// Cancels the way a user would who closes the dialog, so the program's cancel path runs.
static void Dismiss(Window dialog, size_t record, bool expected) {
    DialogRecord& rec = s_dialogs[record];
    rec.unanswered = true;
    if (!expected) {
        std::string what = "dialog " + rec.name + " closed unanswered";
        auto text = rec.texts.find(1080);
        // Adds the message text to the problem so a failing test shows which message went
        // unanswered.
        if ((rec.name == "MESSAGE" || rec.name == "MESSAGE2") && text != rec.texts.end())
            what += " (\"" + text->second + "\")";
        s_problems.push_back(what + "; next in the script: " + NextInScript());
    }
    // The dialog hears Cancel as a click, with the Cancel control as sender (or 0 when it has
    // none).
    ui::SendMessage(dialog, ui::MsgCommand, ui::MakeWParam(ui::IdCancel, ui::NotifyClicked),
                    intptr_t(ui::GetDlgItem(dialog, ui::IdCancel)));
    // If the program's own handler did not end the dialog, it is ended here with IdCancel, so it
    // does not stay open into the next step.
    if (ui::IsWindow(dialog) && ui::ActiveModalDialog() == dialog) ui::EndDialog(dialog, ui::IdCancel);
}

// Each step of a modal dialog's loop comes here. A step either does one script action meant for
// this dialog or cancels the dialog.
static void ModalStep(Window dialog) {
    auto open = s_open.find(dialog);
    if (open == s_open.end()) {
        // First look at this dialog: keep what it showed when it opened.
        DialogRecord rec;
        rec.name = ui::DialogName(dialog);
        rec.rect = ui::GetWindowRect(dialog);
        // Snapshot as opened: every control's text and rectangle, and the ticked state of each
        // check box or radio button.
        for (Window c : ui::DialogControls(dialog)) {
            const int id = ui::GetControlId(c);
            rec.texts[id] = ui::GetWindowText(c);
            rec.rects[id] = ui::GetWindowRect(c);
            if (IsBox(ui::GetControlKind(c))) rec.checks[id] = ui::IsDlgButtonChecked(dialog, id);
        }
        s_dialogs.push_back(rec);
        open = s_open.emplace(dialog, s_dialogs.size() - 1).first;
    }
    const size_t record = open->second;
    // The head of the script must be a dialog action naming this dialog's template. Otherwise the
    // dialog is cancelled and counted as a problem; a File action at the head while MESSAGE is
    // open, for example, closes MESSAGE unanswered.
    if (!s_script.empty() && IsDialogAction(s_script.front()) && s_script.front().dialog == s_dialogs[record].name) {
        Action a = s_script.front();
        s_script.pop_front();
        if (a.act == Act::NoAnswer) {
            Dismiss(dialog, record, true);
            return;
        }
        std::string problem = Apply(dialog, a);
        if (!problem.empty()) s_problems.push_back("could not " + Describe(a) + ": " + problem);
        // Only one action per step; the dialog stays open, and the next step takes the next
        // action.
        return;
    }
    Dismiss(dialog, record, false);
}

// The answer is taken as given. The desktop chooser is the one that insists on an
// existing file when opening and asks before overwriting when saving.
static std::optional<std::string> ChooseFile(const ui::FileRequest& request) {
    FileChooserRecord rec{request, std::nullopt, false};
    // An empty script is taken as Press, which is neither file act, so the chooser counts as
    // unanswered.
    const Act next = s_script.empty() ? Act::Press : s_script.front().act;
    if (next == Act::File || next == Act::CancelFile) {
        // CancelFile leaves the answer empty; that is an expected cancel and not a problem.
        if (next == Act::File) rec.answer = s_script.front().text;
        s_script.pop_front();
    } else {
        rec.unanswered = true;
        s_problems.push_back("file chooser \"" + request.title + "\" closed unanswered; next in the script: " +
                             NextInScript());
    }
    s_files.push_back(rec);
    return rec.answer;
}

static std::optional<uint32_t> ChooseColor(const ui::ColorRequest& request, Window template_dialog) {
    ColorChooserRecord rec{request, std::nullopt, false};
    // Fields of the chooser's template are filled in before the colour is picked.
    const std::string name = template_dialog ? ui::DialogName(template_dialog) : std::string();
    // Takes every consecutive action for the chooser's template dialog, stopping at a NoAnswer, at
    // an action for another dialog, or once the template window is gone.
    while (!s_script.empty() && IsDialogAction(s_script.front()) && s_script.front().act != Act::NoAnswer &&
           !name.empty() && s_script.front().dialog == name && ui::IsWindow(template_dialog)) {
        Action a = s_script.front();
        s_script.pop_front();
        std::string problem = Apply(template_dialog, a);
        if (!problem.empty()) s_problems.push_back("could not " + Describe(a) + ": " + problem);
    }
    const Act next = s_script.empty() ? Act::Press : s_script.front().act;
    if (next == Act::Color || next == Act::CancelColor) {
        // Only the low 24 bits are kept: 0x12345678 is answered as 0x00345678.
        if (next == Act::Color) rec.answer = s_script.front().color & 0x00FFFFFF;
        s_script.pop_front();
    } else {
        rec.unanswered = true;
        s_problems.push_back("colour chooser closed unanswered; next in the script: " + NextInScript());
    }
    s_colors.push_back(rec);
    return rec.answer;
}

static void RecordBeep(unsigned frequency, unsigned duration_ms) {
    s_beeps.push_back({frequency, duration_ms});
}

// The headless entries the ui layer calls for pumping, modal steps, choosers and beeps; the last
// entry is left null.
static const ui::FrontEnd kHeadless = {
    "headless", Pump, ModalStep, ChooseFile, ChooseColor, RecordBeep, nullptr,
};

// Resets the script, problems, quit count and records as well, so actions queued before Install
// are lost.
void Install() {
    ui::SetFrontEnd(&kHeadless);
    s_script.clear();
    s_problems.clear();
    s_quit_after = 0;
    s_pumps = 0;
    ClearRecords();
}

}  // namespace headless
