// The main window, the display mode it shows, the display drivers and the About box.
#include "app/app.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include "editor/editor.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/scene.h"

// Holds the display state that other subsystems read: size, depth, text scale, overlay font and
// selected driver. CreateMainWindow makes a full-screen window and attaches a new RenderContext as
// its user data. In package mode it picks a driver from the enumerated list. It then calls
// SetDisplayMode once before CreateDevice and once after it. SetDisplayMode falls back until a
// mode can be set, updates the globals and settings, ticks the matching menu items and reopens the
// editor's key bar.
int DisplayWidth = 800;
int DisplayHeight = 600;
int ColorDepth = 16;
double TextScale = 1.0;
OverlayFontInfo OverlayFont;
int ScrollBarMargin = 0;
int ClientTopOffset = 0;
// EnumerateDriversFrom zeroes and refills the whole table on every call.
DriverRecord DriverTable[DRIVER_RECORDS];
int SelectedDriver = -1;
ui::DialogProc KeyBarProcedure = KeyBarProc;

static bool ClassHasMenu = false;

// RuntimeSize is the size of the bare runtime, so an executable no larger than that carries no
// package and gets the menu; CreateMainWindow reads the flag, so this must run first.
int RegisterViewerClass() {
    // A package plays full screen without a menu.
    ClassHasMenu = !(FileSize(OwnExePath) > RuntimeSize);
    return ui::RegisterWindowClass("ViewerClass", MainWindowProc) ? 1 : 0;
}

// Every driver reported during the run, in the order reported.
static std::vector<DriverReport> DriverList;

// Merges reports by description, ignoring case. With flag 0 it returns the highest present index
// among records 0 to 4, so three distinct reports give 2 and none give -1. Any other flag returns
// 0.
int EnumerateDriversFrom(const std::vector<DriverReport>& reported, int flag) {
    std::memset(DriverTable, 0, sizeof DriverTable);
    int next = 0;
    for (const DriverReport& node : reported) {
        // A driver reported twice keeps one record, the later report winning.
        int slot = -1;
        for (int i = 0; i < 5; ++i) {
            if (DriverTable[i].Present == 1 &&
                strcasecmp(DriverTable[i].Description, node.description.c_str()) == 0) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            if (next >= DRIVER_RECORDS) continue;
            slot = next++;
        }
        DriverRecord& r = DriverTable[slot];
        // Clearing first means a later report without an identifier leaves the GUID zeroed instead
        // of keeping the earlier one.
        std::memset(&r, 0, sizeof r);
        if (node.has_guid) std::memcpy(r.Guid, node.guid, sizeof r.Guid);
        // The copy stops one byte short and the memset left that byte zero, so Description stays
        // terminated.
        std::strncpy(r.Description, node.description.c_str(), sizeof r.Description - 1);
        r.Present = 1;
    }
    if (flag != 0) return 0;
    for (int i = 4; i >= 0; --i)
        if (DriverTable[i].Present == 1) return i;
    return -1;
}

// Appends to DriverList on every call, so the table is rebuilt from every report made so far.
int EnumerateDrivers(int flag) {
    for (const dd::DriverInfo& d : dd::EnumerateDrivers()) {
        DriverReport r;
        // The primary display comes without an identifier.
        r.has_guid = std::any_of(std::begin(d.guid), std::end(d.guid), [](uint8_t b) { return b != 0; });
        std::memcpy(r.guid, d.guid, sizeof r.guid);
        r.description = d.description;
        DriverList.push_back(r);
    }
    return EnumerateDriversFrom(DriverList, flag);
}

// 640 gives 0.625 and 800 gives 0.781; any other width keeps the current scale, so 1280 after 800
// stays at 0.781.
static double ScaleForWidth(int width, double current) {
    switch (width) {
    case 640: return 0.625;
    case 800: return 0.781;
    case 1024: return 1.0;
    default: return current;
    }
}

// Pass 2 expects an existing device: it saves its quality in SavedQuality, drops the surfaces and
// the device, and rebuilds the device after the mode change. Pass 1 only sets the mode and hands
// the new surfaces to the context.
void SetDisplayMode(ui::Window window, RenderContext* context, int width, int height, int pass, int depth) {
    if (pass == 2 && context) {
        if (context->device) SavedQuality = context->device->GetQuality();
        context->viewport.reset();
        context->device.reset();
        context->back_buffer.reset();
        context->primary.reset();
    }
    // The key bar closes itself; a new one is made below for the new screen.
    if (KeyBarWindow) ui::SendMessage(KeyBarWindow, ui::MsgPrivate666);

    ColorDepth = depth;
    // Tries the requested mode, then the same size at 16 bits, then 640x480 at 16 bits. For
    // example, 1024x768x32 failing twice ends at 640x480x16.
    bool failed = dd::SetDisplayMode(width, height, depth) != dd::Ok;
    dd::FlipToGdiSurface();
    if (failed) {
        ColorDepth = 16;
        failed = dd::SetDisplayMode(width, height, 16) != dd::Ok;
    }
    if (failed) {
        width = 640;
        height = 480;
        failed = dd::SetDisplayMode(width, height, 16) != dd::Ok;
    }

    dd::SurfaceRef primary, back_buffer;
    if (dd::CreatePrimary(primary, back_buffer) != dd::Ok || !primary) {
        failed = true;
    } else if (!back_buffer) {
        ShowMessage(0, "err 543");
        failed = true;
    }
    if (context) {
        context->primary = primary;
        context->back_buffer = back_buffer;
    }

    TextScale = ScaleForWidth(width, TextScale);
    EditorSettings.DisplayWidth = width;
    EditorSettings.ColorDepth = ColorDepth;
    // The font height follows the scale: at 800 wide, int(20 * 0.781) gives 15, and at 640 it
    // gives 12.
    OverlayFont = OverlayFontInfo{int(20 * TextScale), 400};

    if (pass == 2 && !RebuildDevice(window, context, width, height)) ShowMessage(0, "Can not rebuild device!!");
    if (failed) ShowMessage(0, "Can`t set %dx%dx%d", width, height, depth);
    DisplayWidth = width;
    DisplayHeight = height;

    // All six items are unticked first, so only those matching the final width and depth stay
    // ticked.
    if (ui::Menu menu = ui::GetMenu(window)) {
        for (uint32_t command : {40035u, 40036u, 40037u, 40065u, 40105u, 40064u}) ui::CheckMenuItem(menu, command, false);
        if (DisplayWidth == 640) ui::CheckMenuItem(menu, 40035, true);
        if (DisplayWidth == 800) ui::CheckMenuItem(menu, 40036, true);
        if (DisplayWidth == 1024) ui::CheckMenuItem(menu, 40037, true);
        if (ColorDepth == 16) ui::CheckMenuItem(menu, 40065, true);
        if (ColorDepth == 24) ui::CheckMenuItem(menu, 40105, true);
        if (ColorDepth == 32) ui::CheckMenuItem(menu, 40064, true);
    }

    if (PlayMode == 0) KeyBarWindow = ui::CreateDialog("107", MainWindow, KeyBarProcedure);
    ui::SetActiveWindow(MainWindow);
}

ui::Window CreateMainWindow(int) {
    ui::Window window = ui::CreateWindow("ViewerClass", "Morvalendrix",
                                         ui::Rect{0, 0, ui::ScreenWidth(), ui::ScreenHeight()});
    if (!window) return 0;
    if (ClassHasMenu) ui::SetMenu(window, ui::LoadMenu("ViewerMenu"));

    MainWindow = window;
    EditorSettings.SoundOn = 1;
    EditorSettings.ShowFrameRate = 0;
    ScrollBarMargin = ui::kScrollBarHeight + 1;
    ClientTopOffset = ui::kMenuBarHeight + 2;
    PrepareSceneState();
    ClearUndoRing();

    RenderContext* context = new RenderContext();
    context->window = window;
    ui::SetUserData(window, reinterpret_cast<intptr_t>(context));
    TheRenderContext = context;

    // The editor uses the active display; a package takes the last driver reported.
    if (PackageMode) {
        SelectedDriver = EnumerateDrivers(0);
        if (SelectedDriver < 0) ShowMessage(0, "err 245");
    }

    // Pass 1 makes the surfaces CreateDevice needs, and pass 2 rebuilds that device on the mode
    // just set.
    SetDisplayMode(window, context, DisplayWidth, DisplayHeight, 1, ColorDepth);
    if (!CreateDevice(window, context)) return 0;
    SetDisplayMode(window, context, DisplayWidth, DisplayHeight, 2, ColorDepth);

    ui::ShowWindow(window, true);
    UpdateKeyBar(0);
    return window;
}

// Returns 1 for the messages it handles and 0 otherwise. OK and Cancel end the box with their own
// id as its result.
intptr_t AboutBoxProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) return 1;
    if (kind != ui::MsgCommand) return 0;
    int id = ui::LowWord(wparam);
    if (id == ui::IdOk || id == ui::IdCancel) {
        ui::EndDialog(dialog, id);
        return 1;
    }
    if (id == IDC_ABOUT_WEB) {
        // The program's own pages stand in for the maker's web site.
        std::string page = JoinPath(HomeDir, "help/index.htm");
        if (FileExists(page)) sys::OpenDocument(page);
        return 1;
    }
    return 0;
}
