// What the desktop front end's files share: the window, the screen and the pieces of
// the interface drawn each frame.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "platform/frontend/desktop/desktop.h"
#include "platform/ui/ui.h"

struct SDL_Window;

namespace desktop::detail {

extern SDL_Window* g_window;
extern bool g_windowed;

// x11root.cpp: the root window of the default screen (SDL has no call for it); 0 when
// there is no X server.
uint64_t RootWindowId();

// screen.cpp
bool EnsureOpen();                   // opens SDL, the window and OpenGL at first use
void CloseScreen();
// Handles waiting host events, waiting at most wait_ms for the first one.
void ProcessEvents(uint32_t wait_ms);
// Draws and shows one frame; with wait set, first waits until one is due.
void Present(bool wait);
// The display mode's size (the size ImGui draws in).
void ModeSize(int* w, int* h);
// Window points to display-mode pixels and back.
void WindowToMode(int wx, int wy, int* x, int* y);
void ModeToWindow(int x, int y, int* wx, int* wy);

// input.cpp
void HandleEvent(const union SDL_Event& e);
void ApplyCursor();
void WarpCursor(int x, int y);
ui::Window MainWindowOf();           // the top-level window that is not a dialog
int ClientTop(ui::Window main);      // screen y of the main window's client area

// widgets.cpp: the interface of one frame (between ImGui::NewFrame and Render).
void DrawInterface();
// Draws a dialog's controls with their template positions moved by (dx, dy).
void DrawControls(ui::Window dialog, float dx, float dy);
std::string StripMnemonic(const std::string& text);
// Does what the user did to the controls in the frame just shown (call after showing it).
void RunUserActions();
// Deletes the picture controls' textures (while the OpenGL context is still there).
void FreePictureTextures();
// Height a read-only multi-line text control of that width needs for text, as drawn
// here; -1 when there is no screen to measure with.
int TextHeight(const std::string& text, int width);
// Whether a menu of the menu bar was open in the frame last shown; closes every open
// menu in the next frame.
bool MenuOpen();
void CloseMenus();

// choosers.cpp
void DrawChoosers();
bool ChooserOpen();
ui::Window ColorTemplateDialog();    // drawn inside the colour chooser, not on its own
std::optional<std::string> ChooseFile(const ui::FileRequest& request);
std::optional<uint32_t> ChooseColor(const ui::ColorRequest& request, ui::Window template_dialog);

// audio.cpp
void Beep(unsigned frequency, unsigned duration_ms);
void CloseAudio();

}  // namespace desktop::detail
