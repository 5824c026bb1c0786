// The front end with no display. Dialogs and choosers are answered by a script queued
// in advance; every dialog shown, every message text, every chooser and every beep is
// recorded, and so is everything that went against the script.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/ui.h"

namespace headless {

// Makes this the ui layer's front end and clears the script, the records and the
// script problems.
void Install();

// ---- the script: one queue, consumed in order ------------------------------------------
// A dialog action names the template of the dialog it is meant for and is done at that
// dialog's next interaction step. A modal dialog that opens while the next action is
// meant for another dialog or for a chooser gets no answer: it is cancelled (IdCancel,
// so the program's cancel path runs) and recorded as unanswered.
// An action on a control the dialog does not have, or that is disabled, hidden or of
// the wrong kind, is not done and is recorded as a script problem. IdOk and IdCancel
// stand for Enter and Escape: pressing them needs no button.
void QueueSetText(const std::string& dialog, int id, const std::string& text);   // edit or combo box
void QueueCheck(const std::string& dialog, int id, bool checked);   // clicks the box when its state differs
void QueueChooseRow(const std::string& dialog, int id, int row);    // picks a list or combo row
void QueuePress(const std::string& dialog, int id);                 // clicks a push button
// The user closes this dialog without answering it: it goes the unanswered way, as the
// test expects.
void QueueNoAnswer(const std::string& dialog);
void QueueFile(const std::string& path);               // answers the next file chooser
void QueueCancelFile();
// Answers the next colour chooser; actions for its template dialog come before it.
void QueueColor(uint32_t bgr);
void QueueCancelColor();
size_t PendingActions();
// Forgets the rest of the script and the problems so far (for tests of the script itself).
void DiscardScript();

// Everything that went against the script: actions that could not be done, dialogs and
// choosers closed without an answer that the script did not expect, and actions left
// over. Empty when the script ran as written; test fixtures check it at teardown.
std::vector<std::string> ScriptProblems();

// Posts MsgQuit after this many pumps of the main loop (0 = never).
void QuitAfterPumps(uint32_t pumps);

// ---- records -----------------------------------------------------------------------------------
struct DialogRecord {
    std::string name;                       // template name
    std::map<int, std::string> texts;       // control id -> text when it opened
    ui::Rect rect;                          // where it stood when it opened (screen)
    std::map<int, ui::Rect> rects;          // control id -> its rectangle then (screen)
    std::map<int, bool> checks;             // check box or radio button id -> ticked when it opened
    bool unanswered = false;                // closed without an answer from the script
};
const std::vector<DialogRecord>& Dialogs();
// Text of control 1080 of every "MESSAGE" and "MESSAGE2" dialog, in order.
std::vector<std::string> MessageTexts();
struct BeepRecord {
    unsigned frequency, duration_ms;
};
const std::vector<BeepRecord>& Beeps();
struct FileChooserRecord {
    ui::FileRequest request;
    std::optional<std::string> answer;
    bool unanswered = false;                // no answer was queued for it
};
const std::vector<FileChooserRecord>& FileChoosers();
struct ColorChooserRecord {
    ui::ColorRequest request;
    std::optional<uint32_t> answer;         // 0x00BBGGRR
    bool unanswered = false;
};
const std::vector<ColorChooserRecord>& ColorChoosers();
void ClearRecords();

}  // namespace headless
