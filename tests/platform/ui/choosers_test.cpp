// File and colour choosers through the headless script, the chooser's decision on an
// accepted name, filters, beeps, input state.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "ui_fixture.h"

using namespace ui;

namespace {

using Choosers = UiTest;

// Patterns are split on ';', surrounding spaces are ignored, and names are compared without regard
// to case. '?' takes exactly one character and '*' any run; "*abd" against "abcabd" needs '*' to
// retry after a false start. "*.*" also matches a name with no dot. An empty pattern list, or one
// holding only empty entries, matches nothing.
TEST(MatchesFilter, Table) {
    struct Case {
        const char* name;
        const char* patterns;
        bool match;
    };
    const Case cases[] = {
        {"scene.x", "*.X", true},
        {"SCENE.X", "*.x", true},
        {"scene.xx", "*.X", false},
        {"pic.bmp", "*.X;*.BMP", true},
        {"pic.bmp", "*.X; *.BMP", true},
        {"pic.jpg", "*.X;*.BMP", false},
        {"README", "*.*", true},
        {"a.b.c", "*.*", true},
        {"README", "*", true},
        {"file1.txt", "file?.txt", true},
        {"file12.txt", "file?.txt", false},
        {"abcabd", "*abd", true},
        {"x", "", false},
        {"x", ";;", false},
        {"", "*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFilter(c.name, c.patterns), c.match) << c.name << " ~ " << c.patterns;
}

TEST(FileChoice, OpenTakesOnlyExistingFilesAndSaveAsksBeforeReplacing) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the XXXXXX in place, so the array must be writable. The directory is
    // removed with remove_all at the end rather than by a Scratch.
    char pattern[] = "/tmp/mrvx-choice-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    fs::create_directory(dir + "/sub");
    std::ofstream(dir + "/a.x") << "x";
    std::ofstream(dir + "/old.scn") << "scene";
    // A FIFO exists but is not a regular file, so Open must refuse it as missing.
    mkfifo((dir + "/pipe.x").c_str(), 0600);
    // The link's target is never created, leaving a dangling link that Save must still treat as an
    // existing name.
    fs::create_symlink(dir + "/gone.scn", dir + "/dangling.scn");
    using K = FileChoice::Kind;
    struct Case {
        FileMode mode;
        const char* ext;
        std::string name;
        K kind;
        std::string path, message;
    };
    // Relative names resolve against dir, and ".." is folded away. Save appends default_ext, with
    // or without its leading dot, only to a name that has no extension. An existing target becomes
    // AskReplace with the full path kept, and a folder name means EnterFolder in both modes.
    const Case cases[] = {
        {FileMode::Open, "", "a.x", K::Take, dir + "/a.x", ""},
        {FileMode::Open, "", dir + "/a.x", K::Take, dir + "/a.x", ""},
        {FileMode::Open, "", "sub/../a.x", K::Take, dir + "/a.x", ""},
        {FileMode::Open, "", "b.x", K::Refuse, "", "The file b.x does not exist."},
        {FileMode::Open, "", "pipe.x", K::Refuse, "", "The file pipe.x does not exist."},
        {FileMode::Open, "", "sub", K::EnterFolder, dir + "/sub", ""},
        {FileMode::Open, "", "", K::Nothing, "", ""},
        {FileMode::Save, "scn", "new", K::Take, dir + "/new.scn", ""},
        {FileMode::Save, ".scn", "new", K::Take, dir + "/new.scn", ""},
        {FileMode::Save, "scn", "new.txt", K::Take, dir + "/new.txt", ""},
        {FileMode::Save, "", "a.x", K::AskReplace, dir + "/a.x", "a.x already exists. Replace it?"},
        {FileMode::Save, "scn", "old", K::AskReplace, dir + "/old.scn", "old.scn already exists. Replace it?"},
        {FileMode::Save, "", "dangling.scn", K::AskReplace, dir + "/dangling.scn",
         "dangling.scn already exists. Replace it?"},
        {FileMode::Save, "scn", "sub", K::EnterFolder, dir + "/sub", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.mode == FileMode::Open ? " (open)" : " (save)"));
        FileRequest req;
        req.mode = c.mode;
        req.default_ext = c.ext;
        // DecideFileChoice only inspects the folder; the checks after the loop confirm that it
        // created and overwrote nothing.
        FileChoice got = DecideFileChoice(req, dir, c.name);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.message, c.message);
    }
    // Deciding leaves the folder as it was.
    EXPECT_FALSE(fs::exists(dir + "/new.scn"));
    EXPECT_EQ(fs::file_size(dir + "/old.scn"), 5u);
    fs::remove_all(dir);
}

TEST_F(Choosers, FileChooserTakesQueuedAnswersAndRecordsRequests) {
    FileRequest req;
    req.title = "Open scene";
    req.filters = {{"X-Objects (*.X)", "*.X"}};
    req.start_dir = "/data";
    // Answers are consumed in queue order: the first call gets the file, the second the cancel.
    headless::QueueFile("/data/a.x");
    headless::QueueCancelFile();
    EXPECT_EQ(ChooseFile(req), std::optional<std::string>("/data/a.x"));
    EXPECT_EQ(ChooseFile(req), std::nullopt);
    EXPECT_TRUE(headless::ScriptProblems().empty());
    // With the queue empty, the chooser closes with nullopt, is recorded as unanswered and adds a
    // script problem.
    EXPECT_EQ(ChooseFile(req), std::nullopt);   // nothing queued
    headless::QueuePress("TEST_FORM", IdOk);    // meant for a dialog: left alone
    // A press meant for a dialog is not a chooser answer, so it stays queued and this chooser is
    // also unanswered.
    EXPECT_EQ(ChooseFile(req), std::nullopt);
    EXPECT_EQ(headless::PendingActions(), 1u);

    const auto& recs = headless::FileChoosers();
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].request.title, "Open scene");
    EXPECT_EQ(recs[0].request.filters[0].patterns, "*.X");
    EXPECT_EQ(recs[0].answer, std::optional<std::string>("/data/a.x"));
    EXPECT_FALSE(recs[1].answer);
    EXPECT_FALSE(recs[1].unanswered);   // cancelled as the script said
    EXPECT_TRUE(recs[2].unanswered);
    EXPECT_TRUE(recs[3].unanswered);
    // Each unanswered chooser logs what was next in the script, and the press that was never taken
    // is reported once more as never done.
    EXPECT_EQ(headless::ScriptProblems(),
              (std::vector<std::string>{"file chooser \"Open scene\" closed unanswered; next in the script: nothing",
                                        "file chooser \"Open scene\" closed unanswered; next in the script: press 1 in TEST_FORM",
                                        "never done: press 1 in TEST_FORM"}));
    // Drops the leftover press before the front end is removed below.
    headless::DiscardScript();

    // Without a front end, the chooser returns nullopt even though an answer is queued.
    SetFrontEnd(nullptr);
    headless::QueueFile("/data/b.x");
    EXPECT_EQ(ChooseFile(req), std::nullopt);
    headless::DiscardScript();
}

// The hook is a plain function pointer with no context, so it reports back through these globals,
// which each test resets before use.
int g_alpha = -1;
int g_hook_oks = 0;
intptr_t AlphaHook(Window dlg, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    // On init the hook writes lparam into field 401; on OK it reads the field back.
    if (kind == MsgInitDialog) SetDlgItemInt(dlg, 401, int(lparam));
    if (kind == MsgCommand && LowWord(wparam) == IdOk) {
        ++g_hook_oks;
        g_alpha = GetDlgItemInt(dlg, 401);
    }
    return 0;
}

TEST_F(Choosers, ColourChooserFillsItsTemplateAndTellsTheHookOnOk) {
    RegisterDialogTemplate({"TEST_ALPHA", "", 0, 0, 60, 20, {
        {ControlKind::Static, -1, "Al&pha:", 0, 0, 20, 10, 0},
        {ControlKind::Edit, 401, "", 20, 0, 30, 10, StyleNumber},
    }});
    ColorRequest req;
    req.template_name = "TEST_ALPHA";
    req.hook = AlphaHook;
    req.hook_param = 200;

    g_alpha = -1;
    g_hook_oks = 0;
    req.initial = 0x00445566;
    // The typed "128" is what the hook reads on OK, showing the queued template action ran before
    // the colour answer closed the chooser.
    headless::QueueSetText("TEST_ALPHA", 401, "128");
    headless::QueueColor(0x00112233);
    EXPECT_EQ(ChooseColor(req), std::optional<uint32_t>(0x00112233u));
    EXPECT_EQ(g_alpha, 128);
    EXPECT_EQ(g_hook_oks, 1);
    EXPECT_TRUE(TopLevelWindows().empty());   // the template dialog is gone

    headless::QueueCancelColor();
    EXPECT_EQ(ChooseColor(req), std::nullopt);
    EXPECT_EQ(g_hook_oks, 1);   // no OK on cancel
    EXPECT_TRUE(headless::ScriptProblems().empty());
    EXPECT_TRUE(TopLevelWindows().empty());

    headless::QueueColor(0x00ABCDEF);
    // A request with no template or hook still takes a queued colour.
    EXPECT_EQ(ChooseColor(ColorRequest{}), std::optional<uint32_t>(0x00ABCDEFu));

    // Every chooser is recorded with what it was asked and what it answered.
    const auto& recs = headless::ColorChoosers();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].request.initial, 0x00445566u);
    EXPECT_EQ(recs[0].request.template_name, "TEST_ALPHA");
    EXPECT_EQ(recs[0].answer, std::optional<uint32_t>(0x00112233u));
    EXPECT_FALSE(recs[1].answer);
    EXPECT_FALSE(recs[1].unanswered);
    EXPECT_EQ(recs[2].answer, std::optional<uint32_t>(0x00ABCDEFu));
}

TEST_F(Choosers, ColourChooserWithoutAColourQueuedIsAProblem) {
    ColorRequest req;
    req.template_name = "TEST_ALPHA";
    RegisterDialogTemplate({"TEST_ALPHA", "", 0, 0, 60, 20, {{ControlKind::Edit, 401, "", 20, 0, 30, 10, 0}}});
    // Template actions for another dialog are not taken, and nothing answers the chooser.
    headless::QueueSetText("OTHER", 401, "1");
    EXPECT_EQ(ChooseColor(req), std::nullopt);
    ASSERT_EQ(headless::ColorChoosers().size(), 1u);
    EXPECT_TRUE(headless::ColorChoosers()[0].unanswered);
    // The set-text for OTHER stays queued, so it is both the next step named for the unanswered
    // chooser and a step never done.
    EXPECT_EQ(headless::ScriptProblems(),
              (std::vector<std::string>{"colour chooser closed unanswered; next in the script: type \"1\" into 401 in OTHER",
                                        "never done: type \"1\" into 401 in OTHER"}));
    headless::DiscardScript();
}

TEST_F(Choosers, BeepsAreRecorded) {
    Beep(440, 100);
    // Each beep is kept, in call order, with its frequency and duration.
    Beep(880, 50);
    ASSERT_EQ(headless::Beeps().size(), 2u);
    EXPECT_EQ(headless::Beeps()[1].frequency, 880u);
    EXPECT_EQ(headless::Beeps()[1].duration_ms, 50u);
    headless::ClearRecords();
    EXPECT_TRUE(headless::Beeps().empty());
    // With no front end, beeps are dropped rather than recorded.
    SetFrontEnd(nullptr);
    Beep(440, 100);
    EXPECT_TRUE(headless::Beeps().empty());
}

TEST_F(Choosers, CursorCounterKeysAndResetAll) {
    // ShowCursor moves a counter that starts at 0 and returns the new value. The cursor shows at 0
    // and is hidden below it, so false, false, true leaves -1 and still hidden.
    EXPECT_TRUE(IsCursorShown());
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_FALSE(IsCursorShown());
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_FALSE(IsCursorShown());
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_TRUE(IsCursorShown());
    // SetCursor returns the shape it replaced, starting from Arrow.
    EXPECT_EQ(SetCursor(Cursor::Wait), Cursor::Arrow);
    EXPECT_EQ(SetCursor(Cursor::Cross), Cursor::Wait);

    SetKeyState('A', true);
    SetKeyState(300, true);   // out of range: ignored
    SetCapsLock(true);
    EXPECT_TRUE(IsKeyDown('A'));
    EXPECT_FALSE(IsKeyDown(300));
    // A negative key code is never reported as down.
    EXPECT_FALSE(IsKeyDown(-1));
    ShowCursor(false);
    // ResetAll restores everything changed above: keys up, caps lock off, the counter back so the
    // cursor shows, and the arrow shape.
    ResetAll();
    EXPECT_FALSE(IsKeyDown('A'));
    EXPECT_FALSE(IsCapsLockOn());
    EXPECT_TRUE(IsCursorShown());
    EXPECT_EQ(CurrentCursor(), Cursor::Arrow);
    EXPECT_GT(ScreenWidth(), 0);
    EXPECT_GT(ScreenHeight(), 0);
}

}  // namespace
