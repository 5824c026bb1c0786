// The window, the OpenGL picture of the primary surface and the frame loop of the
// desktop front end.
#include <SDL.h>
#include <SDL_opengl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imgui.h"
#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "platform/frontend/desktop/internal.h"
#include "platform/sys/sys.h"

namespace desktop {
namespace detail {

SDL_Window* g_window = nullptr;
bool g_windowed = false;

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
    // The picture as uploaded, and the display-mode-sized canvas ImGui draws on.
    GLuint picture_tex = 0, picture_fbo = 0, canvas_tex = 0, canvas_fbo = 0;
    int picture_w = 0, picture_h = 0, canvas_w = 0, canvas_h = 0;
    const dd::Surface* last_surface = nullptr;
    bool have_picture = false;
    std::vector<uint8_t> rgba;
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

void MakeTarget(GLuint& tex, GLuint& fbo, int w, int h) {
    if (!tex) glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (!fbo) s.gx.GenFramebuffers(1, &fbo);
    s.gx.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    s.gx.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    s.gx.BindFramebuffer(GL_FRAMEBUFFER, 0);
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
    if (s.canvas_w != w || s.canvas_h != h) {
        MakeTarget(s.canvas_tex, s.canvas_fbo, w, h);
        s.canvas_w = w;
        s.canvas_h = h;
    }
}

// Takes a new picture from the primary surface when one was presented.
void UploadPicture() {
    dd::SurfaceRef primary = dd::PrimarySurface();
    if (!primary || primary->pixels.empty()) {
        s.have_picture = false;
        return;
    }
    dd::Surface& p = *primary;
    bool changed = p.ready_to_present || s.last_surface != &p || p.width != s.picture_w || p.height != s.picture_h;
    if (!changed && s.have_picture) return;
    if (p.width != s.picture_w || p.height != s.picture_h) {
        MakeTarget(s.picture_tex, s.picture_fbo, p.width, p.height);
        s.picture_w = p.width;
        s.picture_h = p.height;
    }
    ConvertToRgba(p, s.rgba);
    glBindTexture(GL_TEXTURE_2D, s.picture_tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, s.rgba.data());
    p.ready_to_present = false;
    s.last_surface = &p;
    s.have_picture = true;
}

void DrawFrame() {
    FollowMode();
    UploadPicture();

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // ImGui works in the display mode's pixels, like the program's own coordinates.
    io.DisplaySize = ImVec2(float(s.canvas_w), float(s.canvas_h));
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

    s.gx.BindFramebuffer(GL_FRAMEBUFFER, s.canvas_fbo);
    glViewport(0, 0, s.canvas_w, s.canvas_h);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (s.have_picture) {
        // Texture rows are top row first: the blit turns them upright.
        s.gx.BindFramebuffer(GL_READ_FRAMEBUFFER, s.picture_fbo);
        s.gx.BlitFramebuffer(0, 0, s.picture_w, s.picture_h, 0, s.canvas_h, s.canvas_w, 0, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        s.gx.BindFramebuffer(GL_FRAMEBUFFER, s.canvas_fbo);
    }
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(g_window, &dw, &dh);
    s.gx.BindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    Letterbox box = FitPicture(s.canvas_w, s.canvas_h, dw, dh);
    int x0 = int(std::lround(box.x)), x1 = int(std::lround(box.x + s.canvas_w * box.scale));
    int y0 = int(std::lround(box.y)), y1 = int(std::lround(box.y + s.canvas_h * box.scale));
    s.gx.BindFramebuffer(GL_READ_FRAMEBUFFER, s.canvas_fbo);
    s.gx.BlitFramebuffer(0, 0, s.canvas_w, s.canvas_h, x0, dh - y1, x1, dh - y0, GL_COLOR_BUFFER_BIT,
                         (x1 - x0 == s.canvas_w && y1 - y0 == s.canvas_h) ? GL_NEAREST : GL_LINEAR);
    s.gx.BindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(g_window);
    s.last_present = sys::Milliseconds();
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

const ui::FrontEnd kDesktop = {
    "desktop", Pump, ModalStep, ChooseFile, ChooseColor, Beep, WarpCursor,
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
    g_window = SDL_CreateWindow("Morvalendrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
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
    ImGui::StyleColorsClassic();
    ImGuiStyle& style = ImGui::GetStyle();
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
        if (s.gx.DeleteFramebuffers) {
            if (s.picture_fbo) s.gx.DeleteFramebuffers(1, &s.picture_fbo);
            if (s.canvas_fbo) s.gx.DeleteFramebuffers(1, &s.canvas_fbo);
        }
        if (s.picture_tex) glDeleteTextures(1, &s.picture_tex);
        if (s.canvas_tex) glDeleteTextures(1, &s.canvas_tex);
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
    *wx = int(std::lround(box.x + (x + 0.5) * box.scale));
    *wy = int(std::lround(box.y + (y + 0.5) * box.scale));
}

}  // namespace detail

void Install(bool windowed) {
    g_windowed = windowed;
    s.installed = true;
    ui::SetFrontEnd(&kDesktop);
}

bool Failed() { return s.failed; }
std::string FailureText() { return s.failure; }

void Shutdown() {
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

// Every 16-bit pixel's RGBA bytes, widened by repeating the top bits so full scale
// stays 255; one look-up per pixel keeps the frame cheap.
static const uint32_t* Rgb565Table() {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(65536);
        for (unsigned v = 0; v < 65536; ++v) {
            unsigned r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
            uint8_t px[4] = {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255};
            std::memcpy(&t[v], px, 4);
        }
        return t;
    }();
    return table.data();
}

void ConvertToRgba(const dd::Surface& src, std::vector<uint8_t>& out) {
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
        case dd::PixelFormat::Bgr888:
            for (int x = 0; x < src.width; ++x, o += 4) {
                o[0] = row[3 * x + 2];
                o[1] = row[3 * x + 1];
                o[2] = row[3 * x];
                o[3] = 255;
            }
            break;
        case dd::PixelFormat::Xrgb8888:
            // The picture is opaque whatever the unused byte holds.
            for (int x = 0; x < src.width; ++x, o += 4) {
                o[0] = row[4 * x + 2];
                o[1] = row[4 * x + 1];
                o[2] = row[4 * x];
                o[3] = 255;
            }
            break;
        }
    }
}

}  // namespace desktop
