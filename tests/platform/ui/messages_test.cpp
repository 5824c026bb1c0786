// Windows, the message queue, quit and timers.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/sys/sys.h"
#include "ui_fixture.h"

using namespace ui;

namespace {

// One call to LogProc as it saw it, so tests can check order, target and arguments.
struct Seen {
    Window w;
    uint32_t kind;
    uintptr_t wparam;
    intptr_t lparam;
};
std::vector<Seen> g_seen;
// What LogProc answers to MsgCreate; -1 makes CreateWindow refuse the window.
intptr_t g_create_answer = 0;

intptr_t LogProc(Window w, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    g_seen.push_back({w, kind, wparam, lparam});
    if (kind == MsgCreate) return g_create_answer;
    // Every other message goes to the default handling, which for MsgClose destroys the window.
    return DefaultWindowProc(w, kind, wparam, lparam);
}

class Messages : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_seen.clear();
        g_create_answer = 0;
        RegisterWindowClass("Log", LogProc);
    }
    Window Make(Window parent = 0, Rect r = {10, 20, 110, 220}) {
        return CreateWindow("Log", "title", r, parent, 0);
    }
};

TEST_F(Messages, PostedMessagesComeInOrderAndQuitOnlyWhenNothingElseIsQueued) {
    Window w = Make();
    // Quit is posted first but still comes last, after every message that was posted after it.
    PostQuitMessage(3);
    PostMessage(w, MsgPrivate666, 1, 0);
    PostMessage(w, MsgCommand, 2, 0);
    // A message posted to window 0 is still queued and returned in order, yet dispatching it
    // reaches no procedure.
    PostMessage(0, MsgPrivate666, 3, 0);

    Message m;
    ASSERT_TRUE(PeekMessage(m, false));
    // The second look without removing finds the same first message, wparam 1.
    ASSERT_TRUE(PeekMessage(m, false));   // a look leaves it there
    EXPECT_EQ(m.wparam, 1u);

    std::vector<std::pair<uint32_t, uintptr_t>> got;
    while (PeekMessage(m, true)) {
        got.push_back({m.kind, m.wparam});
        // Stops before dispatching, since quit belongs to no window.
        if (m.kind == MsgQuit) break;
        DispatchMessage(m);
    }
    std::vector<std::pair<uint32_t, uintptr_t>> want = {
        {MsgPrivate666, 1}, {MsgCommand, 2}, {MsgPrivate666, 3}, {MsgQuit, 3}};
    EXPECT_EQ(got, want);
    EXPECT_FALSE(PeekMessage(m, true));   // quit is taken once
    // Only the messages addressed to the window reached its procedure.
    ASSERT_EQ(g_seen.size(), 3u);   // create, 666, command
    EXPECT_EQ(g_seen[1].kind, uint32_t(MsgPrivate666));
    EXPECT_EQ(g_seen[2].kind, uint32_t(MsgCommand));
}

// One slow frame gathers Shift down, W down, W up, Shift up: W's handler must still see
// Shift held, as it was when W came.
std::vector<std::pair<uintptr_t, bool>> g_shift_seen;
// Records, for each key message, whether Shift counts as down at the moment the handler runs.
intptr_t ShiftProc(Window w, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    if (kind == MsgKeyDown || kind == MsgKeyUp) g_shift_seen.push_back({wparam, IsKeyDown(KeyShift)});
    return DefaultWindowProc(w, kind, wparam, lparam);
}

TEST_F(Messages, AKeysHandlerSeesTheKeyStateAsOfThatKey) {
    RegisterWindowClass("Keys", ShiftProc);
    Window w = CreateWindow("Keys", "keys", {0, 0, 100, 100}, 0, 0);
    g_shift_seen.clear();
    PostMessage(w, MsgKeyDown, KeyShift, 1);
    PostMessage(w, MsgKeyDown, 'W', 1);
    PostMessage(w, MsgKeyUp, 'W', 1);
    PostMessage(w, MsgKeyUp, KeyShift, 1);
    Message m;
    while (PeekMessage(m, true)) DispatchMessage(m);
    const std::vector<std::pair<uintptr_t, bool>> want = {
        {KeyShift, true}, {'W', true}, {'W', true}, {KeyShift, false}};
    // Shift reads down for its own key-down and both W messages, and up again at its own key-up,
    // so the key state moves with each message as it is handled.
    EXPECT_EQ(g_shift_seen, want);
    // After W's key-up has been handled, W no longer reads as down.
    EXPECT_FALSE(IsKeyDown('W'));
}

TEST_F(Messages, QueuedMessagesOfADestroyedWindowAreDropped) {
    Window a = Make(), b = Make();
    PostMessage(a, MsgPrivate666, 1, 0);
    PostMessage(b, MsgPrivate666, 2, 0);
    PostMessage(a, MsgPrivate666, 3, 0);
    // Destroying a also drops its messages 1 and 3 that were still waiting in the queue.
    DestroyWindow(a);
    PostMessage(a, MsgPrivate666, 4, 0);   // stale handle: refused
    Message m;
    // Only b's message is left, and the queue is then empty.
    ASSERT_TRUE(PeekMessage(m));
    EXPECT_EQ(m.window, b);
    EXPECT_FALSE(PeekMessage(m));
}

TEST_F(Messages, CreateAndDestroyTellTheProcedureChildrenFirst) {
    g_create_answer = 0;
    // The last argument of CreateWindow reaches the procedure as MsgCreate's lparam.
    Window parent = CreateWindow("Log", "p", {}, 0, 1234);
    ASSERT_NE(parent, 0u);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].kind, uint32_t(MsgCreate));
    EXPECT_EQ(g_seen[0].lparam, 1234);
    Window child = Make(parent);
    Window grandchild = Make(child);
    EXPECT_EQ(GetParent(grandchild), child);
    // Only direct children are listed, so the grandchild is missing here, and only windows without
    // a parent are top-level.
    EXPECT_EQ(ChildWindows(parent), std::vector<Window>{child});
    EXPECT_EQ(TopLevelWindows(), std::vector<Window>{parent});

    SetUserData(child, 77);
    EXPECT_EQ(GetUserData(child), 77);
    SetActiveWindow(child);
    SetCapture(grandchild);

    g_seen.clear();
    DestroyWindow(parent);
    std::vector<Window> destroyed;
    for (const Seen& s : g_seen)
        if (s.kind == MsgDestroy) destroyed.push_back(s.w);
    // Destruction tells the deepest window first and the window that was named last.
    EXPECT_EQ(destroyed, (std::vector<Window>{grandchild, child, parent}));
    for (Window w : {parent, child, grandchild}) EXPECT_FALSE(IsWindow(w));
    // Active and captured windows that were destroyed are cleared, so 0 comes back.
    EXPECT_EQ(GetActiveWindow(), 0u);
    EXPECT_EQ(GetCapture(), 0u);
    // Handles are not reused, so the stale ones stay dead.
    Window next = Make();
    // New handles are numbered above every earlier one, so a dead handle never names a new window.
    EXPECT_GT(next, grandchild);
    // User data read through a dead handle is 0.
    EXPECT_EQ(GetUserData(child), 0);
}

TEST_F(Messages, CreateRefusedByTheProcedureOrUnknownClassGivesNoWindow) {
    EXPECT_EQ(CreateWindow("NoSuchClass", "", {}), 0u);
    g_create_answer = -1;
    EXPECT_EQ(Make(), 0u);
    // A window refused in MsgCreate leaves no trace among the top-level windows.
    EXPECT_TRUE(TopLevelWindows().empty());
    // A parent handle that names no window also makes creation fail with 0.
    EXPECT_EQ(Make(12345), 0u);   // parent that does not exist
}

TEST_F(Messages, ActivationTellsBothWindows) {
    Window a = Make(), b = Make();
    SetActiveWindow(a);
    g_seen.clear();
    SetActiveWindow(b);
    // The old window hears MsgActivate with wparam 0 before the new one hears it with 1.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].w, a);
    EXPECT_EQ(g_seen[0].kind, uint32_t(MsgActivate));
    EXPECT_EQ(g_seen[0].wparam, 0u);
    EXPECT_EQ(g_seen[1].w, b);
    EXPECT_EQ(g_seen[1].wparam, 1u);
    g_seen.clear();
    SetActiveWindow(b);   // already active: nothing to say
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(Messages, ChildRectanglesFollowTheirParent) {
    Window parent = Make(0, {100, 50, 300, 250});
    Window child = Make(parent, {10, 5, 60, 25});
    Rect r = GetWindowRect(child);
    // The child's rectangle is given relative to its parent and read back on screen: 100 + 10 =
    // 110 and 50 + 5 = 55, and its width is 60 - 10 = 50.
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 55);
    EXPECT_EQ(r.Width(), 50);
    SetWindowRect(parent, {0, 0, 200, 200});
    // Moving the parent to 0,0 carries the child along, back to its relative 10.
    EXPECT_EQ(GetWindowRect(child).left, 10);
    SetWindowRect(child, {40, 40, 50, 50});   // screen coordinates in, screen out
    EXPECT_EQ(GetWindowRect(child).top, 40);
}

TEST_F(Messages, CloseDestroysByDefault) {
    Window w = Make();
    SendMessage(w, MsgClose);
    EXPECT_FALSE(IsWindow(w));
}

std::vector<uint32_t> g_fired;
// Records the id of each timer that fires, so every id can be counted.
void CountTimer(uint32_t id, uint32_t) { g_fired.push_back(id); }

// Runs the loop until pred holds or many rounds passed (WaitMessage bounds each round).
template <class Pred>
void RunUntil(Pred pred) {
    Message m;
    // At most 20000 rounds, waiting for a message whenever the queue is empty, so a timer that
    // never fires fails the test rather than hanging it.
    for (int i = 0; i < 20000 && !pred(); ++i) {
        if (PeekMessage(m))
            DispatchMessage(m);
        else
            WaitMessage();
    }
}

TEST_F(Messages, TimersRunFromDispatchUntilKilled) {
    g_fired.clear();
    // Two timers with interval 1 and the same callback must get different, nonzero ids.
    uint32_t a = SetTimer(1, CountTimer);
    uint32_t b = SetTimer(1, CountTimer);
    ASSERT_NE(a, 0u);
    ASSERT_NE(a, b);
    RunUntil([&] {
        return std::count(g_fired.begin(), g_fired.end(), a) >= 2 &&
               std::count(g_fired.begin(), g_fired.end(), b) >= 2;
    });
    EXPECT_GE(std::count(g_fired.begin(), g_fired.end(), a), 2);
    EXPECT_GE(std::count(g_fired.begin(), g_fired.end(), b), 2);

    // Taken but killed before dispatch: stays quiet.
    KillTimer(b);
    Message m;
    bool taken = false;
    // Waits for a timer message to be taken from the queue; b is already killed, so it is a's.
    for (int i = 0; i < 20000 && !taken; ++i) {
        if (PeekMessage(m) && m.kind == MsgTimer)
            taken = true;
        else
            WaitMessage();
    }
    ASSERT_TRUE(taken);
    // Timer messages belong to no window and carry the timer's id in wparam.
    EXPECT_EQ(m.window, 0u);
    EXPECT_EQ(m.wparam, a);
    KillTimer(a);
    g_fired.clear();
    // a is killed after its message was taken, and the dispatch calls nothing, so the timer is
    // looked up again when it is dispatched.
    DispatchMessage(m);
    sys::SleepMilliseconds(5);
    // A few more rounds after the pause show that neither killed timer fires again.
    for (int i = 0; i < 10; ++i)
        if (PeekMessage(m)) DispatchMessage(m);
    EXPECT_TRUE(g_fired.empty());
    // A timer without a callback is refused with id 0.
    EXPECT_EQ(SetTimer(10, nullptr), 0u);
}

TEST_F(Messages, QuitComesBeforeADueTimer) {
    g_fired.clear();
    SetTimer(1, CountTimer);
    sys::SleepMilliseconds(3);   // the timer is due for sure
    PostQuitMessage(0);
    Message m;
    ASSERT_TRUE(PeekMessage(m));
    // The timer is already due, yet the quit posted after it is returned first.
    EXPECT_EQ(m.kind, uint32_t(MsgQuit));
    ASSERT_TRUE(PeekMessage(m));
    EXPECT_EQ(m.kind, uint32_t(MsgTimer));
}

TEST_F(Messages, HeadlessPumpPostsQuitAfterTheGivenNumberOfEmptyLooks) {
    // With 3 given, the first two empty looks return nothing and the third returns quit.
    headless::QuitAfterPumps(3);
    Message m;
    int empty_looks = 0;
    for (int i = 0; i < 10; ++i) {
        if (!PeekMessage(m)) {
            ++empty_looks;
            continue;
        }
        EXPECT_EQ(m.kind, uint32_t(MsgQuit));
        break;
    }
    // Two empty looks, then quit, which stops the loop.
    EXPECT_EQ(empty_looks, 2);
}

}  // namespace
