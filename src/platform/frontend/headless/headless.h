// The front end with no display. Dialogs and choosers are answered by a script queued
// in advance; every dialog shown, every message text and every beep is recorded.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/ui.h"

namespace headless {

// Makes this the ui layer's front end and clears the script and the records.
void Install();

// ---- the script: one queue, consumed in order ------------------------------------------
// Dialog actions apply to the innermost open modal dialog (or the colour chooser's
// template dialog) at its next interaction step.
void QueueSetText(int id, const std::string& text);   // types into an edit or combo box
void QueueCheck(int id, bool checked);                 // clicks the box when its state differs
void QueueChooseRow(int id, int row);                  // picks a list or combo row
void QueuePress(int id);                               // clicks a button (IdOk, IdCancel, ...)
void QueueFile(const std::string& path);               // answers the next file chooser
void QueueCancelFile();
void QueueColor(uint32_t bgr);                         // answers the next colour chooser
void QueueCancelColor();
size_t PendingActions();
// A modal dialog or chooser that finds no fitting action is cancelled (IdCancel) and
// recorded as unanswered, so nothing ever waits for input that cannot come.

// Posts MsgQuit after this many pumps of the main loop (0 = never).
void QuitAfterPumps(uint32_t pumps);

// ---- records -----------------------------------------------------------------------------------
struct DialogRecord {
    std::string name;                       // template name
    std::map<int, std::string> texts;       // control id -> text when it opened
    ui::Rect rect;                          // where it stood when it opened (screen)
    std::map<int, ui::Rect> rects;          // control id -> its rectangle then (screen)
    bool unanswered = false;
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
};
const std::vector<FileChooserRecord>& FileChoosers();
void ClearRecords();

}  // namespace headless
