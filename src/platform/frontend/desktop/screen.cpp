// The window, the OpenGL picture of the primary surface and the frame loop of the
// desktop front end.
#include <SDL.h>
#include <SDL_opengl.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imgui.h"
#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "platform/av/av.h"
#include "platform/frontend/desktop/internal.h"
#include "platform/sys/sys.h"

namespace desktop {
namespace detail {

SDL_Window* g_window = nullptr;
bool g_windowed = false;
// A window a screen-saver host gave us (X window id), or 0 for a window of our own.
uint64_t g_host_window = 0;
bool g_host_root = false;

}  // namespace detail

using namespace detail;

namespace {

// Framebuffer entry points beyond OpenGL 1.1, looked up once the context exists.
struct GlExtra {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
};

struct Screen {
    bool installed = false, opened = false, failed = false, quit_posted = false;
    std::string failure;
    SDL_GLContext gl = nullptr;
    GlExtra gx;
    // The picture as uploaded (BGRA, see MakePicture).
    GLuint picture_tex = 0, picture_fbo = 0;
    int picture_w = 0, picture_h = 0;
    std::vector<uint8_t> bgra;    // 16- and 24-bit pictures widened for the upload
    bool window_alpha = false;    // the window's buffer keeps alpha (32-bit pictures' spare byte)
    const dd::Surface* last_surface = nullptr;
    bool have_picture = false;
    uint32_t last_present = 0;
    int mode_w = 0, mode_h = 0;   // the mode the window was last sized for
};
Screen s;

constexpr uint32_t kFrameInterval = 16;   // about 60 pictures a second

template <typename T>
bool Load(T& fn, const char* name) {
    fn = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return fn != nullptr;
}

void Fail(const std::string& why) {
    s.failed = true;
    s.failure = why;
}

// The picture texture is stored as BGRA bytes, the layout of the window's own buffer
// (Mesa picks it for an unsized RGBA texture first given BGRA bytes): uploading 32-bit
// pixels is then a copy, and so is the blit into the window at 1:1, with no shader run
// over every pixel. 16- and 24-bit pixels are widened to that layout first.
void MakePicture(int w, int h) {
    if (!s.picture_tex) glGenTextures(1, &s.picture_tex);
    glBindTexture(GL_TEXTURE_2D, s.picture_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    if (!s.picture_fbo) s.gx.GenFramebuffers(1, &s.picture_fbo);
    s.gx.BindFramebuffer(GL_FRAMEBUFFER, s.picture_fbo);
    s.gx.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.picture_tex, 0);
    s.gx.BindFramebuffer(GL_FRAMEBUFFER, 0);
    s.picture_w = w;
    s.picture_h = h;
}

// In a window the size follows the display mode, as a mode change would on a monitor;
// full screen the picture is scaled instead.
void FollowMode() {
    int w = 0, h = 0;
    ModeSize(&w, &h);
    if (w == s.mode_w && h == s.mode_h) return;
    s.mode_w = w;
    s.mode_h = h;
    if (g_windowed) SDL_SetWindowSize(g_window, w, h);
}

// Takes a new picture from the primary surface when one was presented.
void UploadPicture() {
    dd::SurfaceRef primary = dd::PrimarySurface();
    if (!primary || primary->pixels.empty()) {
        s.have_picture = false;
        return;
    }
    dd::Surface& p = *primary;
    bool same_size = p.width == s.picture_w && p.height == s.picture_h;
    bool changed = p.ready_to_present || s.last_surface != &p || !same_size;
    if (!changed && s.have_picture) return;
    if (!same_size || !s.picture_tex) MakePicture(p.width, p.height);
    glBindTexture(GL_TEXTURE_2D, s.picture_tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool direct = p.format == dd::PixelFormat::Xrgb8888 && p.pitch % 4 == 0 && p.pitch >= p.width * 4 &&
                  size_t(p.pitch) * p.height <= p.pixels.size();
    if (direct) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, p.pitch / 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, GL_BGRA, GL_UNSIGNED_BYTE, p.pixels.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        ConvertToBgra(p, s.bgra);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, GL_BGRA, GL_UNSIGNED_BYTE, s.bgra.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    p.ready_to_present = false;
    s.last_surface = &p;
    s.have_picture = true;
}

// Black bars beside the picture; only they are cleared, so the picture's blit stays a
// plain copy rather than waiting on a clear of the whole window.
void ClearOutside(int x0, int y0, int x1, int y1, int dw, int dh) {
    glClearColor(0, 0, 0, 1);
    if (!s.have_picture || x0 < 0 || y0 < 0 || x1 > dw || y1 > dh) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // Rectangles in OpenGL's bottom-up window coordinates.
    const int bars[4][4] = {
        {0, 0, x0, dh}, {x1, 0, dw - x1, dh}, {x0, dh - y0, x1 - x0, y0}, {x0, 0, x1 - x0, dh - y1},
    };
    glEnable(GL_SCISSOR_TEST);
    for (const auto& b : bars) {
        if (b[2] <= 0 || b[3] <= 0) continue;
        glScissor(b[0], b[1], b[2], b[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

// ImGui lays out in display-mode pixels; its draw data is moved and scaled onto the
// picture's place in the window here, so it draws straight into the window at the
// window's resolution and nothing spills into the bars beside the picture.
void PlaceInterface(ImDrawData* data, int x0, int y0, int x1, int y1, int dw, int dh) {
    float sx = float(x1 - x0) / float(s.mode_w), sy = float(y1 - y0) / float(s.mode_h);
    if (!(sx > 0) || !(sy > 0)) return;
    data->FramebufferScale = ImVec2(sx, sy);
    data->DisplayPos = ImVec2(-float(x0) / sx, -float(y0) / sy);
    // The back end takes int(size * scale) as the drawable's size: it must come out whole.
    float w = float(dw) / sx, h = float(dh) / sy;
    while (int(w * sx) < dw) w = std::nextafter(w, INFINITY);
    while (int(h * sy) < dh) h = std::nextafter(h, INFINITY);
    data->DisplaySize = ImVec2(w, h);
    ImVec4 mode(0, 0, float(s.mode_w), float(s.mode_h));
    for (int n = 0; n < data->CmdListsCount; ++n) {
        for (ImDrawCmd& cmd : data->CmdLists[n]->CmdBuffer) {
            cmd.ClipRect.x = std::max(cmd.ClipRect.x, mode.x);
            cmd.ClipRect.y = std::max(cmd.ClipRect.y, mode.y);
            cmd.ClipRect.z = std::min(cmd.ClipRect.z, mode.z);
            cmd.ClipRect.w = std::min(cmd.ClipRect.w, mode.w);
        }
    }
}

void DrawFrame() {
    FollowMode();
    UploadPicture();

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // ImGui works in the display mode's pixels, like the program's own coordinates.
    io.DisplaySize = ImVec2(float(s.mode_w), float(s.mode_h));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // Taken whenever the pointer is over the window: without a window manager the
    // window may never be told it has the focus.
    if (SDL_GetMouseFocus() == g_window) {
        int wx = 0, wy = 0, x = 0, y = 0;
        SDL_GetMouseState(&wx, &wy);
        WindowToMode(wx, wy, &x, &y);
        io.MousePos = ImVec2(float(x), float(y));
    } else {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    ImGui::NewFrame();
    DrawInterface();
    DrawChoosers();
    ImGui::Render();

    // One pass straight into the window: black bars, the picture, the interface.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(g_window, &dw, &dh);
    Letterbox box = FitPicture(s.mode_w, s.mode_h, dw, dh);
    int x0 = int(std::lround(box.x)), x1 = int(std::lround(box.x + s.mode_w * box.scale));
    int y0 = int(std::lround(box.y)), y1 = int(std::lround(box.y + s.mode_h * box.scale));
    s.gx.BindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_SCISSOR_TEST);
    ClearOutside(x0, y0, x1, y1, dw, dh);
    if (s.have_picture) {
        // Texture rows are top row first: the blit turns them upright (in memory both
        // run top-down, so at 1:1 this is a straight copy).
        bool one_to_one = x1 - x0 == s.picture_w && y1 - y0 == s.picture_h;
        s.gx.BindFramebuffer(GL_READ_FRAMEBUFFER, s.picture_fbo);
        s.gx.BlitFramebuffer(0, 0, s.picture_w, s.picture_h, x0, dh - y0, x1, dh - y1, GL_COLOR_BUFFER_BIT,
                             one_to_one ? GL_NEAREST : GL_LINEAR);
        s.gx.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (s.window_alpha) {
            // The spare byte of 32-bit pixels must not make the window see-through.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
    }
    ImDrawData* data = ImGui::GetDrawData();
    PlaceInterface(data, x0, y0, x1, y1, dw, dh);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    SDL_GL_SwapWindow(g_window);
    s.last_present = sys::Milliseconds();
    RunUserActions();
}

// Main loop: events become messages; a new picture is shown when one is due, which also
// paces the loop like a monitor's refresh would.
void Pump(uint32_t wait_ms) {
    if (!EnsureOpen()) {
        if (!s.quit_posted) ui::PostQuitMessage(1);
        s.quit_posted = true;
        return;
    }
    ProcessEvents(wait_ms);
    dd::SurfaceRef primary = dd::PrimarySurface();
    bool new_picture = primary && primary->ready_to_present;
    uint32_t since = sys::Milliseconds() - s.last_present;
    if (new_picture || since >= kFrameInterval) Present(new_picture);
}

void ModalStep(ui::Window dialog) {
    if (!EnsureOpen()) {
        ui::EndDialog(dialog, ui::IdCancel);
        return;
    }
    Present(true);
}

// Events stay queued, so no click can start anything while the work that asked is running.
void Redraw() {
    if (s.opened) DrawFrame();
}

const ui::FrontEnd kDesktop = {
    "desktop", Pump, ModalStep, ChooseFile, ChooseColor, Beep, WarpCursor, TextHeight, Redraw,
};

}  // namespace

namespace detail {

bool EnsureOpen() {
    if (s.opened) return true;
    if (s.failed) return false;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Fail(std::string("cannot open a display: ") + SDL_GetError());
        return false;
    }
    // Without a screen SDL would fall back to drawing nowhere; only a deliberate choice
    // of such a driver (the benchmark's) is honoured.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !std::getenv("SDL_VIDEODRIVER")) {
        Fail("cannot open a display: no screen (DISPLAY is not set); run it under Xvfb without one");
        SDL_Quit();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    int w = 0, h = 0;
    ModeSize(&w, &h);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (!g_windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (g_host_root) g_host_window = RootWindowId();
    if (g_host_window) {
        // The host's window keeps its size; the picture is scaled into it.
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
        g_window = SDL_CreateWindowFrom(reinterpret_cast<void*>(uintptr_t(g_host_window)));
    } else if (!g_windowed) {
        // Made at the desktop's size and corner, so that the screen is covered even where
        // no window manager carries out the full-screen request.
        SDL_DisplayMode desktop_mode{};
        if (SDL_GetDesktopDisplayMode(0, &desktop_mode) == 0) {
            w = desktop_mode.w;
            h = desktop_mode.h;
        }
        g_window = SDL_CreateWindow("Morvalendrix", 0, 0, w, h, flags | SDL_WINDOW_BORDERLESS);
    } else {
        g_window = SDL_CreateWindow("Morvalendrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    }
    if (!g_window) {
        Fail(std::string("cannot open a window: ") + SDL_GetError());
        SDL_Quit();
        return false;
    }
    s.gl = SDL_GL_CreateContext(g_window);
    if (!s.gl) {
        Fail(std::string("cannot use OpenGL 3: ") + SDL_GetError());
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(g_window, s.gl);
    SDL_GL_SetSwapInterval(0);   // the frame interval paces us, vsync or not
    int alpha_bits = 0;
    s.window_alpha = SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha_bits) == 0 && alpha_bits > 0;
    GlExtra& g = s.gx;
    if (!Load(g.GenFramebuffers, "glGenFramebuffers") || !Load(g.DeleteFramebuffers, "glDeleteFramebuffers") ||
        !Load(g.BindFramebuffer, "glBindFramebuffer") || !Load(g.FramebufferTexture2D, "glFramebufferTexture2D") ||
        !Load(g.BlitFramebuffer, "glBlitFramebuffer") ||
        !Load(g.CheckFramebufferStatus, "glCheckFramebufferStatus")) {
        Fail("OpenGL has no framebuffer objects");
        CloseScreen();
        return false;
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The program sets the cursor itself (hidden during drags).
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // A proportional face near the size the dialog layouts were made for, so labels fit
    // their controls; the built-in font is the fall-back.
    if (ImFont* font = io.Fonts->AddFontFromFileTTF(MRVX_FONT, 12.0f)) io.FontDefault = font;
    ImGui::StyleColorsClassic();
    ImGuiStyle& style = ImGui::GetStyle();
    // Menus and dialogs stand over the 3D picture and its texts: none of it may show
    // through them, and their frames must stand out against it.
    for (ImGuiCol c : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_MenuBarBg, ImGuiCol_TitleBg,
                       ImGuiCol_TitleBgActive, ImGuiCol_TitleBgCollapsed, ImGuiCol_Border})
        style.Colors[c].w = 1.0f;
    style.WindowRounding = 0;
    style.FrameRounding = 0;
    style.ScrollbarRounding = 0;
    ImGui_ImplSDL2_InitForOpenGL(g_window, s.gl);
    ImGui_ImplOpenGL3_Init("#version 130");
    s.opened = true;
    s.last_present = sys::Milliseconds() - kFrameInterval;
    FollowMode();
    return true;
}

void CloseScreen() {
    if (s.opened) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (s.gl) {
        FreePictureTextures();
        if (s.gx.DeleteFramebuffers) {
            if (s.picture_fbo) s.gx.DeleteFramebuffers(1, &s.picture_fbo);
        }
        if (s.picture_tex) glDeleteTextures(1, &s.picture_tex);
        SDL_GL_DeleteContext(s.gl);
    }
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    bool failed = s.failed;
    std::string failure = s.failure;
    bool installed = s.installed;
    s = Screen{};
    s.failed = failed;
    s.failure = failure;
    s.installed = installed;
}

void ProcessEvents(uint32_t wait_ms) {
    SDL_Event e;
    bool got = wait_ms > 0 ? SDL_WaitEventTimeout(&e, int(wait_ms)) == 1 : SDL_PollEvent(&e) == 1;
    while (got) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        HandleEvent(e);
        got = SDL_PollEvent(&e) == 1;
    }
    // Caps Lock counts as toggled whatever key turned it on, even one pressed elsewhere.
    if (s.opened) ReadCapsLock();
}

void Present(bool wait) {
    if (!s.opened) return;
    if (wait) {
        uint32_t since = sys::Milliseconds() - s.last_present;
        ProcessEvents(since < kFrameInterval ? kFrameInterval - since : 0);
    }
    ApplyCursor();
    DrawFrame();
}

void ModeSize(int* w, int* h) {
    *w = ui::ScreenWidth();
    *h = ui::ScreenHeight();
}

void WindowToMode(int wx, int wy, int* x, int* y) {
    int ww = 0, wh = 0, mw = 0, mh = 0;
    SDL_GetWindowSize(g_window, &ww, &wh);
    ModeSize(&mw, &mh);
    Letterbox box = FitPicture(mw, mh, ww, wh);
    *x = int(std::floor((wx - box.x) / box.scale));
    *y = int(std::floor((wy - box.y) / box.scale));
}

void ModeToWindow(int x, int y, int* wx, int* wy) {
    int ww = 0, wh = 0, mw = 0, mh = 0;
    SDL_GetWindowSize(g_window, &ww, &wh);
    ModeSize(&mw, &mh);
    Letterbox box = FitPicture(mw, mh, ww, wh);
    // The window pixel holding the mode pixel's centre, which WindowToMode maps back to
    // the same mode pixel: a warped pointer then reports exactly the point asked for.
    *wx = int(std::floor(box.x + (x + 0.5) * box.scale));
    *wy = int(std::floor(box.y + (y + 0.5) * box.scale));
}

}  // namespace detail

void UseHostWindow(uint64_t window_id, bool root) {
    g_host_window = window_id;
    g_host_root = root;
    g_windowed = false;
}

void Install(bool windowed) {
    g_windowed = windowed;
    s.installed = true;
    ui::SetFrontEnd(&kDesktop);
    // MIDI music sounds through FluidSynth's SDL driver, which needs SDL's audio started.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) av::SetMidiOutput(av::MidiOutput::Sdl);
}

bool Failed() { return s.failed; }
std::string FailureText() { return s.failure; }

void Shutdown() {
    av::SendMusicCommand("close all");   // its driver must not outlive SDL
    CloseAudio();
    CloseScreen();
    if (SDL_WasInit(0)) SDL_Quit();
}

void PresentNow() {
    if (EnsureOpen()) DrawFrame();
}

Letterbox FitPicture(int w, int h, int area_w, int area_h) {
    Letterbox box;
    if (w <= 0 || h <= 0 || area_w <= 0 || area_h <= 0) return box;
    box.scale = std::min(double(area_w) / w, double(area_h) / h);
    box.x = (area_w - w * box.scale) / 2;
    box.y = (area_h - h * box.scale) / 2;
    return box;
}

// Every 16-bit pixel's BGRA bytes, widened by repeating the top bits so full scale
// stays 255; one look-up per pixel keeps the frame cheap.
static const uint32_t* Rgb565Table() {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(65536);
        for (unsigned v = 0; v < 65536; ++v) {
            unsigned r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
            uint8_t px[4] = {uint8_t(b << 3 | b >> 2), uint8_t(g << 2 | g >> 4), uint8_t(r << 3 | r >> 2), 255};
            std::memcpy(&t[v], px, 4);
        }
        return t;
    }();
    return table.data();
}

void ConvertToBgra(const dd::Surface& src, std::vector<uint8_t>& out) {
    out.resize(size_t(src.width) * src.height * 4);
    uint8_t* o = out.data();
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* row = src.Row(y);
        switch (src.format) {
        case dd::PixelFormat::Rgb565: {
            const uint32_t* table = Rgb565Table();
            for (int x = 0; x < src.width; ++x, o += 4) {
                uint32_t v = table[unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8];
                std::memcpy(o, &v, 4);
            }
            break;
        }
        case dd::PixelFormat::Bgr888: {
            int x = 0;
            if constexpr (std::endian::native == std::endian::little) {
                // Four bytes at a time; the last pixel of a row is done alone so no read
                // runs past the row.
                for (; x + 1 < src.width; ++x, o += 4) {
                    uint32_t v;
                    std::memcpy(&v, row + 3 * x, 4);
                    v |= 0xFF000000u;
                    std::memcpy(o, &v, 4);
                }
            }
            for (; x < src.width; ++x, o += 4) {
                o[0] = row[3 * x];
                o[1] = row[3 * x + 1];
                o[2] = row[3 * x + 2];
                o[3] = 255;
            }
            break;
        }
        case dd::PixelFormat::Xrgb8888:
            // The picture is opaque whatever the unused byte holds.
            for (int x = 0; x < src.width; ++x, o += 4) {
                std::memcpy(o, row + 4 * x, 3);
                o[3] = 255;
            }
            break;
        }
    }
}

}  // namespace desktop
