// Texture plug-ins: shared objects that draw an object's texture (".plg") or read texture
// files of other formats (".plo"). Objects with the same plug-in and identical settings
// share a slot; changing the settings of one of them gives it a slot of its own.
#include "media/media.h"

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include "app/helpers.h"
#include "app/process.h"
#include "media/plugin_abi.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "scene/scene.h"

// MrvxPluginRecord and PluginRecord must have the same size, because RecordOf hands a plug-in the
// table's PluginRecord bytes reinterpreted as an MrvxPluginRecord.
static_assert(sizeof(MrvxPluginRecord) == sizeof(PluginRecord));

// Runtime state for each slot, kept beside PluginTable by the same index: the loaded library, its
// settings bytes and its surfaces.
PluginRuntime PluginSlots[PLUGIN_SLOTS];
// Carries the settings from a shared slot that is being split to the nested RunPlugin call (mode
// -1) that loads the new slot; it is cleared on every pass through RunPlugin.
static std::unique_ptr<std::vector<uint8_t>> SavedPluginData;

// A plug-in may ask for a texture of any size; larger ones are refused like a failed surface.
constexpr int kMaxPluginSide = 4096;
// Settings blocks beyond this are a broken plug-in, not settings.
constexpr int kMaxPluginData = 1 << 20;

static bool ValidSlot(int slot) { return slot >= 0 && slot < PLUGIN_SLOTS; }

// The table keeps names in 20-byte fields that may have no terminating zero, so the length is
// capped at 20.
static std::string SlotName(int slot) {
    return std::string(PluginTable.PluginName[slot], strnlen(PluginTable.PluginName[slot], 20));
}

static MrvxPluginRecord* RecordOf(int slot) { return reinterpret_cast<MrvxPluginRecord*>(&PluginTable.Record[slot]); }

static void* WindowHandle() { return reinterpret_cast<void*>(uintptr_t(MainWindow)); }

// A plug-in is a file of the program's directory (or beside the scene): a bare name that
// fits the table, never a path that could reach elsewhere.
static bool PlainPluginName(const std::string& name) {
    return !name.empty() && name.size() < 20 && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name != "." && name != "..";
}

// Frees the module and resets the whole runtime record, so Library, LoadedName, Data and HasData
// all go back to their defaults.
static void FreeRuntime(int slot) {
    PluginRuntime& r = PluginSlots[slot];
    sys::FreeModule(r.Library);
    r = PluginRuntime{};
}

// Loads a plug-in into the given slot, or into the first free slot when slot is out of range. It
// returns the slot, or -1 after showing a message; on failure the slot's old library is kept.
int LoadPlugin(const std::string& name, int slot) {
    std::string path = ProgramPath(name);
    // If the file is not in the program directory, ResolveReferencedFile is asked about the path
    // before the load.
    if (PlainPluginName(name) && !FileExists(path)) ResolveReferencedFile(path);
    if (!ValidSlot(slot)) {
        slot = -1;
        // A slot is free only when it has no name in the table and no library in its runtime.
        for (int i = 0; i < PLUGIN_SLOTS && slot < 0; ++i)
            if (PluginTable.PluginName[i][0] == 0 && !PluginSlots[i].Library) slot = i;
        if (slot < 0) {
            ShowMessage(0, "Maximum # of plugins (20) are overloaded !!");
            return -1;
        }
    }
    // Names that fail PlainPluginName are never loaded and are reported like a failed load.
    void* library = PlainPluginName(name) ? sys::LoadModule(path) : nullptr;
    if (!library) {
        ShowMessage(0, "Error in loading plugin '%s'", name.c_str());
        return -1;
    }
    auto version = reinterpret_cast<MrvxVerFn>(sys::ModuleSymbol(library, "Ver"));
    // A missing Ver export is refused, and so is a Ver above 1; the new library is freed and the
    // slot is left as it was.
    if (!version || version() > 1) {
        sys::FreeModule(library);
        ShowMessage(0, "This version of mrvx is too old for this plugin !!");
        return -1;
    }
    // The old runtime is released only after the new library has passed every check.
    FreeRuntime(slot);
    PluginRuntime& r = PluginSlots[slot];
    r.Library = library;
    r.LoadedName = name;
    r.RenderEntry = sys::ModuleSymbol(library, "RenderPlug");
    // PlainPluginName keeps names under 20 characters, so after the clear the stored name always
    // ends in a zero byte.
    std::memset(PluginTable.PluginName[slot], 0, 20);
    std::memcpy(PluginTable.PluginName[slot], name.data(), name.size());
    return slot;
}

// Returns 1 when another object row uses the same plug-in slot. For example, rows 3 and 7 with
// PluginIndex 2 give 1 for each of them, and a row with index -1 gives 0.
int IsPluginShared(int s) {
    if (s < 0 || s >= SLOT_ROWS) return 0;
    const int index = ObjectTextureSource[s].PluginIndex;
    if (index < 0) return 0;
    for (int j = 0; j < SLOT_ROWS; ++j)
        if (j != s && ObjectTextureSource[j].PluginIndex == index) return 1;
    return 0;
}

// Loads the plug-in if needed, lets it set up its settings through InitPlug, and returns the slot
// the object should use: a new slot when shared settings were changed, or another slot when
// MergeDuplicatePlugin finds an identical one. Returns -1 on failure.
int RunPlugin(int slot, const std::string& name, int mode, int s) {
    // Nothing is drawn while a plug-in sets itself up; every way out draws again.
    RenderEnabled = 0;
    struct DrawAgain {
        ~DrawAgain() { RenderEnabled = 1; }
    } draw_again;
    const bool object = s >= 0 && s < SLOT_ROWS;
    // The record holds 60 characters of the texture name; a longer one cannot reach the plug-in.
    const size_t texture_length = object ? strnlen(ObjectTextureName[s], NAME_LENGTH - 1) : 0;
    // The record keeps 60 characters with no terminator, so a name of exactly 60 still fits.
    if (texture_length > sizeof PluginRecord::TextureName) {
        ShowMessage(0, "Texture file name '%s' is too long for a plugin (60 characters at most) !!",
                    std::string(ObjectTextureName[s], texture_length).c_str());
        return -1;
    }
    // A slot counts as loaded only with the library its name says (a scene loaded since may
    // name another one there).
    const bool loaded = ValidSlot(slot) && PluginSlots[slot].Library && PluginSlots[slot].LoadedName == SlotName(slot);
    if (!loaded) {
        if (ValidSlot(slot)) FreeRuntime(slot);
        slot = LoadPlugin(name, slot);
        if (slot < 0) return -1;
    } else if (Loading == 1) {
        return slot;
    }
    PluginRuntime& r = PluginSlots[slot];
    auto init = reinterpret_cast<MrvxInitPlugFn>(sys::ModuleSymbol(r.Library, "InitPlug"));
    auto data_size = reinterpret_cast<MrvxGetPlugDataSizeFn>(sys::ModuleSymbol(r.Library, "GetPlugDataSize"));
    // InitPlug is required; GetPlugDataSize is optional, and without it the settings block is 0
    // bytes.
    if (!init) {
        ShowMessage(0, "err 102");
        return -1;
    }

    int shared = mode >= 0 && object ? IsPluginShared(s) : 0;
    std::string kept_name;
    PluginRecord kept_record{};
    std::vector<uint8_t> kept_data;
    // The current name, record and settings are copied only when another object shares the slot
    // outside loading and settings already exist. In every other case shared is set to 0, so the
    // split below cannot happen.
    if (shared && Loading == 0 && r.HasData) {
        kept_name = SlotName(slot);
        kept_record = PluginTable.Record[slot];
        kept_data = r.Data;
    } else {
        shared = 0;
    }

    int size = data_size ? data_size() : 0;
    // A negative size or one above kMaxPluginData is treated as 0.
    if (size < 0 || size > kMaxPluginData) size = 0;
    // The settings are rebuilt as zeros only when their size changes or none exist yet; otherwise
    // InitPlug edits the current settings.
    if (size != PluginTable.PluginDataSize[slot] || !r.HasData) {
        PluginTable.PluginDataSize[slot] = size;
        r.Data.assign(size_t(size), 0);
        r.HasData = true;
    }
    // Only the nested call made for a split (mode -1) takes the saved settings. At most the
    // smaller of the two sizes is copied, so a size change truncates them or leaves trailing
    // zeros.
    if (SavedPluginData && mode == -1)
        std::copy_n(SavedPluginData->begin(), std::min(SavedPluginData->size(), r.Data.size()), r.Data.begin());
    SavedPluginData.reset();

    PluginRecord& record = PluginTable.Record[slot];
    bool name_changed = false;
    if (object) {
        // The extra zero byte makes the 60-character field usable as a C string for the
        // case-insensitive comparison.
        char name60[sizeof record.TextureName + 1] = {};
        std::memcpy(name60, record.TextureName, sizeof record.TextureName);
        const std::string texture(ObjectTextureName[s], texture_length);
        name_changed = strcasecmp(texture.c_str(), name60) != 0;
        std::memset(record.TextureName, 0, sizeof record.TextureName);
        std::memcpy(record.TextureName, texture.data(), texture.size());
    }
    // InitPlug receives the main window, the slot's record, the settings buffer with its size, and
    // the mode.
    init(WindowHandle(), RecordOf(slot), r.Data.data(), int32_t(r.Data.size()), mode);

    // If a shared setup changes the settings or the texture name, the slot gets its old settings
    // and record back. A nested call with slot -1 then loads the same plug-in into a free slot and
    // gives it the new settings. That call uses mode -1, so it cannot split again.
    if (shared && Loading == 0 && mode >= 0) {
        if (r.Data == kept_data && !name_changed) {
            // Nothing changed: the objects keep sharing.
        } else {
            // The settings now belong to this object alone: the others keep the old ones.
            SavedPluginData = std::make_unique<std::vector<uint8_t>>(r.Data);
            r.Data = kept_data;
            record = kept_record;
            return RunPlugin(-1, kept_name, -1, s);
        }
    }
    int use = slot;
    // Mode 1 skips merging, so the object stays on this slot even when another slot holds
    // identical settings.
    if (mode != 1) use = MergeDuplicatePlugin(slot);
    // Surfaces are made only when this object keeps its own slot and the slot has no texture yet.
    // A merged or still-shared slot keeps the surfaces it already has.
    if (!PluginSlots[use].Texture && use == slot && (!shared || Loading == 1) && object) {
        PluginTable.PluginOwner[use] = uint8_t(s);
        CreatePluginSurfaces(use);
    }
    return use;
}

// The owner's picture as 0xFFRRGGBB words, for plug-ins that draw over it: 1 made,
// 0 the picture is unreadable, -1 no surface for it.
static int MakeBackSurface(int slot, const std::string& path) {
    PluginRuntime& r = PluginSlots[slot];
    dd::Picture picture;
    std::string error;
    if (!dd::ReadBmp(path, picture, error)) {
        ShowMessage(0, "Can Not Load Tex");
        return 0;
    }
    r.BackSurface.reset();
    if (dd::CreateSurface(picture.width, picture.height, dd::PixelFormat::Xrgb8888, r.BackSurface) != dd::Ok) {
        ShowMessage(0, "Can not create backsurface for plugin:'%s'!!", SlotName(slot).c_str());
        return -1;
    }
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* row = r.BackSurface->Row(y);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t bgr = picture.At(x, y);
            const uint32_t word = 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
            std::memcpy(row + size_t(x) * 4, &word, 4);
        }
    }
    // The record takes the picture's size, so the texture made next matches the back surface that
    // RenderPlugins compares against.
    PluginTable.Record[slot].Width = picture.width;
    PluginTable.Record[slot].Height = picture.height;
    return 1;
}

// Rebuilds the slot's texture at the record's size, plus the back surface for the owner's picture
// when the record asks for one (BackImage 1).
void CreatePluginSurfaces(int slot) {
    if (!ValidSlot(slot)) return;
    PluginRuntime& r = PluginSlots[slot];
    PluginRecord& record = PluginTable.Record[slot];
    r.Texture.reset();
    const int owner = PluginTable.PluginOwner[slot];
    int back = 0;
    // An unreadable picture leaves the plug-in without one rather than without a texture.
    const std::string picture = owner < SLOT_ROWS ? std::string(ObjectTextureName[owner], strnlen(ObjectTextureName[owner], NAME_LENGTH)) : "";
    if (record.BackImage == 1 && !picture.empty() && FileExists(picture)) back = MakeBackSurface(slot, picture);
    // If the picture reads but no back surface can be made, the slot is left with no texture at
    // all.
    if (back < 0) return;
    if (back == 0) {
        record.BackImage = 0;
        r.BackSurface.reset();
    }
    const int w = record.Width, h = record.Height;
    dd::SurfaceRef surface;
    // Each side must lie between 1 and kMaxPluginSide; a size of 0 or 5000 gets the same message
    // as a failed surface.
    if (w <= 0 || h <= 0 || w > kMaxPluginSide || h > kMaxPluginSide ||
        dd::CreateSurface(w, h, dd::PixelFormat::Xrgb8888, surface) != dd::Ok) {
        ShowMessage(0, "Can not create surface for plugin:'%s'!!", SlotName(slot).c_str());
        return;
    }
    // The texture starts opaque black, so nothing undrawn shows before the first RenderPlugins.
    dd::FillRect(*surface, nullptr, 0xFF000000u);
    if (rm::CreateTextureFromSurface(surface.get(), r.Texture, rm::TexelOrder::Argb, true) != rm::Ok) {
        ShowMessage(0, "Can not create texture from surface %d for plugin : '%s'", slot, SlotName(slot).c_str());
        r.Texture.reset();
        return;
    }
    // Drawn in its own colours, like the pictures the object properties put on.
    r.Texture->SetColors(256);
    r.Texture->SetShades(1);
}

// Finds the first other loaded slot, in index order, with the same positive PluginId, the same
// data size and byte-equal settings. When one exists, this slot is unloaded and that slot's index
// is returned; slots with no settings are never merged.
int MergeDuplicatePlugin(int slot) {
    if (!ValidSlot(slot) || PluginTable.PluginDataSize[slot] <= 0) return slot;
    const int id = PluginTable.Record[slot].PluginId;
    if (id <= 0) return slot;
    for (int i = 0; i < PLUGIN_SLOTS; ++i) {
        if (i == slot || !PluginSlots[i].Library || PluginTable.Record[i].PluginId != id) continue;
        if (PluginTable.PluginDataSize[i] != PluginTable.PluginDataSize[slot]) continue;
        if (PluginSlots[i].Data != PluginSlots[slot].Data) continue;
        UnloadPlugin(slot);
        return i;
    }
    return slot;
}

// Clears the runtime and every table field for the slot, so LoadPlugin sees it as free again and
// no merge can match it.
void UnloadPlugin(int slot) {
    if (!ValidSlot(slot)) return;
    FreeRuntime(slot);
    std::memset(PluginTable.PluginName[slot], 0, 20);
    PluginTable.PluginLibrary[slot] = 0;
    PluginTable.PluginTexture[slot] = 0;
    PluginTable.RenderEntry[slot] = 0;
    PluginTable.PluginDataSize[slot] = 0;
    PluginTable.Record[slot].PluginId = 0;
}

// Unloads every named or loaded slot that no object row points to, whether or not the object's
// UsePlugin is on.
void UnloadUnusedPlugins() {
    for (int i = 0; i < PLUGIN_SLOTS; ++i) {
        if (PluginTable.PluginName[i][0] == 0 && !PluginSlots[i].Library) continue;
        bool used = false;
        for (int j = 0; j < SLOT_ROWS && !used; ++j) used = ObjectTextureSource[j].PluginIndex == i;
        if (!used) UnloadPlugin(i);
    }
}

// Detaches the object from its plug-in. When no other row still uses the slot, its settings are
// dropped before UnloadUnusedPlugins frees it.
void ReleaseObjectPlugin(int s) {
    if (s < 0 || s >= SLOT_ROWS) return;
    const int index = ObjectTextureSource[s].PluginIndex;
    ObjectTextureSource[s].UsePlugin = 0;
    ObjectTextureSource[s].PluginIndex = -1;
    if (ValidSlot(index)) {
        bool used = false;
        for (int j = 0; j < SLOT_ROWS && !used; ++j) used = ObjectTextureSource[j].PluginIndex == index;
        if (!used) {
            PluginSlots[index].Data.clear();
            PluginSlots[index].HasData = false;
            PluginTable.PluginDataSize[index] = -1;
        }
    }
    UnloadUnusedPlugins();
}

// ---- texture loaders (".plo") ----------------------------------------------------------------

static std::vector<std::string> LoaderFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    // A directory error ends the scan and keeps what was already found.
    for (std::filesystem::directory_iterator it(ProgramDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".plo") == 0)
            files.push_back(it->path().string());
    }
    // Sorting fixes the loader order, so when two loaders claim the same extension, the first by
    // path always wins.
    std::sort(files.begin(), files.end());
    return files;
}

// The loader's list, entry by entry up to "@"; every entry cut to its 10 characters.
static std::vector<std::string> ExtensionList(void* library) {
    // The list is ten fields of 10 bytes each; for example, ".tga" then "@" gives one entry.
    auto list = reinterpret_cast<MrvxGetSupportedExtensionsFn>(sys::ModuleSymbol(library, "GetSupportedExtensions"));
    std::vector<std::string> out;
    const char* text = list ? list() : nullptr;
    if (!text) return out;
    char copy[100];
    std::memcpy(copy, text, sizeof copy);
    for (int i = 0; i < 10; ++i) {
        std::string entry(copy + i * 10, strnlen(copy + i * 10, 10));
        if (entry == "@") break;
        out.push_back(entry);
    }
    return out;
}

// Returns InitTex's result from the first loader whose list has the path's extension, or 0 when no
// loader claims it or the claiming loader has no InitTex. Each library is freed before the call
// returns.
int LoadTextureWithPlugin(const std::string& path, void* argument) {
    const std::string ext = sys::SplitPath(path).ext;
    for (const std::string& file : LoaderFiles()) {
        void* library = sys::LoadModule(file);
        if (!library) continue;
        const std::vector<std::string> list = ExtensionList(library);
        for (size_t i = 0; i < list.size(); ++i) {
            // A path with no extension never matches.
            if (ext.empty() || strcasecmp(list[i].c_str(), ext.c_str()) != 0) continue;
            auto init = reinterpret_cast<MrvxInitTexFn>(sys::ModuleSymbol(library, "InitTex"));
            int result = 0;
            if (init) {
                // The display is static so its address stays valid throughout InitTex. Its
                // callback expects argument to be a dd::Picture, and sizes the pixels as w*h
                // zeroed words.
                static const MrvxDisplay display = {
                    int32_t(sizeof(MrvxDisplay)),
                    [](void* arg, int32_t w, int32_t h) -> uint32_t* {
                        auto* picture = static_cast<dd::Picture*>(arg);
                        if (!picture || w <= 0 || h <= 0 || w > dd::kMaxPictureSide || h > dd::kMaxPictureSide)
                            return nullptr;
                        picture->width = w;
                        picture->height = h;
                        picture->source_bits = 32;
                        picture->pixels.assign(size_t(w) * h, 0);
                        return picture->pixels.data();
                    },
                };
                // The index passed is the extension's position in the loader's own list.
                result = init(int32_t(i), path.c_str(), argument, &display, WindowHandle());
            }
            sys::FreeModule(library);
            return result;
        }
        sys::FreeModule(library);
    }
    return 0;
}

bool LoadPictureWithPlugin(const std::string& path, dd::Picture& picture) {
    dd::Picture read;
    // Only a result of exactly 1 with a full w*h picture counts as read.
    if (LoadTextureWithPlugin(path, &read) != 1 || read.width <= 0 || read.pixels.size() != size_t(read.width) * read.height)
        return false;
    // Loaders hand over 0x00RRGGBB; pictures here are GDI colours, 0x00BBGGRR.
    for (uint32_t& p : read.pixels) p = (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    picture = std::move(read);
    return true;
}

// Collects each plain extension once, in loader order and upper case; for example ".tga" and
// ".TGA" give one ".TGA". Entries without a leading dot, and a lone ".", are skipped.
std::vector<std::string> PluginLoaderExtensions() {
    std::vector<std::string> out;
    for (const std::string& file : LoaderFiles()) {
        void* library = sys::LoadModule(file);
        if (!library) continue;
        for (std::string e : ExtensionList(library)) {
            for (char& c : e) c = char(std::toupper(static_cast<unsigned char>(c)));
            if (e.size() > 1 && e[0] == '.' && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
        }
        sys::FreeModule(library);
    }
    return out;
}

rm::Ref<rm::Texture> ObjectPluginTexture(int s) {
    if (s < 0 || s >= SLOT_ROWS) return {};
    // A reference, so the slot RunPlugin returns (a new one, a merged one or -1) is written back
    // into the object's row.
    int& index = ObjectTextureSource[s].PluginIndex;
    if (!ValidSlot(index) || PluginTable.PluginName[index][0] == 0) return {};
    const std::string name = SlotName(index);
    // RunPlugin runs only when the slot's library is missing or was loaded under another name.
    if (!PluginSlots[index].Library || PluginSlots[index].LoadedName != name) index = RunPlugin(index, name, 0, s);
    return ValidSlot(index) ? PluginSlots[index].Texture : rm::Ref<rm::Texture>{};
}

// ---- drawing ---------------------------------------------------------------------------------

void RenderPlugins() {
    // The plug-in receives the clock in milliseconds.
    const uint32_t now = uint32_t(VideoClock() * 1000.0f);
    for (int i = 0; i < PLUGIN_SLOTS; ++i) {
        PluginRuntime& r = PluginSlots[i];
        if (!r.Library || !r.RenderEntry || !r.Texture || !r.Texture->surface) continue;
        bool shown = false;
        // A plug-in draws only while some object has it switched on (UsePlugin 1).
        for (int j = 0; j < SLOT_ROWS && !shown; ++j)
            shown = ObjectTextureSource[j].UsePlugin == 1 && ObjectTextureSource[j].PluginIndex == i;
        if (!shown) continue;
        dd::Surface& surface = *r.Texture->surface;
        // The plug-in draws the record's size; a record changed since the surface was made
        // must not make it draw beyond the surface.
        MrvxPluginRecord record = *RecordOf(i);
        record.width = surface.width;
        record.height = surface.height;
        uint8_t* bits = nullptr;
        int pitch = 0;
        // A surface that fails to lock skips this slot for the frame.
        if (dd::Lock(surface, &bits, &pitch) != dd::Ok) continue;
        const uint32_t* back = r.BackSurface ? reinterpret_cast<const uint32_t*>(r.BackSurface->pixels.data()) : nullptr;
        const int back_pitch = r.BackSurface ? r.BackSurface->pitch : 0;
        // A back surface of another size is not passed, so the plug-in receives null.
        if (back && (r.BackSurface->width != surface.width || r.BackSurface->height != surface.height)) back = nullptr;
        reinterpret_cast<MrvxRenderPlugFn>(r.RenderEntry)(&record, r.Data.data(), int32_t(r.Data.size()),
                                                        reinterpret_cast<uint32_t*>(bits), pitch, back, back_pitch, now);
        dd::Unlock(surface);
        // Marks the texture as changed after the surface is unlocked.
        r.Texture->Changed(true, false);
    }
}
