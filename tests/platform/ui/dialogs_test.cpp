// Modal and modeless dialogs driven by the headless script, and their controls.
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/sys.h"
#include "ui_fixture.h"

using namespace ui;

namespace {

// Control ids shared by the templates below and the procedures that read them; FormProc, OuterProc
// and the scripted actions look controls up by these numbers.
enum { kEdit = 101, kCheck = 102, kCombo = 103, kList = 104, kMore = 201, kText = 1080 };

// Called from SetUp after the base fixture's own setup, so every test can open these three
// templates by name.
void RegisterTestTemplates() {
    // The combo has no StyleSorted, so its rows keep insertion order, while the list box is
    // sorted; ListRowsSortedInsertAndSelection relies on both.
    RegisterDialogTemplate({"TEST_FORM", "Form", 0, 0, 200, 120, {
        {ControlKind::Edit, kEdit, "", 10, 10, 80, 12, 0},
        {ControlKind::AutoCheckBox, kCheck, "&Tick", 10, 30, 80, 10, 0},
        {ControlKind::ComboBox, kCombo, "", 10, 50, 80, 60, StyleDropDownList},
        {ControlKind::ListBox, kList, "", 100, 10, 80, 60, StyleSorted},
        {ControlKind::DefPushButton, IdOk, "OK", 40, 100, 50, 14, 0},
        {ControlKind::PushButton, IdCancel, "Cancel", 100, 100, 50, 14, 0},
    }});
    // Pressing kMore makes OuterProc open TEST_FORM as a nested modal dialog owned by this one.
    RegisterDialogTemplate({"TEST_OUTER", "Outer", 0, 0, 100, 60, {
        {ControlKind::PushButton, kMore, "&More...", 10, 10, 50, 14, 0},
        {ControlKind::DefPushButton, IdOk, "OK", 10, 30, 50, 14, 0},
    }});
    // MessageProc fills the read-only edit from the string passed as the dialog parameter, and the
    // tests read that text back through headless::MessageTexts().
    RegisterDialogTemplate({"MESSAGE", "Test", 0, 0, 100, 60, {
        {ControlKind::Edit, kText, "", 5, 5, 90, 30, StyleReadOnly},
        {ControlKind::DefPushButton, IdOk, "OK", 25, 40, 50, 14, 0},
    }});
}

// What the form's procedure saw.
struct FormSeen {
    // The lparam that DialogBox passed on to MsgInitDialog.
    intptr_t init_param = 0;
    // Every MsgCommand wparam in arrival order, each packed as MakeWParam(control id, notice), so
    // tests can check which actions produced which notices.
    std::vector<uintptr_t> commands;
    // Read from the controls when OK arrives, before EndDialog, while the controls still exist.
    std::string text, combo_text;
    bool checked = false;
    // Starts at -2 so that "never read" differs from ListCurrent's -1 for "no row chosen".
    int combo_row = -2;
    // Counts cancel commands that reached the procedure; the unanswered tests use it to show the
    // program's own cancel path ran.
    int cancels = 0;
    // Defaults to true, so the nested test's EXPECT_FALSE passes only if init really ran while the
    // owner was disabled.
    bool owner_enabled = true;
};
FormSeen g_form;

// Procedure for TEST_FORM. Init records the parameter and the owner's state, then seeds the edit
// with "init" and the combo with three rows. OK copies the controls into g_form and ends with 42;
// Cancel is counted and ends with IdCancel. Every command is logged first, whatever its id.
intptr_t FormProc(Window dlg, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    switch (kind) {
    case MsgInitDialog:
        g_form.init_param = lparam;
        g_form.owner_enabled = IsWindowEnabled(GetParent(dlg));
        SetDlgItemText(dlg, kEdit, "init");
        // Because the combo is unsorted, the rows land as Low 0, Mid 1, High 2; choosing row 2
        // must therefore read back "High".
        for (const char* row : {"Low", "Mid", "High"}) ListAddString(GetDlgItem(dlg, kCombo), row);
        return 1;
    case MsgCommand:
        g_form.commands.push_back(wparam);
        if (LowWord(wparam) == IdOk) {
            g_form.text = GetDlgItemText(dlg, kEdit);
            g_form.checked = IsDlgButtonChecked(dlg, kCheck);
            g_form.combo_row = ListCurrent(GetDlgItem(dlg, kCombo));
            g_form.combo_text = GetDlgItemText(dlg, kCombo);
            // 42 differs from IdOk, so a result of 42 proves this procedure's OK path ended the
            // dialog rather than the library.
            EndDialog(dlg, 42);
            return 1;
        }
        if (LowWord(wparam) == IdCancel) {
            ++g_form.cancels;
            EndDialog(dlg, IdCancel);
            return 1;
        }
        // Commands other than OK and Cancel, such as edit or selection notices, are only logged.
        return 0;
    }
    return 0;
}

// Handles nothing, so any dialog it runs must be ended by the library itself.
intptr_t IgnoreAll(Window, uint32_t, uintptr_t, intptr_t) { return 0; }
// Returns 1 for every message and ends only on an OK command, so a case's result is IdOk only if
// that command got through.
intptr_t EndOnOk(Window dlg, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == MsgCommand && LowWord(wparam) == IdOk) EndDialog(dlg, IdOk);
    return 1;
}

class Dialogs : public UiTest {
protected:
    // The base setup runs first, then the templates are registered, and g_form is reset so nothing
    // recorded in one test leaks into the next.
    void SetUp() override {
        UiTest::SetUp();
        RegisterTestTemplates();
        g_form = FormSeen{};
    }
};

TEST_F(Dialogs, ScriptAnswersAModalDialog) {
    // Each queued action names the dialog it is for; the actions run in queue order once that
    // dialog is open.
    headless::QueueSetText("TEST_FORM", kEdit, "hello");
    headless::QueueCheck("TEST_FORM", kCheck, true);
    // The box is already ticked at this point, so this action produces no click; commands below
    // holds just one kCheck notice.
    headless::QueueCheck("TEST_FORM", kCheck, true);   // already ticked: no second click
    headless::QueueChooseRow("TEST_FORM", kCombo, 2);
    headless::QueuePress("TEST_FORM", IdOk);

    // The 7 reaches MsgInitDialog as lparam, and 42 comes from FormProc's OK path.
    EXPECT_EQ(DialogBox("TEST_FORM", 0, FormProc, 7), 42);
    EXPECT_EQ(g_form.init_param, 7);
    EXPECT_EQ(g_form.text, "hello");
    EXPECT_TRUE(g_form.checked);
    EXPECT_EQ(g_form.combo_row, 2);
    EXPECT_EQ(g_form.combo_text, "High");
    // One notice per effective action, in script order: edit change, click, selection change, then
    // OK.
    EXPECT_EQ(g_form.commands,
              (std::vector<uintptr_t>{MakeWParam(kEdit, NotifyEditChange), MakeWParam(kCheck, NotifyClicked),
                                      MakeWParam(kCombo, NotifySelChange), MakeWParam(IdOk, NotifyClicked)}));
    EXPECT_EQ(headless::PendingActions(), 0u);
    ASSERT_EQ(headless::Dialogs().size(), 1u);
    const headless::DialogRecord& rec = headless::Dialogs()[0];
    EXPECT_EQ(rec.name, "TEST_FORM");
    // The record keeps each control as the dialog opened (FormProc's "init"), not the text typed
    // in afterwards.
    EXPECT_EQ(rec.texts.at(kEdit), "init");   // as it opened, not as typed
    EXPECT_FALSE(rec.checks.at(kCheck));
    EXPECT_EQ(rec.checks.count(kEdit), 0u);   // only boxes have a tick
    EXPECT_FALSE(rec.unanswered);
    // Once the modal dialog has ended, no modal dialog is active and no window is left behind.
    EXPECT_EQ(ActiveModalDialog(), 0u);
    EXPECT_TRUE(TopLevelWindows().empty());
}

// With an explicit no-answer entry, the dialog is closed by a cancel command sent to the
// procedure. FormProc counts that and ends with IdCancel.
TEST_F(Dialogs, UnansweredDialogIsCancelledThroughTheProgramsCancelPath) {
    headless::QueueNoAnswer("TEST_FORM");
    EXPECT_EQ(DialogBox("TEST_FORM", 0, FormProc), IdCancel);
    EXPECT_EQ(g_form.cancels, 1);
    ASSERT_EQ(headless::Dialogs().size(), 1u);
    EXPECT_TRUE(headless::Dialogs()[0].unanswered);
    EXPECT_TRUE(headless::ScriptProblems().empty());   // the script said so

    // A procedure that ignores cancel is ended all the same.
    headless::QueueNoAnswer("TEST_FORM");
    // IgnoreAll never calls EndDialog, yet the dialog still ends with IdCancel.
    EXPECT_EQ(DialogBox("TEST_FORM", 0, IgnoreAll), IdCancel);
    EXPECT_TRUE(headless::ScriptProblems().empty());

    // With no front end set, DialogBox still returns IdCancel; a template name that was never
    // registered gives -1 instead.
    SetFrontEnd(nullptr);   // nobody to answer at all
    EXPECT_EQ(DialogBox("TEST_FORM", 0, FormProc), IdCancel);
    EXPECT_EQ(DialogBox("NO_SUCH_TEMPLATE", 0, FormProc), -1);
}

// Declared here because this test runs TEST_OUTER; the definition comes later, next to the globals
// it sets.
intptr_t OuterProc(Window dlg, uint32_t kind, uintptr_t wparam, intptr_t);

TEST_F(Dialogs, ActionsWaitForTheDialogTheyNameAndOthersCloseUnanswered) {
    // A chooser answer or an action for another dialog at the front: this one gets none.
    headless::QueueFile("/tmp/x");
    // A queued file answer does not answer a dialog, so TEST_FORM closes unanswered through its
    // cancel path.
    EXPECT_EQ(DialogBox("TEST_FORM", 0, FormProc), IdCancel);
    // Clears what is left of the script, so the file answer plays no part in the problems checked
    // below.
    headless::DiscardScript();
    headless::QueuePress("TEST_OUTER", IdOk);
    // The next action is for TEST_OUTER, so TEST_FORM is closed unanswered and the press stays
    // queued.
    EXPECT_EQ(DialogBox("TEST_FORM", 0, FormProc), IdCancel);
    EXPECT_EQ(g_form.cancels, 2);
    // Two closes so far, and each delivered exactly one command; the second of them is Cancel.
    EXPECT_TRUE(g_form.commands.size() == 2 && LowWord(g_form.commands[1]) == IdCancel);
    // The action is still there for its own dialog.
    EXPECT_EQ(headless::PendingActions(), 1u);
    const std::vector<std::string> problems = headless::ScriptProblems();
    ASSERT_EQ(problems.size(), 2u);
    // The problem names the action waiting next in the script, with the control written as its
    // number.
    EXPECT_EQ(problems[0], "dialog TEST_FORM closed unanswered; next in the script: press 1 in TEST_OUTER");
    // A queued action that has not run yet is also listed as a problem.
    EXPECT_EQ(problems[1], "never done: press 1 in TEST_OUTER");
    // Opening TEST_OUTER consumes the waiting press; OuterProc ends on OK with 5, which clears the
    // "never done" problem.
    EXPECT_EQ(DialogBox("TEST_OUTER", 0, OuterProc), 5);
    EXPECT_EQ(headless::ScriptProblems().size(), 1u);   // only the unanswered one is left
    headless::DiscardScript();
}

TEST_F(Dialogs, ActionsOnMissingDisabledHiddenOrWrongControlsAreProblems) {
    // One control in each state an action can fail on. OK is disabled, so ending the dialog
    // depends on the Enter path described below.
    RegisterDialogTemplate({"TEST_KINDS", "Kinds", 0, 0, 100, 100, {
        {ControlKind::Edit, 11, "", 0, 0, 10, 10, 0},
        {ControlKind::Edit, 12, "", 0, 0, 10, 10, StyleDisabled},
        {ControlKind::Edit, 13, "", 0, 0, 10, 10, StyleHidden},
        {ControlKind::Edit, 14, "", 0, 0, 10, 10, StyleReadOnly},
        {ControlKind::AutoRadioButton, 15, "r", 0, 0, 10, 10, StyleGroupStart},
        {ControlKind::PushButton, 16, "Go", 0, 0, 10, 10, 0},
        {ControlKind::ListBox, 17, "", 0, 0, 10, 10, 0},
        {ControlKind::PushButton, IdOk, "OK", 0, 0, 10, 10, StyleDisabled},
    }});
    // Captureless lambdas convert to the plain function pointer in queue.
    struct Case {
        void (*queue)();
        const char* problem;   // nullptr: done without a problem
    };
    const Case cases[] = {
        {[] { headless::QueuePress("TEST_KINDS", 99); }, "could not press 99 in TEST_KINDS: no control 99"},
        {[] { headless::QueueSetText("TEST_KINDS", 12, "x"); },
         "could not type \"x\" into 12 in TEST_KINDS: control 12 is disabled"},
        {[] { headless::QueueSetText("TEST_KINDS", 13, "x"); },
         "could not type \"x\" into 13 in TEST_KINDS: control 13 is hidden"},
        {[] { headless::QueueSetText("TEST_KINDS", 14, "x"); },
         "could not type \"x\" into 14 in TEST_KINDS: control 14 is read-only"},
        {[] { headless::QueueCheck("TEST_KINDS", 11, true); },
         "could not tick 11 in TEST_KINDS: control 11 is not a box to tick"},
        {[] { headless::QueueCheck("TEST_KINDS", 15, true); }, nullptr},
        {[] {
             // The first tick succeeds; only the untick that follows is reported, since a radio
             // button cannot be unticked.
             headless::QueueCheck("TEST_KINDS", 15, true);
             headless::QueueCheck("TEST_KINDS", 15, false);
         },
         "could not untick 15 in TEST_KINDS: radio button 15 cannot be unticked"},
        {[] { headless::QueuePress("TEST_KINDS", 15); }, "could not press 15 in TEST_KINDS: control 15 is not a button"},
        {[] { headless::QueueChooseRow("TEST_KINDS", 17, 0); },
         "could not choose row 0 of 17 in TEST_KINDS: control 17 has no row 0"},
        {[] { headless::QueueChooseRow("TEST_KINDS", 16, 0); },
         "could not choose row 0 of 16 in TEST_KINDS: control 16 has no rows"},
        {[] { headless::QueuePress("TEST_KINDS", 16); }, nullptr},
        {[] { headless::QueueSetText("TEST_KINDS", 11, "typed"); }, nullptr},
    };
    // Each action is tried in a fresh dialog, closed by Enter: its OK button is
    // disabled, and the key needs none.
    for (const Case& c : cases) {
        // Queues the case's actions, then the IdOk press that ends the dialog once they have run.
        c.queue();
        headless::QueuePress("TEST_KINDS", IdOk);
        // EndOnOk ends with IdOk only if the OK command arrived, even though the OK button is
        // disabled.
        EXPECT_EQ(DialogBox("TEST_KINDS", 0, EndOnOk), IdOk);
        const std::vector<std::string> problems = headless::ScriptProblems();
        if (c.problem) {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0], c.problem);
        } else {
            // Google Test evaluates the streamed message only on failure, which happens only when
            // problems is non-empty, so problems[0] is always in range here.
            EXPECT_TRUE(problems.empty()) << problems[0];
        }
        // Clears leftover actions and problems, so each case is judged on its own.
        headless::DiscardScript();
    }
}

// lparam must point to a C string that lives as long as the init message. Any command ends the
// dialog with that command's id, so an unanswered close gives IdCancel.
intptr_t MessageProc(Window dlg, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    if (kind == MsgInitDialog) SetDlgItemText(dlg, kText, reinterpret_cast<const char*>(lparam));
    if (kind == MsgCommand) EndDialog(dlg, LowWord(wparam));
    return 0;
}

TEST_F(Dialogs, MessageTextsAreRecordedAsShown) {
    headless::QueuePress("MESSAGE", IdOk);
    // Queued for the second dialog; its text is still recorded, even though nobody answers it.
    headless::QueueNoAnswer("MESSAGE");
    EXPECT_EQ(DialogBox("MESSAGE", 0, MessageProc, reinterpret_cast<intptr_t>("First")), IdOk);
    EXPECT_EQ(DialogBox("MESSAGE", 0, MessageProc, reinterpret_cast<intptr_t>("Second")), IdCancel);
    // Texts are kept in the order the dialogs opened, whether or not each dialog was answered.
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_FALSE(headless::Dialogs()[0].unanswered);
    EXPECT_TRUE(headless::Dialogs()[1].unanswered);
    // ClearRecords also empties the message texts.
    headless::ClearRecords();
    EXPECT_TRUE(headless::MessageTexts().empty());
}

// Written by OuterProc after its nested DialogBox returns, for the test to inspect.
intptr_t g_inner_result = 0;
Window g_inner_active = 0;
bool g_outer_enabled_after = false;

// On kMore, opens TEST_FORM with this dialog as owner. DialogBox blocks until the inner dialog
// ends, and only then is the outer dialog's state sampled. OK ends the outer dialog with 5.
intptr_t OuterProc(Window dlg, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind != MsgCommand) return 0;
    if (LowWord(wparam) == kMore) {
        g_inner_result = DialogBox("TEST_FORM", dlg, FormProc);
        g_outer_enabled_after = IsWindowEnabled(dlg);
        g_inner_active = ActiveModalDialog();
        return 1;
    }
    if (LowWord(wparam) == IdOk) EndDialog(dlg, 5);
    return 1;
}

TEST_F(Dialogs, NestedModalDialogsTakeTheScriptInTurn) {
    // Actions interleave: the outer press opens the inner dialog, the inner dialog takes the next
    // two actions, and then the outer dialog takes the last one.
    headless::QueuePress("TEST_OUTER", kMore);
    headless::QueueSetText("TEST_FORM", kEdit, "inner");
    headless::QueuePress("TEST_FORM", IdOk);
    headless::QueuePress("TEST_OUTER", IdOk);
    EXPECT_EQ(DialogBox("TEST_OUTER", 0, OuterProc), 5);
    EXPECT_EQ(g_inner_result, 42);
    EXPECT_EQ(g_form.text, "inner");
    // FormProc sampled its owner at init, while the inner dialog was running.
    EXPECT_FALSE(g_form.owner_enabled);   // the outer dialog waited behind the inner
    EXPECT_TRUE(g_outer_enabled_after);
    // Sampled after the inner dialog ended, so the active modal dialog is the outer one again.
    EXPECT_NE(g_inner_active, 0u);        // the outer one, open again
    // Dialogs are recorded in the order they opened: outer first, then inner.
    ASSERT_EQ(headless::Dialogs().size(), 2u);
    EXPECT_EQ(headless::Dialogs()[0].name, "TEST_OUTER");
    EXPECT_EQ(headless::Dialogs()[1].name, "TEST_FORM");
}

// A front end that only lets time pass, so that timers are what ends the dialog.
int g_steps = 0;
// Called by the modal loop on each turn; it only sleeps, so only a timer can end the dialog. After
// 20000 steps it ends with -2, which makes the test fail instead of hang.
void IdleStep(Window dlg) {
    sys::SleepMilliseconds(1);
    if (++g_steps > 20000) EndDialog(dlg, -2);   // stop a broken loop, fail below
}
void NoPump(uint32_t) {}
// Gives only a name and two hooks; every other hook is null.
const FrontEnd kIdle = {"idle", NoPump, IdleStep, nullptr, nullptr, nullptr, nullptr};

int g_ticks = 0;
// Ends whichever modal dialog is active on the third tick, with 9.
void TickThenEnd(uint32_t, uint32_t) {
    if (++g_ticks == 3) EndDialog(ActiveModalDialog(), 9);
}

TEST_F(Dialogs, TimersKeepRunningDuringAModalDialog) {
    SetFrontEnd(&kIdle);
    // The counters are globals, so they are reset before the timer starts.
    g_steps = 0;
    g_ticks = 0;
    SetTimer(2, TickThenEnd);
    // A result of 9 shows the timer ended the dialog; -2 would mean IdleStep gave up first.
    EXPECT_EQ(DialogBox("TEST_FORM", 0, FormProc), 9);
    EXPECT_EQ(g_ticks, 3);
}

// Posts a quit message during init, before any scripted action can run.
intptr_t QuitAtInit(Window, uint32_t kind, uintptr_t, intptr_t) {
    if (kind == MsgInitDialog) PostQuitMessage(4);
    return 0;
}

TEST_F(Dialogs, QuitInsideAModalDialogReachesTheOuterLoop) {
    // The dialog ends as cancelled, and the quit message is left queued for the caller's loop with
    // its code 4 intact.
    EXPECT_EQ(DialogBox("TEST_FORM", 0, QuitAtInit), IdCancel);
    Message m;
    ASSERT_TRUE(PeekMessage(m));
    EXPECT_EQ(m.kind, uint32_t(MsgQuit));
    EXPECT_EQ(m.wparam, 4u);

    // The same when the quit comes from the front end's pump.
    headless::QuitAfterPumps(1);
    headless::QueuePress("TEST_FORM", IdOk);
    EXPECT_EQ(DialogBox("TEST_FORM", 0, FormProc), IdCancel);
    ASSERT_TRUE(PeekMessage(m));
    EXPECT_EQ(m.kind, uint32_t(MsgQuit));
    EXPECT_EQ(headless::PendingActions(), 1u);
    headless::DiscardScript();
}

// Raises SIGTERM during init, then behaves exactly like FormProc.
intptr_t SignalledAtInit(Window dlg, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    if (kind == MsgInitDialog) raise(SIGTERM);
    return FormProc(dlg, kind, wparam, lparam);
}

// A host ending a package with SIGTERM gets no answer to a dialog: the dialog ends as
// cancelled, and any dialog opened after the signal (a message on the way out) ends at once.
TEST_F(Dialogs, AQuitSignalEndsModalDialogsWithoutTheirAnswer) {
    // Installs the handlers that set the flag which sys::QuitSignalled reports.
    sys::InstallQuitSignals();
    headless::QueuePress("TEST_FORM", IdOk);
    EXPECT_EQ(DialogBox("TEST_FORM", 0, SignalledAtInit), IdCancel);
    EXPECT_TRUE(sys::QuitSignalled());
    // The queued OK press never reached the procedure.
    EXPECT_TRUE(g_form.commands.empty());
    // Opened after the signal, this dialog ends at once with IdCancel and sends no command.
    EXPECT_EQ(DialogBox("TEST_FORM", 0, FormProc), IdCancel);
    EXPECT_TRUE(g_form.commands.empty());
    EXPECT_EQ(headless::PendingActions(), 1u);
    EXPECT_EQ(ActiveModalDialog(), 0u);
    EXPECT_TRUE(TopLevelWindows().empty());
    headless::DiscardScript();
    // Clears the flag and restores default handling for SIGINT and SIGHUP, so later tests start
    // without the signal.
    sys::ClearQuitSignal();
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
}

TEST_F(Dialogs, ControlsAreLaidOutInsideTheCentredDialog) {
    // CreateDialog returns at once with a modeless dialog.
    Window dlg = CreateDialog("TEST_FORM", 0, IgnoreAll);
    ASSERT_NE(dlg, 0u);
    EXPECT_TRUE(IsDialog(dlg));
    EXPECT_EQ(DialogName(dlg), "TEST_FORM");
    Rect d = GetWindowRect(dlg);
    Rect size = DialogUnitsToPixels(0, 0, 200, 120);
    // The dialog's size comes from its template in dialog units, and it is centred on the screen.
    EXPECT_EQ(d.Width(), size.Width());
    EXPECT_EQ(d.left, (ScreenWidth() - size.Width()) / 2);
    EXPECT_EQ(d.top, (ScreenHeight() - size.Height()) / 2);
    Rect c = GetWindowRect(GetDlgItem(dlg, kList));
    Rect du = DialogUnitsToPixels(100, 10, 80, 60);
    // Each control stands at its template position, converted to pixels and offset from the
    // dialog's top-left corner.
    EXPECT_EQ(c.left, d.left + du.left);
    EXPECT_EQ(c.top, d.top + du.top);
    EXPECT_EQ(c.Height(), du.Height());

    // Controls come back in template order: index 0 is the edit and index 3 is the list box.
    std::vector<Window> controls = DialogControls(dlg);
    ASSERT_EQ(controls.size(), 6u);
    EXPECT_EQ(GetControlId(controls[0]), kEdit);
    EXPECT_EQ(GetControlKind(controls[3]), ControlKind::ListBox);
    // An id that is not in the dialog gives 0.
    EXPECT_EQ(GetDlgItem(dlg, 999), 0u);
    // EndDialog on a modeless dialog destroys it and its controls at once.
    EndDialog(dlg, 0);   // modeless: goes at once
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_FALSE(IsWindow(controls[0]));
}

// Ids run consecutively from 301. kLabel sits between kR5 and kR7, so the checked() string
// includes the label's position (always '0') but not kHidden.
enum { kR1 = 301, kR2, kR3, kR4, kR5, kLabel, kR7, kR8, kBox, kOff, kHidden };
std::vector<uintptr_t> g_clicks;
intptr_t ClickLog(Window, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == MsgCommand) g_clicks.push_back(wparam);
    return 1;
}

TEST_F(Dialogs, AutoRadioButtonsClearTheirGroupOnly) {
    // Two groups start at R1 and R4; the static label ends R4's group, so R7 and R8 follow as a
    // group of their own.
    RegisterDialogTemplate({"TEST_RADIO", "", 0, 0, 100, 100, {
        {ControlKind::AutoRadioButton, kR1, "1", 0, 0, 10, 10, StyleGroupStart},
        {ControlKind::AutoRadioButton, kR2, "2", 0, 0, 10, 10, 0},
        {ControlKind::AutoRadioButton, kR3, "3", 0, 0, 10, 10, 0},
        {ControlKind::AutoRadioButton, kR4, "4", 0, 0, 10, 10, StyleGroupStart},
        {ControlKind::AutoRadioButton, kR5, "5", 0, 0, 10, 10, 0},
        {ControlKind::Static, kLabel, "-", 0, 0, 10, 10, 0},
        {ControlKind::AutoRadioButton, kR7, "7", 0, 0, 10, 10, 0},
        {ControlKind::AutoRadioButton, kR8, "8", 0, 0, 10, 10, 0},
        {ControlKind::AutoCheckBox, kBox, "box", 0, 0, 10, 10, 0},
        {ControlKind::AutoCheckBox, kOff, "off", 0, 0, 10, 10, StyleDisabled},
        {ControlKind::Static, kHidden, "hid", 0, 0, 10, 10, StyleHidden},
    }});
    Window dlg = CreateDialog("TEST_RADIO", 0, ClickLog);
    auto checked = [&] {
        std::string s;
        // One character per id from kR1 to kOff: R1 R2 R3 R4 R5 label R7 R8 box off.
        for (int id = kR1; id <= kOff; ++id) s += IsDlgButtonChecked(dlg, id) ? '1' : '0';
        return s;
    };
    // CheckDlgButton sets each button without clearing the others in its group, so every radio
    // starts ticked.
    for (int id = kR1; id <= kR8; ++id)
        if (id != kLabel) CheckDlgButton(dlg, id, true);
    g_clicks.clear();

    ClickControl(GetDlgItem(dlg, kR2));
    // Clicking R2 clears R1 and R3; R4, R5, R7 and R8 keep their ticks.
    EXPECT_EQ(checked(), "0101101100");   // R1 R3 cleared, second group untouched
    EXPECT_EQ(g_clicks, std::vector<uintptr_t>{MakeWParam(kR2, NotifyClicked)});
    ClickControl(GetDlgItem(dlg, kR5));
    EXPECT_EQ(checked(), "0100101100");   // group starts at R4
    ClickControl(GetDlgItem(dlg, kR7));
    EXPECT_EQ(checked(), "0100101000");   // the label ends R4's group: R5 stays
    ClickControl(GetDlgItem(dlg, kBox));
    ClickControl(GetDlgItem(dlg, kBox));
    ClickControl(GetDlgItem(dlg, kBox));
    // Three clicks toggle the box off, on, off, on, so it ends ticked.
    EXPECT_EQ(checked(), "0100101010");
    g_clicks.clear();
    ClickControl(GetDlgItem(dlg, kOff));   // disabled: no change, no notice
    EXPECT_EQ(checked(), "0100101010");
    EXPECT_TRUE(g_clicks.empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, kOff)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, kHidden)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, kBox)));

    // Ticks R3 and clears the other buttons from kR1 to kR3, which here means R2; radios outside
    // that range are left alone.
    CheckRadioButton(dlg, kR1, kR3, kR3);
    EXPECT_EQ(checked(), "0010101010");
}

TEST_F(Dialogs, ListRowsSortedInsertAndSelection) {
    Window dlg = CreateDialog("TEST_FORM", 0, IgnoreAll);
    Window list = GetDlgItem(dlg, kList), combo = GetDlgItem(dlg, kCombo);
    // The list sorts without case. banana goes to 0, Cherry after it to 1, then apple before both
    // to 0.
    EXPECT_EQ(ListAddString(list, "banana"), 0);
    EXPECT_EQ(ListAddString(list, "Cherry"), 1);
    EXPECT_EQ(ListAddString(list, "apple"), 0);
    // "Apple" equals "apple" without case, so it goes after the existing one, at 1; the list is
    // now apple, Apple, banana, Cherry.
    EXPECT_EQ(ListAddString(list, "Apple"), 1);   // equal without case: after the first
    ListSetCurrent(list, 2);
    EXPECT_EQ(ListText(list, ListCurrent(list)), "banana");
    // aardvark goes in at 0 and pushes banana to 3; the selection moves with it.
    EXPECT_EQ(ListAddString(list, "aardvark"), 0);
    EXPECT_EQ(ListText(list, ListCurrent(list)), "banana");   // selection follows its row
    ListDeleteString(list, 0);
    EXPECT_EQ(ListText(list, ListCurrent(list)), "banana");
    // Deleting the selected row leaves no selection.
    ListDeleteString(list, ListCurrent(list));
    EXPECT_EQ(ListCurrent(list), -1);
    std::vector<std::string> rows;
    for (int i = 0; i < ListCount(list); ++i) rows.push_back(ListText(list, i));
    EXPECT_EQ(rows, (std::vector<std::string>{"apple", "Apple", "Cherry"}));
    // Indexes outside the rows read as an empty string.
    EXPECT_EQ(ListText(list, 3), "");
    EXPECT_EQ(ListText(list, -1), "");
    ListDeleteString(list, 7);   // out of range: nothing
    EXPECT_EQ(ListCount(list), 3);

    // Unsorted: appended in order; insert positions are checked.
    EXPECT_EQ(ListAddString(combo, "b"), 0);
    EXPECT_EQ(ListAddString(combo, "a"), 1);
    EXPECT_EQ(ListInsertString(combo, 0, "c"), 0);
    // Position 9 is past the three rows and is refused with -1; position -1 appends, here at 3,
    // giving c, b, a, z.
    EXPECT_EQ(ListInsertString(combo, 9, "x"), -1);
    EXPECT_EQ(ListInsertString(combo, -1, "z"), 3);
    ListSetCurrent(combo, 2);
    // A combo's text follows its selected row.
    EXPECT_EQ(GetDlgItemText(dlg, kCombo), "a");
    // An out-of-range row clears the selection.
    ListSetCurrent(combo, 10);
    EXPECT_EQ(ListCurrent(combo), -1);
    ListReset(combo);
    EXPECT_EQ(ListCount(combo), 0);
    EXPECT_EQ(GetDlgItemText(dlg, kCombo), "");
    // List calls on a control that is not a list return -1.
    EXPECT_EQ(ListAddString(GetDlgItem(dlg, kEdit), "no"), -1);   // not a list
}

TEST_F(Dialogs, NumbersScrollBarsAndSwatches) {
    RegisterDialogTemplate({"TEST_MISC", "", 0, 0, 100, 100, {
        {ControlKind::Edit, 1, "", 0, 0, 10, 10, StyleNumber},
        {ControlKind::HScrollBar, 2, "", 0, 0, 10, 10, 0},
        {ControlKind::Swatch, 3, "", 0, 0, 10, 10, 0},
    }});
    Window dlg = CreateDialog("TEST_MISC", 0, IgnoreAll);
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"42", true, 42}, {" -7 ", true, -7}, {"+3", true, 3}, {"-2147483648", true, INT32_MIN},
        {"", false, 0}, {"abc", false, 0}, {"12x", false, 0}, {"-", false, 0},
        {"2147483648", false, 0}, {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemText(dlg, 1, c.text);
        // Starts as the opposite of the expected result, so the check proves GetDlgItemInt wrote
        // the flag.
        bool ok = !c.ok;
        EXPECT_EQ(GetDlgItemInt(dlg, 1, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    SetDlgItemInt(dlg, 1, -15);
    EXPECT_EQ(GetDlgItemText(dlg, 1), "-15");

    Window bar = GetDlgItem(dlg, 2);
    SetScrollRange(bar, 0, 10);
    // Positions are clamped into the range: 15 becomes 10 and -1 becomes 0.
    SetScrollPos(bar, 15);
    EXPECT_EQ(GetScrollPos(bar), 10);
    SetScrollPos(bar, -1);
    EXPECT_EQ(GetScrollPos(bar), 0);
    // Narrowing the range clamps the current position too, from 0 up to 2.
    SetScrollRange(bar, 2, 5);
    EXPECT_EQ(GetScrollPos(bar), 2);
    int lo = 0, hi = 0;
    GetScrollRange(bar, &lo, &hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 5);

    // The colour value is returned unchanged.
    SetSwatchColor(GetDlgItem(dlg, 3), 0x00123456);
    EXPECT_EQ(GetSwatchColor(GetDlgItem(dlg, 3)), 0x00123456u);
}

TEST_F(Dialogs, PictureControlsHoldTheirPictureWhileTheyLive) {
    RegisterDialogTemplate({"TEST_PICTURE", "", 0, 0, 100, 100, {
        {ControlKind::Picture, 1, "", 0, 0, 100, 100, 0},
        {ControlKind::Static, 2, "", 0, 0, 10, 10, 0},
    }});
    Window dlg = CreateDialog("TEST_PICTURE", 0, IgnoreAll);
    Window view = GetDlgItem(dlg, 1);
    EXPECT_EQ(GetControlKind(view), ControlKind::Picture);
    // A picture control starts with no picture.
    EXPECT_FALSE(GetControlPicture(view));
    auto first = std::make_shared<dd::Picture>();
    first->width = 2;
    first->height = 1;
    first->pixels = {0x00112233, 0x00445566};
    SetControlPicture(view, first);
    EXPECT_EQ(GetControlPicture(view), first);
    // Other kinds of control and non-windows take no picture.
    SetControlPicture(GetDlgItem(dlg, 2), first);
    EXPECT_FALSE(GetControlPicture(GetDlgItem(dlg, 2)));
    SetControlPicture(dlg, first);
    EXPECT_FALSE(GetControlPicture(dlg));
    // A new picture replaces the old one, which is let go; null clears it.
    std::weak_ptr<const dd::Picture> old = first;
    // Once the test drops its own reference, the control held the only remaining one, so the old
    // picture expires as soon as it is replaced.
    SetControlPicture(view, std::make_shared<dd::Picture>());
    first.reset();
    EXPECT_TRUE(old.expired());
    SetControlPicture(view, nullptr);
    EXPECT_FALSE(GetControlPicture(view));
    // The picture goes with its dialog.
    auto last = std::make_shared<dd::Picture>();
    std::weak_ptr<const dd::Picture> held = last;
    SetControlPicture(view, std::move(last));
    // Destroying the dialog releases the picture; the dead control then returns none.
    DestroyWindow(dlg);
    EXPECT_TRUE(held.expired());
    EXPECT_FALSE(GetControlPicture(view));
}

TEST_F(Dialogs, ChildPanelsLiveInsideTheirOwner) {
    // The trailing true makes this a child panel: it goes into its owner's child windows and is
    // placed at its template offset, not centred.
    RegisterDialogTemplate({"TEST_PANEL", "", 8, 16, 40, 16, {
        {ControlKind::PushButton, 1, "Go", 0, 0, 20, 10, 0},
    }, true});
    RegisterWindowClass("Main", nullptr);
    Window main = CreateWindow("Main", "", {100, 100, 500, 400});
    Window panel = CreateDialog("TEST_PANEL", main, IgnoreAll);
    EXPECT_EQ(ChildWindows(main), std::vector<Window>{panel});
    Rect du = DialogUnitsToPixels(8, 16, 40, 16);
    // Placed from the owner's left edge of 100 plus the template's x in pixels.
    EXPECT_EQ(GetWindowRect(panel).left, 100 + du.left);
    // A plain dialog is a top-level window owned by main, and goes with it.
    Window dlg = CreateDialog("TEST_OUTER", main, IgnoreAll);
    EXPECT_EQ(GetParent(dlg), main);
    // Top-level windows are listed in creation order, and the owned dialog is destroyed together
    // with main.
    EXPECT_EQ(TopLevelWindows(), (std::vector<Window>{main, dlg}));
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_FALSE(IsWindow(dlg));
}

TEST_F(Dialogs, ToolBarsStandWhereTheirTemplateSaysRelativeToTheirOwner) {
    DialogDef bar{"TEST_BAR", "", 6, 8, 100, 20, {{ControlKind::PushButton, 1, "Go", 2, 2, 20, 10, 0}}};
    // Set after construction, this flag marks the template as a tool bar.
    bar.bar = true;
    RegisterDialogTemplate(bar);
    RegisterWindowClass("Main", nullptr);
    Window main = CreateWindow("Main", "", {100, 50, 500, 400});
    Window tool = CreateDialog("TEST_BAR", main, IgnoreAll);
    Window plain = CreateDialog("TEST_OUTER", main, IgnoreAll);
    EXPECT_TRUE(IsToolBar(tool));
    EXPECT_FALSE(IsToolBar(plain));
    // Not centred like a dialog, and a top-level window of its own, not a panel.
    const Rect du = DialogUnitsToPixels(6, 8, 100, 20), r = GetWindowRect(tool);
    // Placed at its template offset from the owner's corner of (100, 50), and sized from the
    // template.
    EXPECT_EQ(r.left, 100 + du.left);
    EXPECT_EQ(r.top, 50 + du.top);
    EXPECT_EQ(r.Width(), du.Width());
    // Unlike a panel, the tool bar is a top-level window, listed between main and the plain dialog
    // in creation order.
    EXPECT_EQ(TopLevelWindows(), (std::vector<Window>{main, tool, plain}));
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(tool));
}

}  // namespace
