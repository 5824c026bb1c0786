// The display mode of this run: the picture's size and depth, the overlay text's scale, and
// the switch between modes that the editor's commands and start-up both use.
#pragma once
#include "platform/ui/ui.h"

extern int DisplayWidth;
extern int DisplayHeight;
extern int ColorDepth;
extern double TextScale;             // 0.625, 0.781, 1.0 for widths 640, 800, 1024
// The overlay text font: a cell height and weight for dd::SelectFont; height 0 = none.
struct OverlayFontInfo {
    int height = 0;
    int weight = 0;
};
extern OverlayFontInfo OverlayFont;
extern int ScrollBarMargin;          // horizontal scroll-bar arrow + 1
extern int ClientTopOffset;          // where the picture starts below the menu bar

void SetDisplayMode(ui::Window window, struct RenderContext* context, int width, int height,
                    int pass, int depth);
