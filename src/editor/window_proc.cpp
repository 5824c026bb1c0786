// The main window's procedure: hands every message, key and command to the topic that
// owns its action.
#include "editor/editor.h"

#include <algorithm>
#include <iterator>
#include "app/helpers.h"
#include "app/process.h"
#include "media/media.h"
#include "persist/persist.h"
#include "render/render.h"
#include "saver/saver.h"

using CommandHandler = int (*)(ui::Window window, uint32_t command);

// Properties serve objects first; anything else selected is taken for a light.
static int PropertiesCommand(ui::Window window, uint32_t command) {
    return ObjectCommand(window, command) || LightCommand(window, command);
}

struct CommandRow {
    uint16_t number;
    uint8_t package;   // 1: does nothing while a package plays
    CommandHandler handler;
};

// Every command the menu, the accelerators and the key bar send.
static const CommandRow Commands[] = {
    // File
    {40057, 1, SceneCommand},       {40003, 1, SceneCommand},      {40004, 1, SceneCommand},
    {40128, 1, ProjectCommand},     {40045, 1, ObjectCommand},     {40043, 1, ConverterCommand},
    {40005, 1, ObjectCommand},      {40023, 1, ObjectCommand},     {40112, 0, UsedFilesCommand},
    {5, 0, WindowCommand},
    // Edit
    {40080, 0, SelectionCommand},   {101, 1, ObjectCommand},       {103, 1, ObjectCommand},
    {40021, 1, PropertiesCommand},  {40124, 1, ObjectCommand},     {1219, 0, ObjectCommand},
    {40055, 1, ViewCommand},        {40022, 1, ObjectCommand},     {40111, 0, ViewCommand},
    {40106, 0, SelectionCommand},   {40107, 0, SelectionCommand},
    // View
    {40085, 0, ViewCommand},        {40088, 0, ViewCommand},       {40089, 0, ViewCommand},
    {40090, 0, ViewCommand},        {40086, 0, ViewCommand},
    {200, 1, WindowCommand},        {209, 0, WindowCommand},       {210, 0, WindowCommand},
    {204, 0, WindowCommand},        {205, 0, WindowCommand},       {206, 0, WindowCommand},
    {201, 1, WindowCommand},        {202, 0, WindowCommand},       {203, 0, WindowCommand},
    {40074, 1, LightCommand},       {40075, 1, LightCommand},      {105, 1, SelectionCommand},
    {40001, 1, LightCommand},       {40069, 1, WindowCommand},     {40019, 1, WindowCommand},
    {40136, 1, AnimationCommand},
    {40035, 0, WindowCommand},      {40036, 0, WindowCommand},     {40037, 0, WindowCommand},
    {40064, 1, WindowCommand},      {40105, 1, WindowCommand},     {40065, 1, WindowCommand},
    // Movie
    {40009, 1, AnimationCommand},   {40042, 1, AnimationCommand},  {40109, 0, AnimationCommand},
    {1097, 1, AnimationCommand},    {40125, 0, AnimationCommand},  {40010, 1, AnimationCommand},
    {40062, 1, AnimationCommand},   {40078, 1, AnimationCommand},  {40108, 1, AnimationCommand},
    {40013, 1, AnimationCommand},   {40011, 1, AnimationCommand},  {40012, 1, AnimationCommand},
    {40014, 1, AnimationCommand},   {40068, 1, AnimationCommand},  {40066, 1, AnimationCommand},
    {40067, 1, AnimationCommand},   {40016, 1, AnimationCommand},  {40063, 1, WindowCommand},
    {40018, 1, AnimationCommand},
    // Lights
    {301, 1, LightCommand},         {302, 1, LightCommand},        {303, 1, LightCommand},
    {304, 1, LightCommand},         {40137, 1, LightCommand},
    // Help
    {40114, 0, WindowCommand},      {1099, 0, WindowCommand},      {1, 0, WindowCommand},
    {40126, 0, WindowCommand},
    // Key bar
    {40060, 1, ToolBarCommand},
};

static const CommandRow* FindCommand(uint32_t number) {
    auto row = std::find_if(std::begin(Commands), std::end(Commands),
                            [number](const CommandRow& r) { return r.number == number; });
    return row == std::end(Commands) ? nullptr : row;
}

int IgnoredInPackage(uint32_t command) {
    const CommandRow* row = FindCommand(command);
    return row && row->package;
}

static void RunCommand(ui::Window window, uint32_t command) {
    const CommandRow* row = FindCommand(command);
    if (!row || (PackageMode && row->package)) return;
    row->handler(window, command);
}

static void KeyDown(ui::Window window, int key) {
    if (PackageMode && !HostedSaver) QuitWithPassword();
    if (ManipulationKeyDown(key)) return;
    if (ObjectKeyDown(window, key)) return;
    ViewKeyDown(key);
}

intptr_t MainWindowProc(ui::Window window, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    // At shutdown the context goes before the window: its destroy message must not
    // bring the old pointer back.
    if (kind != ui::MsgDestroy) {
        RenderContext* context = reinterpret_cast<RenderContext*>(ui::GetUserData(window));
        if (context) TheRenderContext = context;
    }
    RefreshSelection();
    switch (kind) {
    case ui::MsgDestroy:
        if (MusicPlaying) StopMusic();
        // Shut-down takes the context before it destroys the window: the loop is over.
        if (!ui::GetUserData(window)) return 0;
        ui::PostQuitMessage(0);
        QuitRequested = 1;
        return 0;
    case ui::MsgActivate:   // the device has nothing to do on activation
        return 0;
    case ui::MsgKeyDown:
        KeyDown(window, int(wparam));
        return 0;
    case ui::MsgKeyUp:
        ManipulationKeyUp(int(wparam));
        return 0;
    case ui::MsgCommand:
        RunCommand(window, uint32_t(ui::LowWord(wparam)));
        return 0;
    case ui::MsgMouseMove:
        MouseMove(window, wparam, lparam);
        return 0;
    case ui::MsgLButtonDown:
        LeftButtonDown(window, wparam, lparam);
        return 0;
    case ui::MsgLButtonUp:
        LeftButtonUp(window, wparam, lparam);
        return 0;
    case ui::MsgRButtonDown:
        RightButtonDown(window, wparam, lparam);
        return 0;
    case ui::MsgRButtonUp:
        RightButtonUp(window, wparam, lparam);
        return 0;
    }
    // Closing the window (Alt+F4, the close box) destroys it: no question asked.
    return ui::DefaultWindowProc(window, kind, wparam, lparam);
}
