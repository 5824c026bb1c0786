// Textures of objects: pictures with colour keys and alpha channels, the wraps that put
// them on, scrolling textures and chrome mappings that follow the view.
#include <strings.h>
#include <algorithm>
#include <cstring>
#include "app/helpers.h"
#include "app/process.h"
#include "media/media.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "scene/scene.h"

// Set to 1 when ApplyObjectTexture installs a chrome wrap on a slot, and cleared by each later
// call for that slot; ChromeStep drops itself from a frame whose flag is 0.
int ChromeActive[SLOT_ROWS];

static bool ValidSlot(int s) { return s >= 0 && s < SLOT_ROWS; }

static bool IsChrome(const ObjectParamsRecord& p) { return p.WrapMethod == WRAP_CHROME; }

// Gives WrapMethod as an offset 0..3 from WRAP_FLAT, else 0: WRAP_FLAT+2 gives 2, while
// WRAP_FLAT+2.5 truncates to 2, fails the equality test and gives 0.
static int WrapTypeOf(const ObjectParamsRecord& p) {
    int t = int(p.WrapMethod - WRAP_FLAT);
    return t >= 0 && t <= 3 && p.WrapMethod == WRAP_FLAT + float(t) ? t : 0;
}

// Looks for a missing referenced file beside the scene file (also with another case);
// false, with a message, when it is not there either.
static bool FindTextureFile(std::string& path) {
    std::string found = path;
    if (ResolveReferencedFile(found)) {
        path = found;
        return true;
    }
    if (!PackageMode) ShowMessage(0, "Texture file '%s' does not exist!", path.c_str());
    return false;
}

// Clearing the row first keeps the copy NUL-terminated; text longer than NAME_LENGTH-1 characters
// is cut.
static void StoreName(char (&row)[NAME_LENGTH], const std::string& text) {
    std::memset(row, 0, sizeof row);
    std::strncpy(row, text.c_str(), NAME_LENGTH - 1);
}

// Alpha a GDI pixel gives as an alpha source: the mean of its channels, truncated.
static uint32_t GreyAlpha(uint32_t bgr, bool invert) {
    // Channels 0x10, 0x20 and 0x30 sum to 96, giving 32, or 223 inverted; the inverted form
    // rounds, so a sum of 97 gives 32 plain but 222 inverted.
    uint32_t sum = (bgr & 0xFF) + (bgr >> 8 & 0xFF) + (bgr >> 16 & 0xFF);
    return invert ? 255 - (sum + 2) / 3 : sum / 3;
}

static bool IsBmpOrPpm(const std::string& path) {
    const std::string ext = sys::SplitPath(path).ext;
    return strcasecmp(ext.c_str(), ".bmp") == 0 || strcasecmp(ext.c_str(), ".ppm") == 0;
}

// Returns an empty Ref when the file is missing or any step fails; key -2 takes alpha from a grey
// picture, 0 and above clears one colour, and -1 leaves every pixel at the object's opacity.
rm::Ref<rm::Texture> MakeTexture(const std::string& texture_path, const std::string& alpha_path,
                                 float alpha_source, float invert, double key) {
    // The object's own transparency, from the alpha of its face colour.
    uint32_t face = ValidSlot(CurrentObject) ? GetFirstFaceColor(ObjectFrame[CurrentObject].get()) : 0xFF000000u;
    // A face alpha of 0x80 gives t=127 and pixel alpha 128; with no current object the face counts
    // as opaque, so t=0.
    const uint32_t t = 255 - (face >> 24);
    if (!FileExists(texture_path)) return {};
    // A colour key must be a colour; anything else below -2 or beyond 32 bits means none.
    if (key != -2 && (key < 0 || key > 4294967295.0)) key = -1;
    // Formats of the texture-loader plug-ins take the picture path below.
    dd::Picture picture, alpha_picture;
    const bool from_loader = !IsBmpOrPpm(texture_path) && LoadPictureWithPlugin(texture_path, picture);

    // Nothing per-pixel is needed here, so the library loads the file itself; key -2 never takes
    // this path.
    if (key == -1 && t == 0 && !from_loader) {
        rm::Ref<rm::Texture> tex;
        rm::LoadTexture(texture_path, tex);
        return tex;
    }
    std::string error;
    if (!from_loader && !dd::ReadBmp(texture_path, picture, error)) {
        ShowMessage(0, "Can Not Load Tex");
        return {};
    }
    // In alpha mode without a separate picture, each texture pixel gives its own grey as alpha.
    const bool other_alpha = key == -2 && alpha_source == ALPHA_FROM_PICTURE;
    if (other_alpha && !dd::ReadBmp(alpha_path, alpha_picture, error)) {
        ShowMessage(0, "Can Not Load aTex");
        return {};
    }
    dd::SurfaceRef surface;
    if (dd::CreateSurface(picture.width, picture.height, dd::PixelFormat::Xrgb8888, surface) != dd::Ok) {
        ShowMessage(0, "err 688");
        return {};
    }
    uint8_t* bits = nullptr;
    int pitch = 0;
    if (dd::Lock(*surface, &bits, &pitch) != dd::Ok) {
        ShowMessage(0, "err 688");
        return {};
    }
    const uint32_t k = uint32_t(key >= 0 ? key : 0);
    // Swaps the key's low and high bytes into the order of picture.At, so key 0x0000FF becomes
    // 0xFF0000.
    const uint32_t key_bgr = (k >> 16 & 0xFF) | (k & 0xFF00) | (k & 0xFF) << 16;
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* row = bits + size_t(y) * pitch;
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t c = picture.At(x, y) & 0xFFFFFF;
            uint32_t a;
            if (key == -2) {
                // An alpha picture smaller than the texture counts as black where it ends.
                uint32_t source = c;
                if (other_alpha)
                    source = x < alpha_picture.width && y < alpha_picture.height ? alpha_picture.At(x, y) : 0;
                a = GreyAlpha(source, invert == 1);
            } else if (key >= 0) {
                // A pixel equal to the key becomes fully transparent; all others carry the
                // object's opacity.
                a = c == key_bgr ? 0 : 255 - t;
            } else {
                a = 255 - t;
            }
            const uint32_t word = c | a << 24;
            // Rows advance by the pitch from Lock, which can be wider than width*4.
            std::memcpy(row + size_t(x) * 4, &word, 4);
        }
    }
    dd::Unlock(*surface);
    rm::Ref<rm::Texture> tex;
    if (rm::CreateTextureFromSurface(surface.get(), tex, rm::TexelOrder::Abgr, true) != rm::Ok) {
        ShowMessage(0, "err 456");
        return {};
    }
    tex->name = texture_path;   // saved meshes name their texture file
    return tex;
}

// Deleting the same callback and argument before adding it keeps repeated calls from stacking it;
// the slot rides in the pointer as an integer.
static void AttachMovingTexture(rm::Frame* frame, int s) {
    void* arg = reinterpret_cast<void*>(intptr_t(s));
    frame->DeleteMoveCallback(MovingTextureStep, arg);
    frame->AddMoveCallback(MovingTextureStep, arg);
}

// Works on CurrentObject; returns -1 with no object or nothing to apply, -2 when a file cannot be
// found or loaded, and 1 once the texture and wrap are set.
int ApplyObjectTexture() {
    const int s = CurrentObject;
    if (!ValidSlot(s) || !ObjectFrame[s]) return -1;
    ObjectParamsRecord& p = ObjectParams[s];
    TextureSourceRecord& source = ObjectTextureSource[s];
    rm::Frame* frame = ObjectFrame[s].get();
    std::string name = ObjectTextureName[s];
    if (name.empty() && source.UsePlugin == 0) return -1;

    const int plugin = source.PluginIndex;
    const bool plugin_background = plugin >= 0 && plugin < PLUGIN_SLOTS && PluginTable.Record[plugin].BackImage == 1;
    // No search or message when the plug-in draws the background or the texture is off; a found
    // path is stored, so later calls open it directly.
    if (!name.empty() && !FileExists(name) && !plugin_background && p.TextureOff == 0) {
        if (!FindTextureFile(name)) return -2;
        StoreName(ObjectTextureName[s], name);
    }
    if (IsChrome(p)) AttachMovingTexture(frame, s);

    rm::Ref<rm::Texture> texture;
    if (source.UsePlugin == 1) {
        texture = ObjectPluginTexture(s);
    } else {
        int video = -1;
        if (p.TextureOff == 0) {
            video = OpenVideoTexture(name, s);
            // A video texture takes the place of a picture; only an index inside VideoTextures is
            // used.
            if (video >= 0 && video < VIDEO_SLOTS) texture = VideoTextures[video].Texture;
        }
        ReleaseUnusedVideoTextures();
        if (video < 0 && p.TextureOff == 0 && !name.empty()) {
            std::string alpha = ObjectAlphaTextureName[s];
            if (p.UseAlphaChannel == 1) {
                if (p.AlphaSource == ALPHA_FROM_PICTURE && !FileExists(alpha)) {
                    if (!FindTextureFile(alpha)) return -2;
                    StoreName(ObjectAlphaTextureName[s], alpha);
                }
                // MakeTexture has said why already; this branch adds no message of its own.
                texture = MakeTexture(name, alpha, p.AlphaSource, p.InvertAlpha, -2);
                if (!texture) return -2;
            } else {
                texture = MakeTexture(name, alpha, p.AlphaSource, p.InvertAlpha, p.TransparentColor);
                if (!texture) {
                    ShowMessage(0, "Invalid Texture Format!");
                    return -2;
                }
            }
            // Only picture textures get these settings; plug-in and video textures keep their own.
            texture->SetColors(256);
            texture->SetShades(1);
        }
    }

    // The texture is empty here when TextureOff is set and no plug-in is used.
    ApplyTextureWrap(frame, texture.get(), WrapTypeOf(p));

    ChromeActive[s] = 0;
    if (IsChrome(p)) {
        rm::Frame* camera = TheRenderContext ? TheRenderContext->camera.get() : nullptr;
        // The wrap is built against the camera frame; ChromeStep reapplies it relative to the
        // object whenever the frame moves.
        rm::Ref<rm::Wrap> wrap = rm::CreateWrap(rm::WrapType::Chrome, camera, p.WrapOriginX, p.WrapOriginY,
                                                p.WrapOriginZ, p.WrapDirX, p.WrapDirY, p.WrapDirZ, p.WrapUpX,
                                                p.WrapUpY, p.WrapUpZ, p.TextureOriginU, p.TextureOriginV,
                                                p.TileU, p.TileV);
        if (rm::MeshBuilder* mb = GetMeshBuilder(frame)) {
            mb->SetTexture(texture.get());
            wrap->Apply(mb);
        }
        ChromeActive[s] = 1;
        // The frame's destroy callback gives this reference back.
        plat::AddRef(wrap.get());
        frame->AddMoveCallback(ChromeStep, wrap.get());
        frame->AddDestroyCallback(ReleaseWrap, wrap.get());
    }
    // Scrolling restarts at origin 0,0, and each MovingTextureStep then adds MoveSpeedU and
    // MoveSpeedV.
    if (p.MoveTexture == 1 && !IsChrome(p)) {
        p.TextureOriginU = 0;
        p.TextureOriginV = 0;
        AttachMovingTexture(frame, s);
    }
    return 1;
}

// Finds the slot from the frame, not from arg; once MoveTexture is off it removes itself but still
// scrolls in that step unless the wrap is chrome.
void MovingTextureStep(rm::Frame* frame, void* arg, float) {
    const int s = ObjectSlotOfFrame(frame);
    if (!ValidSlot(s)) {
        frame->DeleteMoveCallback(MovingTextureStep, arg);
        return;
    }
    ObjectParamsRecord& p = ObjectParams[s];
    if (p.MoveTexture != 1) frame->DeleteMoveCallback(MovingTextureStep, arg);
    // A chrome mapping is redone by its own step; a flat scroll would undo it.
    if (IsChrome(p)) return;
    p.TextureOriginU += p.MoveSpeedU;
    p.TextureOriginV += p.MoveSpeedV;
    const auto type = rm::WrapType(WrapTypeOf(p));
    for (const rm::Ref<rm::Object>& v : frame->GetVisuals()) {
        rm::MeshBuilder* mb = rm::AsMeshBuilder(v.get());
        if (!mb) continue;
        rm::Box box = mb->GetBox();
        // Tiling is divided by the mesh extent: width 4 with TileU 1 gives 0.25, height 2 with
        // TileV 1 gives 1.4/2 = 0.7; a sphere wrap keeps dx at 1.
        float dx = type == rm::WrapType::Sphere ? 1.0f : box.max.x - box.min.x;
        float dy = box.max.y - box.min.y;
        // !(d > 0) also catches NaN, so a flat or empty box never divides by zero.
        if (!(dx > 0)) dx = 1;
        if (!(dy > 0)) dy = 1;
        rm::Ref<rm::Wrap> wrap = rm::CreateWrap(type, nullptr, p.WrapOriginX, p.WrapOriginY, p.WrapOriginZ,
                                                p.WrapDirX, p.WrapDirY, p.WrapDirZ, p.WrapUpX, p.WrapUpY,
                                                p.WrapUpZ, p.TextureOriginU, p.TextureOriginV,
                                                p.TileU / dx, p.TileV * 1.4f / dy);
        wrap->Apply(mb);
    }
}

// Reapplies the wrap passed as arg to each mesh of the frame, and removes itself when the frame
// has no slot or its ChromeActive flag was cleared.
void ChromeStep(rm::Frame* frame, void* arg, float) {
    const int s = ObjectSlotOfFrame(frame);
    if (!ValidSlot(s) || ChromeActive[s] == 0) {
        frame->DeleteMoveCallback(ChromeStep, arg);
        return;
    }
    const rm::Wrap* wrap = static_cast<const rm::Wrap*>(arg);
    for (const rm::Ref<rm::Object>& v : frame->GetVisuals())
        if (rm::MeshBuilder* mb = rm::AsMeshBuilder(v.get())) wrap->ApplyRelative(frame, mb);
}

// Runs when the frame is destroyed and gives back the reference taken before the callbacks were
// added.
void ReleaseWrap(rm::Object*, void* wrap) { plat::Release(static_cast<rm::Wrap*>(wrap)); }
