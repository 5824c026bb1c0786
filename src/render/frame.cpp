// One frame: advance the scene, render it, draw the overlays, present.
#include <cstdarg>
#include <cstdio>
#include "anim/anim.h"
#include "app/display.h"
#include "app/process.h"
#include "app/settings.h"
#include "editor/editor.h"
#include "media/media.h"
#include "platform/sys/sys.h"
#include "render/render.h"

// Null until a context is installed; every function here that reads it returns early when it is
// null.
RenderContext* TheRenderContext = nullptr;
// While this is 0, RenderFrame returns 1 at once and draws nothing, so a paused render still
// counts as success.
int RenderEnabled = 1;
// Written by MeasureFrameRate as frames per 10 ms; the start value of 30 only seeds SpeedFactor
// before the first measurement.
float FrameRate = 30.0f;
float DisplayedFrameRate = 30.0f;
// Counts frames between latches of DisplayedFrameRate: it climbs from 0 to 11, and the next frame
// copies FrameRate and resets it, one copy every twelfth frame.
static int LatchCounter = 0;
float SpeedFactor = 1.0f;
float FrameCount = 0;
// Frame count and millisecond time of the last rate sample; MeasureFrameRate measures from these.
static float LastFrameCount = 0, LastMeasureTime = 0;
int TransformBarHeight = 0;
ui::Window TransformBarWindow = 0;

// Indexed by view number 0 to 8, each name fitting in 9 characters plus the terminator; entry 0 is
// the fallback for any view out of range.
static const char ViewNames[9][10] = {"NULL", "Main", "Free(1) ", "Free(2) ", "Free(3) ",
                                      "FRONT", "TOP", "RIGHT", "LEFT"};

// Every coordinate scaled by the text scale is cut toward zero.
static int Scaled(double v) { return int(v * TextScale); }

void ClearBackBuffer() {
    RenderContext* rc = TheRenderContext;
    if (!rc || !rc->back_buffer || !rc->scene) return;
    const rm::Color c = rc->scene->GetSceneBackground();
    // At 24 and 32 bits the 0x00RRGGBB colour is used as it is; at other depths it is packed as
    // 5-6-5. For example 0xFF8040 gives r 255>>3 = 31, g 128>>2 = 32 and b 64>>3 = 8, so the fill
    // is 0xFC08.
    uint32_t fill = c;
    if (ColorDepth != 24 && ColorDepth != 32) {
        const int r = int(((c >> 16) & 0xFF) / 255.0f * 255), g = int(((c >> 8) & 0xFF) / 255.0f * 255),
                  b = int((c & 0xFF) / 255.0f * 255);
        fill = uint32_t(r >> 3 << 11 | g >> 2 << 5 | b >> 3);
    }
    dd::FillRect(*rc->back_buffer, nullptr, fill);
}

static int WindowHeight(ui::Window w) { return ui::GetWindowRect(w).Height(); }

// The attribute lets the compiler check the variadic arguments against the format string, which is
// parameter 5, with the values from parameter 6 on.
static void AddLine(OverlayText& o, int x, int y, uint32_t color, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
static void AddLine(OverlayText& o, int x, int y, uint32_t color, const char* format, ...) {
    // Lines past OVERLAY_LINES (6) are dropped without notice.
    if (o.count >= OVERLAY_LINES) return;
    OverlayLine& line = o.lines[o.count++];
    line.x = x;
    line.y = y;
    line.color = color;
    va_list args;
    va_start(args, format);
    // vsnprintf cuts text longer than 95 characters and always ends it with a terminator.
    std::vsnprintf(line.text, sizeof line.text, format, args);
    va_end(args);
}

// Resets the count first, so this overlay holds at most the one FPS line. DisplayedFrameRate is
// frames per 10 ms, so times 100 it is frames per second: 0.3 shows as 30.
void ComposeSaverOverlay(OverlayText& o) {
    o.count = 0;
    if (SaverSettings.ShowFrameRate != 0)
        AddLine(o, Scaled(20), Scaled(20), 0x0000FF, "FPS:%d", int(DisplayedFrameRate * 100));
}

// The count stays 0 in play mode or without scene or camera, and DrawOverlay then draws nothing.
void ComposeEditorOverlay(OverlayText& o, int width, int height) {
    o.count = 0;
    RenderContext* rc = TheRenderContext;
    if (PlayMode != 0 || !rc || !rc->scene || !rc->camera) return;
    rm::Frame* scene = rc->scene.get();
    AddLine(o, Scaled(10), Scaled(20), 0x0000FF, "FPS:%d", int(DisplayedFrameRate * 100));
    if (RightDragActive && DraggedFrame) {
        rm::Vector p = DraggedFrame->GetPosition(scene);
        // These lines sit above the bottom edge: with height 600 and text scale 1 the position
        // line is at y 470 and the offset line at 495.
        AddLine(o, Scaled(10), int((height - 80) - 50 * TextScale), 0x0000FF,
                "Current Position X:%.2f Y:%.2f Z:%.2f", p.x, p.y, p.z);
        // Only for a pending undo record of kind 4 is the difference between the current position
        // and the record's stored vector shown.
        if (PendingUndo.Kind == 4)
            AddLine(o, Scaled(10), int((height - 80) - 25 * TextScale), 0x0000FF, "Moved For  X:%.2f Y:%.2f Z:%.2f",
                    p.x - PendingUndo.Vec1[0], p.y - PendingUndo.Vec1[1], p.z - PendingUndo.Vec1[2]);
    }
    rm::Vector c = rc->camera->GetPosition(scene);
    // Views 9 and above are shifted down by 4, so 9 shows "FRONT" and 12 "LEFT"; 13 maps to 9,
    // which is out of range and shows "NULL".
    const int view = CurrentView < 9 ? CurrentView : CurrentView - 4;
    AddLine(o, Scaled(10), Scaled(50), 0x0000FF, "%s Camera Pos: X:%.2f Y:%.2f Z:%.2f",
            ViewNames[view >= 0 && view < 9 ? view : 0], c.x, c.y, c.z);
    if (Recording == 1) {
        // Placed 100 scaled units from the right edge; the "&Camera" line is 12 unscaled pixels
        // lower.
        AddLine(o, int(width - 100 * TextScale), Scaled(20), 0x0064FF, "REC Obj.");
        if (AnimateCamera == 1) AddLine(o, int(width - 100 * TextScale), Scaled(20) + 12, 0x0064FF, "&Camera");
    }
}

// One text context per overlay group, transparent background, the overlay font.
static void DrawOverlay(dd::Surface& back, const OverlayText& o) {
    // An empty overlay never opens a text context.
    if (o.count == 0) return;
    dd::TextContext* text = nullptr;
    // If the text context cannot be opened, the overlay is skipped silently and the frame still
    // presents.
    if (dd::BeginText(back, &text) != dd::Ok) return;
    dd::SetBackgroundOpaque(text, false);
    dd::SelectFont(text, OverlayFont.height, OverlayFont.weight);
    for (int i = 0; i < o.count; ++i) {
        dd::SetTextColor(text, o.lines[i].color);
        dd::DrawText(text, o.lines[i].x, o.lines[i].y, o.lines[i].text);
    }
    dd::EndText(text);
}

static void MeasureFrameRate() {
    FrameCount += 1;
    const float now = float(sys::Milliseconds());
    // Samples only once more than 10 ms have passed. The rate is the frames counted since the last
    // sample times 10, divided by the elapsed ms: 1 frame in 33 ms gives about 0.30, which shows
    // as 30 FPS.
    if (now - LastMeasureTime > 10) {
        FrameRate = (FrameCount - LastFrameCount) * 10 / (now - LastMeasureTime);
        LastMeasureTime = now;
        LastFrameCount = FrameCount;
    }
}

// Steps in order: latch the shown rate, check the context, lay out the bars, clear, derive the
// speed, update videos and plugins, move, render, update the device, draw both overlays, present,
// measure. Any missing piece or failing render call returns 0 before presenting, and then no frame
// is counted.
int RenderFrame() {
    if (RenderEnabled == 0) return 1;
    // Latching before the context check keeps the counter running even on frames that return 0.
    if (LatchCounter > 10) {
        DisplayedFrameRate = FrameRate;
        LatchCounter = 0;
    } else {
        ++LatchCounter;
    }
    RenderContext* rc = TheRenderContext;
    if (!rc || !rc->primary || !rc->back_buffer || !rc->device || !rc->viewport || !rc->scene || !rc->camera)
        return 0;
    const int width = ui::ScreenWidth(), height = ui::ScreenHeight();

    // Bars count only in edit mode (PlayMode 0); in any other mode both heights are 0.
    TransformBarHeight = PlayMode == 0 && TransformBarShown && TransformBarWindow ? WindowHeight(TransformBarWindow) : 0;
    // In play mode the key bar dialog is ended on every frame where its window still exists.
    if (KeyBarWindow && PlayMode == 1) ui::EndDialog(KeyBarWindow, 1);
    const int key_bar = PlayMode == 0 && KeyBarWindow ? WindowHeight(KeyBarWindow) - ClientTopOffset : 0;
    // The presented height is the screen height less the scroll-bar margin, the client top offset
    // and both bars, plus 1.
    const dd::Rect present{0, 0, width, height - ScrollBarMargin - ClientTopOffset + 1 - TransformBarHeight - key_bar};

    ClearBackBuffer();
    // At a measured 0.3 (30 FPS) this gives 30 / 4 = 7.5, which is clamped to 2; the clamp stops
    // applying only from FrameRate 1.4 (140 FPS) up, and at 3 the factor is about 0.97.
    SpeedFactor = 30 / (FrameRate * 10 + 1);
    if (SpeedFactor > 2.0f) SpeedFactor = 2.0f;

    for (int v = 0; v < VIDEO_SLOTS; ++v) {
        // Slots not in use are skipped; after the update, InUse is checked again and the texture
        // must be non-null before it is marked changed.
        if (VideoTextures[v].InUse <= 0) continue;
        UpdateVideoFrame(v);
        if (VideoTextures[v].InUse > 0 && VideoTextures[v].Texture) VideoTextures[v].Texture->Changed(true, false);
    }
    RenderPlugins();

    // The scene is advanced by SpeedFactor plus 0.01 per frame.
    if (rc->scene->Move(SpeedFactor + 0.01f) != rm::Ok) return 0;
    if (rc->viewport->Clear(rm::ClearTarget | rm::ClearZBuffer | rm::ClearDirtyRects) != rm::Ok) return 0;
    if (rc->viewport->Render(rc->scene.get()) != rm::Ok) return 0;
    if (rc->device->Update() != rm::Ok) return 0;

    // One static buffer serves both overlays in turn: each Compose call resets its count, and each
    // group is drawn before the buffer is reused.
    static OverlayText overlay;
    ComposeSaverOverlay(overlay);
    DrawOverlay(*rc->back_buffer, overlay);
    ComposeEditorOverlay(overlay, width, height);
    DrawOverlay(*rc->back_buffer, overlay);

    // Edit mode copies only the presented rectangle to the primary surface, below the top offset
    // and the transform bar; any other mode flips the whole buffer.
    if (PlayMode == 0) dd::CopyRect(*rc->primary, 0, ClientTopOffset + TransformBarHeight, *rc->back_buffer, present);
    else dd::Flip(*rc->primary, *rc->back_buffer);

    // Measuring after the present counts only frames that reached the screen.
    MeasureFrameRate();
    return 1;
}
