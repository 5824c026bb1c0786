// The main window, display-mode switches with their fall-backs, drivers and the About box.
#include "app_fixture.h"
#include "render/render.h"

namespace {

// The six display-mode items the tests inspect. The cases below show 40035, 40036 and 40037 as
// 640x480, 800x600 and 1024x768, and 40065, 40105 and 40064 as 16, 24 and 32 bits.
const uint32_t kModeItems[] = {40035, 40036, 40037, 40065, 40105, 40064};

class MainWindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // An editor: the executable is no bigger than the runtime, so the window has a menu.
        OwnExePath = Write(root / "bin" / "mrvx", "runtime");
        RuntimeSize = FileSize(OwnExePath);
        KeyBarProcedure = nullptr;
    }
    void TearDown() override {
        // ShutDown releases the display and window before the base TearDown resets the ui state
        // and deletes the directories.
        ShutDown();
        AppTest::TearDown();
    }
    // Tests adjust globals such as RuntimeSize, PackageMode and KeyBarProcedure before calling
    // this, since creation reads them.
    ui::Window Start() {
        EXPECT_EQ(RegisterViewerClass(), 1);
        ui::Window w = CreateMainWindow(1);
        EXPECT_NE(w, 0u);
        return w;
    }
    // The render context is kept as the main window's user data.
    RenderContext* Context(ui::Window w) { return reinterpret_cast<RenderContext*>(ui::GetUserData(w)); }
    // Items are collected in kModeItems order, so expected lists name the size item before the
    // depth item.
    std::vector<uint32_t> CheckedModeItems(ui::Window w) {
        std::vector<uint32_t> on;
        for (uint32_t c : kModeItems)
            if (ui::IsMenuItemChecked(ui::GetMenu(w), c) == 1) on.push_back(c);
        return on;
    }
};

TEST_F(MainWindowTest, StartUpBuildsEightHundredBySixHundredAtSixteenBits) {
    ui::Window w = Start();
    EXPECT_EQ(MainWindow, w);
    EXPECT_EQ(DisplayWidth, 800);
    EXPECT_EQ(DisplayHeight, 600);
    EXPECT_EQ(ColorDepth, 16);
    dd::DisplayMode m = dd::CurrentMode();
    EXPECT_EQ(m.width, 800);
    EXPECT_EQ(m.bits, 16);
    RenderContext* rc = Context(w);
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->window, w);
    ASSERT_TRUE(rc->primary && rc->back_buffer && rc->device && rc->viewport);
    // The 16-bit start-up mode gives a 565 back buffer.
    EXPECT_EQ(rc->back_buffer->format, dd::PixelFormat::Rgb565);
    // The second pass built the device again, on the surfaces it made.
    EXPECT_EQ(rc->device->target.get(), rc->back_buffer.get());
    EXPECT_EQ(CheckedModeItems(w), (std::vector<uint32_t>{40036, 40065}));
    EXPECT_EQ(EditorSettings.SoundOn, 1);
    EXPECT_EQ(EditorSettings.DisplayWidth, 800);
    EXPECT_EQ(ScrollBarMargin, ui::kScrollBarHeight + 1);
    EXPECT_EQ(ClientTopOffset, ui::kMenuBarHeight + 2);
    EXPECT_TRUE(ui::IsWindowVisible(w));
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(MainWindowTest, PackageWindowHasNoMenu) {
    // An executable bigger than the runtime marks a package, whose window is made without a menu.
    RuntimeSize = 2;   // the executable carries more than the runtime
    PackageMode = 1;
    PlayMode = 1;
    ui::Window w = Start();
    EXPECT_EQ(ui::GetMenu(w), 0u);
    EXPECT_EQ(SelectedDriver, 0);   // the one display this system reports
}

// One mode request: the modes the display refuses, and the size, depth, marks and messages
// expected after the fall-backs.
struct ModeCase {
    const char* name;
    int width, height, depth;
    std::vector<dd::DisplayMode> refused;
    int want_width, want_height, want_depth;
    std::vector<uint32_t> want_marks;
    std::vector<std::string> want_messages;
};

TEST_F(MainWindowTest, ModeSwitchFallsBackToSixteenBitsThenToSixForty) {
    const ModeCase cases[] = {
        {"granted", 640, 480, 24, {}, 640, 480, 24, {40035, 40105}, {}},
        {"depth refused", 1024, 768, 32, {{1024, 768, 32}}, 1024, 768, 16, {40037, 40065}, {}},
        {"size refused", 1024, 768, 32, {{1024, 768, 32}, {1024, 768, 16}}, 640, 480, 16, {40035, 40065}, {}},
        {"all refused", 1024, 768, 32, {{1024, 768, 32}, {1024, 768, 16}, {640, 480, 16}}, 640, 480, 16,
         {40035, 40065}, {"Can`t set 640x480x32\r\n"}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Start's own 800x600x16 mode must not stay refused from the previous case, so the list is
        // cleared before it.
        dd::ClearRefusedModes();
        ui::Window w = Start();
        headless::ClearRecords();
        // Refusals are added after Start so they apply only to the switch under test.
        for (const dd::DisplayMode& m : c.refused) dd::RefuseMode(m.width, m.height, m.bits);
        // One OK per expected message, so no queued press is left over.
        for (size_t i = 0; i < c.want_messages.size(); ++i) headless::QueuePress("MESSAGE", ui::IdOk);
        SetDisplayMode(w, Context(w), c.width, c.height, 2, c.depth);
        // With 1024x768x32 and 1024x768x16 refused, the switch lands on 640x480x16. When that is
        // refused as well, the values still read 640x480x16 and a message names 640x480 at the
        // requested depth of 32.
        EXPECT_EQ(DisplayWidth, c.want_width);
        EXPECT_EQ(DisplayHeight, c.want_height);
        EXPECT_EQ(ColorDepth, c.want_depth);
        EXPECT_EQ(EditorSettings.ColorDepth, c.want_depth);
        EXPECT_EQ(CheckedModeItems(w), c.want_marks);
        EXPECT_EQ(headless::MessageTexts(), c.want_messages);
        // Each case ends with ShutDown so the next Start builds a fresh window.
        ShutDown();
    }
}

TEST_F(MainWindowTest, ModeSwitchReplacesSurfacesAndKeepsTheQuality) {
    ui::Window w = Start();
    RenderContext* rc = Context(w);
    rc->device->SetQuality(SHADE_FLAT | LIGHT_OFF | FILL_WIREFRAME);
    // Held here, the old buffer stays alive, so its address cannot be handed out again.
    dd::SurfaceRef old_back = rc->back_buffer, old_primary = rc->primary;
    SetDisplayMode(w, rc, 1024, 768, 2, 32);
    ASSERT_TRUE(rc->back_buffer && rc->device && rc->viewport);
    EXPECT_NE(rc->back_buffer.get(), old_back.get());
    EXPECT_NE(rc->primary.get(), old_primary.get());
    // Nothing but this test holds the old surfaces any more.
    EXPECT_EQ(old_back->refs, 1u);
    EXPECT_EQ(old_primary->refs, 1u);
    EXPECT_EQ(old_back->width, 800);
    EXPECT_EQ(old_back->format, dd::PixelFormat::Rgb565);
    EXPECT_EQ(rc->back_buffer->width, 1024);
    // 32 bits give an Xrgb8888 back buffer, and the device draws to the new buffer.
    EXPECT_EQ(rc->back_buffer->format, dd::PixelFormat::Xrgb8888);
    EXPECT_EQ(rc->device->target.get(), rc->back_buffer.get());
    // The new device starts from the old one's quality (the shade is set anew).
    EXPECT_EQ(rc->device->GetQuality() & (FILL_MASK | LIGHT_MASK), uint32_t(FILL_WIREFRAME | LIGHT_OFF));
    // The display layer's primary surface is the context's new one.
    EXPECT_EQ(dd::PrimarySurface().get(), rc->primary.get());
}

TEST_F(MainWindowTest, TextScaleAndOverlayFontFollowTheWidth) {
    struct {
        int width, height;
        double scale;
        int font_height;
    } const cases[] = {{640, 480, 0.625, 12}, {800, 600, 0.781, 15}, {1024, 768, 1.0, 20}};
    ui::Window w = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        SetDisplayMode(w, Context(w), c.width, c.height, 2, 16);
        // The cases fit width / 1024 kept to three decimals (800 gives 0.78125, kept as 0.781).
        // They also fit a font 20 × scale high with the fraction dropped (640 gives 12.5, kept as
        // 12; 800 gives 15.62, kept as 15).
        EXPECT_DOUBLE_EQ(TextScale, c.scale);
        EXPECT_EQ(OverlayFont.height, c.font_height);
        EXPECT_EQ(OverlayFont.weight, 400);
    }
}

// A stand-in key bar that closes itself on the private message, as the real one does.
std::vector<ui::Window> ClosedBars;
// Key-bar dialog procedure: it returns 1 on init, and on MsgPrivate666 records the bar in
// ClosedBars and destroys it. Other messages return 0.
intptr_t FakeKeyBar(ui::Window bar, uint32_t kind, uintptr_t, intptr_t) {
    if (kind == ui::MsgInitDialog) return 1;
    if (kind == ui::MsgPrivate666) {
        ClosedBars.push_back(bar);
        ui::DestroyWindow(bar);
        return 1;
    }
    return 0;
}

TEST_F(MainWindowTest, EveryModeChangeInTheEditorReplacesTheKeyBar) {
    // Registers the key-bar template "107" so the bar can be created as a dialog run by
    // FakeKeyBar.
    ui::RegisterDialogTemplate(ui::DialogDef{"107", "", 0, 0, 413, 33, {}, false});
    KeyBarProcedure = FakeKeyBar;
    // ClosedBars outlives each test, so it is emptied first.
    ClosedBars.clear();
    ui::Window w = Start();
    ui::Window first = KeyBarWindow;
    ASSERT_TRUE(ui::IsDialog(first));
    SetDisplayMode(w, Context(w), 640, 480, 2, 16);
    // The mode switch sends the private message to the old bar, which closes it, and a new bar
    // from template 107 takes its place.
    EXPECT_EQ(ClosedBars.back(), first);
    EXPECT_FALSE(ui::IsWindow(first));
    EXPECT_TRUE(ui::IsDialog(KeyBarWindow));
    EXPECT_EQ(ui::DialogName(KeyBarWindow), "107");
    // The main window is active again after the new bar appears.
    EXPECT_EQ(ui::GetActiveWindow(), w);

    // Playing full screen closes the bar and makes no new one.
    PlayMode = 1;
    ui::Window second = KeyBarWindow;
    SetDisplayMode(w, Context(w), 800, 600, 2, 16);
    EXPECT_EQ(ClosedBars.back(), second);
    EXPECT_FALSE(ui::IsWindow(KeyBarWindow));
}

TEST_F(MainWindowTest, ViewMenuCommandsSwitchTheMode) {
    ui::Window w = Start();
    // SendMessage dispatches at once, so no drain is needed as with Post.
    ui::SendMessage(w, ui::MsgCommand, ui::MakeWParam(40035, 0));
    EXPECT_EQ(dd::CurrentMode().width, 640);
    EXPECT_EQ(ColorDepth, 16);
    // 40064 changes only the depth; the size stays 640.
    ui::SendMessage(w, ui::MsgCommand, ui::MakeWParam(40064, 0));
    EXPECT_EQ(dd::CurrentMode().width, 640);
    EXPECT_EQ(dd::CurrentMode().bits, 32);
    EXPECT_EQ(CheckedModeItems(w), (std::vector<uint32_t>{40035, 40064}));
    // A package keeps its depth; sizes still change.
    PackageMode = 1;
    ui::SendMessage(w, ui::MsgCommand, ui::MakeWParam(40065, 0));
    EXPECT_EQ(ColorDepth, 32);
    ui::SendMessage(w, ui::MsgCommand, ui::MakeWParam(40037, 0));
    EXPECT_EQ(dd::CurrentMode().width, 1024);
    EXPECT_EQ(dd::CurrentMode().bits, 32);
}

TEST_F(MainWindowTest, AboutBoxShowsVersionAndClosesWithOk) {
    ui::Window w = Start();
    headless::QueuePress("AboutBox", ui::IdOk);
    ui::SendMessage(w, ui::MsgCommand, ui::MakeWParam(1, 0));
    ASSERT_EQ(headless::Dialogs().size(), 1u);
    const headless::DialogRecord& about = headless::Dialogs()[0];
    EXPECT_EQ(about.name, "AboutBox");
    // The queued OK closed the box, so it is not marked unanswered.
    EXPECT_FALSE(about.unanswered);
    EXPECT_EQ(about.texts.at(IDC_ABOUT_VERSION), "V0.9");
    EXPECT_EQ(about.texts.at(IDC_ABOUT_RELEASED), "Released at 18.3.2000.");
    EXPECT_EQ(about.texts.count(IDC_ABOUT_WEB), 1u);
    EXPECT_EQ(about.texts.at(ui::IdOk), "Ok");
    // No queued action is left, so the box took exactly the one press.
    EXPECT_EQ(headless::PendingActions(), 0u);
}

TEST_F(MainWindowTest, ExitAsksFirst) {
    ui::Window w = Start();
    // Cancel on the question leaves QuitRequested at 0 and OK sets it to 1; the question is shown
    // each time.
    headless::QueuePress("MESSAGE2", ui::IdCancel);
    ui::SendMessage(w, ui::MsgCommand, ui::MakeWParam(5, 0));
    EXPECT_EQ(QuitRequested, 0);
    headless::QueuePress("MESSAGE2", ui::IdOk);
    ui::SendMessage(w, ui::MsgCommand, ui::MakeWParam(5, 0));
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"Do you really want to exit ?\r\n", "Do you really want to exit ?\r\n"}));
}

// Builds a driver report. An id of 0 means no GUID; any other id becomes the GUID's first byte.
DriverReport Driver(const char* description, uint8_t id) {
    DriverReport r;
    r.description = description;
    r.has_guid = id != 0;
    r.guid[0] = id;
    return r;
}

TEST_F(MainWindowTest, DriverTableKeepsOneRecordPerDescription) {
    // Two distinct drivers: a package takes the second.
    EXPECT_EQ(EnumerateDriversFrom({Driver("Primary Display Driver", 0), Driver("Card B", 7)}, 0), 1);
    EXPECT_EQ(DriverTable[1].Guid[0], 7);
    EXPECT_STREQ(DriverTable[1].Description, "Card B");

    // The same driver again, under other case, overwrites its record.
    EXPECT_EQ(EnumerateDriversFrom({Driver("Card B", 7), Driver("CARD b", 9)}, 0), 0);
    EXPECT_EQ(DriverTable[0].Guid[0], 9);
    EXPECT_STREQ(DriverTable[0].Description, "CARD b");
    EXPECT_EQ(DriverTable[1].Present, 0);

    // An empty driver list gives -1.
    EXPECT_EQ(EnumerateDriversFrom({}, 0), -1);
    // With the second argument 1, both records are present and the choice is 0.
    EXPECT_EQ(EnumerateDriversFrom({Driver("A", 1), Driver("B", 2)}, 1), 0);
    EXPECT_EQ(DriverTable[1].Present, 1);

    // Only the first five records count for the choice.
    std::vector<DriverReport> many;
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (const char* n : names) many.push_back(Driver(n, 1));
    // Seven drivers fill records past the fifth, as record 5 shows, but the choice is index 4, the
    // last of the first five.
    EXPECT_EQ(EnumerateDriversFrom(many, 0), 4);
    EXPECT_STREQ(DriverTable[5].Description, "f");
}

}  // namespace
