// The object dialogs: properties ("WRAP"), rendering quality, normals, rotation, the
// picture preview and the colour chooser with its alpha field.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include "app/helpers.h"
#include "app/process.h"
#include "editor/editor.h"
#include "media/media.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "scene/lights.h"
#include "scene/scene.h"

// The colour being edited in the properties dialog; it reaches the object only when OK runs.
uint32_t DialogObjectColor = 0;
// Material values being edited, with emissive and specular channels on a 0 to 255 scale.
MaterialSettings DialogMaterial;
// Plug-in name picked in the list, at most 19 characters followed by a zero.
char SelectedPluginName[20];
// Alpha shared between ChooseColorWithAlpha and the chooser hook's field 714, from 0 to 255.
int ColorDialogAlpha = 255;

static std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Shows three decimals, the form ReadFloat compares against.
static void SetFloatText(ui::Window dialog, int id, float value) {
    ui::SetDlgItemText(dialog, id, Format("%.3f", value));
}

// A field left as it was shown keeps the stored value exactly; "%.3f" would round it.
static void ReadFloat(ui::Window dialog, int id, float& value) {
    // Example: a stored 0.12345 shows as "0.123" and stays 0.12345 when left alone; typed "0.5"
    // stores 0.5, and text that is no number stores 0.
    std::string text = ui::GetDlgItemText(dialog, id);
    if (text == Format("%.3f", value)) return;
    value = std::strtof(text.c_str(), nullptr);
}

// Indexes below SLOT_ROWS name object slots and 100 up to 100 + SLOT_ROWS - 1 name light slots, so
// 103 gives LightFrame[3]; any other index gives null.
static rm::Frame* SlotFrame(int index) {
    if (index >= 0 && index < SLOT_ROWS) return ObjectFrame[index].get();
    if (index >= 100 && index < 100 + SLOT_ROWS) return LightFrame[index - 100].get();
    return nullptr;
}

// Uses the same index ranges as SlotFrame and returns the rotation record of that object or light.
static SpinRecord* SpinOf(int index) {
    if (index >= 0 && index < SLOT_ROWS) return &ObjectRotation[index];
    if (index >= 100 && index < 100 + SLOT_ROWS) return &LightRotation[index - 100];
    return nullptr;
}

// Stores and starts the continuous rotation of an object or (index 100 and up) a light.
static void StoreRotation(int index, float x, float y, float z, float speed) {
    // Nothing is stored when the index has no frame or no record. A speed of 30 turns about 0.0174
    // radians, one degree, per tick.
    rm::Frame* frame = SlotFrame(index);
    SpinRecord* spin = SpinOf(index);
    if (!frame || !spin) return;
    *spin = SpinRecord{speed, x, y, z};
    // Degrees with pi taken as 3.14, spread over 30 ticks.
    frame->SetRotation(frame, x, y, z, float(speed * 0.017444444444444446 / 30));
}

// The command id sits in the low word of wparam.
static int CommandId(uintptr_t wparam) { return ui::LowWord(wparam); }

// The rotation fields of a dialog: axis x, y, z and speed, in that order of ids.
using SpinFields = int[4];

// Shows each value with three decimals in the order axis x, y, z, speed.
static void ShowSpinFields(ui::Window dialog, const SpinFields& ids, const SpinRecord& spin) {
    const float values[] = {spin.AxisX, spin.AxisY, spin.AxisZ, spin.Speed};
    for (int i = 0; i < 4; ++i) SetFloatText(dialog, ids[i], values[i]);
}

// Fields left as shown keep the stored values; the rotation starts at once.
static void ApplySpinFields(ui::Window dialog, const SpinFields& ids, int index) {
    // Starts from a copy of the stored record, so fields left as shown keep their exact values; an
    // unknown index or an empty slot does nothing.
    SpinRecord* spin = SpinOf(index);
    if (!spin || !SlotFrame(index)) return;
    SpinRecord v = *spin;
    ReadFloat(dialog, ids[0], v.AxisX);
    ReadFloat(dialog, ids[1], v.AxisY);
    ReadFloat(dialog, ids[2], v.AxisZ);
    ReadFloat(dialog, ids[3], v.Speed);
    StoreRotation(index, v.AxisX, v.AxisY, v.AxisZ, v.Speed);
}

// ---- colour chooser -----------------------------------------------------------------------------

intptr_t ChooseColorHook(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    // Hook of the colour chooser; on opening, field 714 shows the current alpha.
    if (kind == ui::MsgInitDialog) {
        ui::SetDlgItemText(dialog, 714, std::to_string(ColorDialogAlpha));
        return 1;
    }
    // On OK an empty field leaves the alpha as it was; up to three digits from 0 to 255 become the
    // new alpha, and anything else, such as "300" or "-5", puts the old value back into the field.
    if (kind == ui::MsgCommand && CommandId(wparam) == ui::IdOk) {
        std::string text = ui::GetDlgItemText(dialog, 714);
        if (text.empty()) return 1;
        bool digits = std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        int value = digits && text.size() <= 3 ? std::atoi(text.c_str()) : -1;
        if (value < 0 || value > 255) {
            ui::SetDlgItemText(dialog, 714, std::to_string(ColorDialogAlpha));
            return 1;
        }
        ColorDialogAlpha = value;
        return 1;
    }
    return 0;
}

// Swaps the first and third bytes and drops the top one, e.g. 0x80112233 becomes 0x00332211;
// applying it twice gives back the low 24 bits.
static uint32_t ToBgr(uint32_t argb) { return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16; }

// The top byte of *color seeds the alpha field; the chooser works in the swapped byte order, so
// the colour is converted in and back out and the hook's alpha is put on top. Example: 0x80FF0000
// opens as 0x0000FF with alpha 128 and comes back as 0x80FF0000 when that colour is kept. A null
// pointer or a cancelled chooser returns 0 and changes nothing.
int ChooseColorWithAlpha(ui::Window owner, uint32_t* color) {
    if (!color) return 0;
    ColorDialogAlpha = int(*color >> 24);
    ui::ColorRequest request;
    request.owner = owner;
    request.initial = ToBgr(*color);
    request.template_name = "ViewerChooseColor";
    request.hook = ChooseColorHook;
    std::optional<uint32_t> chosen = ui::ChooseColor(request);
    if (!chosen) return 0;
    *color = uint32_t(ColorDialogAlpha) << 24 | ToBgr(*chosen & 0xFFFFFF);
    return 1;
}

// The swatch control takes the swapped byte order, like the chooser.
void PaintColorSwatch(ui::Window control, uint32_t color) { ui::SetSwatchColor(control, ToBgr(color)); }

// ---- "SETREND" -------------------------------------------------------------------------------------

static const int ShadingButtons[] = {1221, 1220, 1222};   // Gouraud, Flat, Phong
static const int FillButtons[] = {1225, 1224, 1223};      // Solid, Wireframe, Points

// Returns the array position of the first checked button, or the old value truncated when none is
// checked; with ShadingButtons a checked 1221 gives 0.
static int CheckedIndex(ui::Window dialog, const int (&ids)[3], float fallback) {
    for (int i = 0; i < 3; ++i)
        if (ui::IsDlgButtonChecked(dialog, ids[i])) return i;
    return int(fallback);
}

intptr_t SetRenderQualityProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    // Only object slots 0 to SLOT_ROWS - 1 are edited; any other current object closes the dialog.
    const int s = CurrentObject;
    if (s < 0 || s >= SLOT_ROWS) {
        if (kind == ui::MsgInitDialog || kind == ui::MsgCommand) ui::EndDialog(dialog, 0);
        return 1;
    }
    ObjectParamsRecord& p = ObjectParams[s];
    if (kind == ui::MsgInitDialog) {
        // Values outside 0 to 2 leave the radio buttons as the template has them.
        if (p.Shading >= 0 && p.Shading <= 2) ui::CheckRadioButton(dialog, 1220, 1222, ShadingButtons[int(p.Shading)]);
        if (p.Fill >= 0 && p.Fill <= 2) ui::CheckRadioButton(dialog, 1223, 1225, FillButtons[int(p.Fill)]);
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    if (CommandId(wparam) == ui::IdOk) {
        p.Shading = float(CheckedIndex(dialog, ShadingButtons, p.Shading));
        p.Fill = float(CheckedIndex(dialog, FillButtons, p.Fill));
        // ApplyObjectQuality runs once both indexes are stored.
        ApplyObjectQuality(s);
        ui::EndDialog(dialog, 1);
    } else if (CommandId(wparam) == ui::IdCancel) {
        ui::EndDialog(dialog, 0);
    }
    return 1;
}

// ---- "GENNORM" ------------------------------------------------------------------------------------

intptr_t GenerateNormalsProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        ui::SetDlgItemText(dialog, 1097, "45");
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    if (CommandId(wparam) == ui::IdOk) {
        // Example: the default 45 gives 45/360*6.14, about 0.77 radians.
        const float angle = float(ui::GetDlgItemInt(dialog, 1097));
        // 6.14, not 2 pi: the crease angles of saved work depend on it.
        const float crease = angle / 360 * 6.14f;
        // Only a focused frame with a mesh builder changes; OK closes the dialog either way.
        if (rm::MeshBuilder* mb = GetMeshBuilder(FocusFrame.get())) mb->GenerateNormals(crease, rm::UseCreaseAngle);
        ui::EndDialog(dialog, 1);
    } else if (CommandId(wparam) == ui::IdCancel) {
        ui::EndDialog(dialog, 0);
    }
    return 1;
}

// ---- "ROTATE" ---------------------------------------------------------------------------------------

static const SpinFields RotateControls = {1045, 1046, 1047, 1048};

intptr_t RotateProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        // The fields stay as the template has them when CurrentObject maps to no rotation record.
        if (SpinRecord* spin = SpinOf(CurrentObject)) ShowSpinFields(dialog, RotateControls, *spin);
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    if (CommandId(wparam) == ui::IdOk) {
        // ApplySpinFields starts the rotation before the dialog closes.
        ApplySpinFields(dialog, RotateControls, CurrentObject);
        ui::EndDialog(dialog, 1);
    } else if (CommandId(wparam) == ui::IdCancel) {
        ui::EndDialog(dialog, 0);
    }
    return 1;
}

// ---- "PIC" --------------------------------------------------------------------------------------------

static bool ReadPicture(const std::string& path, dd::Picture& picture) {
    // The error text is dropped; only success counts.
    std::string error;
    return dd::ReadPicture(path, picture, error);
}

intptr_t PictureProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    if (kind == ui::MsgInitDialog) {
        // lparam carries the picture's path as a C string; a null path or an unreadable picture
        // closes the dialog with 0.
        const char* path = reinterpret_cast<const char*>(lparam);
        auto picture = std::make_shared<dd::Picture>();
        if (!path || !ReadPicture(path, *picture)) {
            ShowMessage(0, "Can Not Show Selected Picture");
            ui::EndDialog(dialog, 0);
            return 1;
        }
        // The dialog moves left and up by half the picture and takes its size. Example: a 200 by
        // 100 picture with the dialog at left 300, top 200 gives left 200, top 150, right 400,
        // bottom 250.
        ui::Rect r = ui::GetWindowRect(dialog);
        r.left -= picture->width / 2;
        r.top -= picture->height / 2;
        r.right = r.left + picture->width;
        r.bottom = r.top + picture->height;
        ui::SetWindowRect(dialog, r);
        ui::SetTopmost(dialog, true);
        // The picture control fills the dialog; the front end paints it on every frame.
        ui::Window view = ui::GetDlgItem(dialog, PICTURE_VIEW);
        ui::SetWindowRect(view, r);
        ui::SetControlPicture(view, std::move(picture));
        return 1;
    }
    // A click on the dialog or Cancel closes it.
    if (kind == ui::MsgLButtonDown || (kind == ui::MsgCommand && CommandId(wparam) == ui::IdCancel)) {
        ui::EndDialog(dialog, 1);
        return 1;
    }
    return 0;
}

// ---- "WRAP" ---------------------------------------------------------------------------------------------

struct FloatControl {
    // Pairs a dialog field with the ObjectParamsRecord member it shows, so one loop handles every
    // field in each direction.
    int id;
    float ObjectParamsRecord::*field;
};
static const FloatControl FloatControls[] = {
    {1027, &ObjectParamsRecord::WrapOriginX}, {1028, &ObjectParamsRecord::WrapOriginY},
    {1029, &ObjectParamsRecord::WrapOriginZ}, {1030, &ObjectParamsRecord::WrapDirX},
    {1031, &ObjectParamsRecord::WrapDirY},    {1032, &ObjectParamsRecord::WrapDirZ},
    {1033, &ObjectParamsRecord::WrapUpX},     {1034, &ObjectParamsRecord::WrapUpY},
    {1035, &ObjectParamsRecord::WrapUpZ},     {1046, &ObjectParamsRecord::TextureOriginU},
    {1047, &ObjectParamsRecord::TextureOriginV}, {1044, &ObjectParamsRecord::TileU},
    {1045, &ObjectParamsRecord::TileV},       {1048, &ObjectParamsRecord::MoveSpeedU},
    {1049, &ObjectParamsRecord::MoveSpeedV},
};
// These members hold 1 for a ticked box and 0 for a clear one.
static const FloatControl CheckControls[] = {
    {1076, &ObjectParamsRecord::InvertAlpha},
    {1079, &ObjectParamsRecord::UseAlphaChannel},
    {1081, &ObjectParamsRecord::MoveTexture},
};
struct RadioControl {
    int first, last;
    float ObjectParamsRecord::*field;
};
// The field holds the number of the checked button.
static const RadioControl RadioControls[] = {
    {1040, 1043, &ObjectParamsRecord::WrapMethod},
    {1077, 1078, &ObjectParamsRecord::AlphaSource},
};
// Rotation fields of the properties dialog in the order axis x, y, z, speed.
static const SpinFields RotationControls = {1150, 1153, 1154, 1155};

static void CopyName(char (&row)[NAME_LENGTH], const std::string& text) {
    // Clears the row, then copies at most NAME_LENGTH - 1 characters, so the row always ends in a
    // zero and longer text is cut.
    std::memset(row, 0, sizeof row);
    std::strncpy(row, text.c_str(), NAME_LENGTH - 1);
}

// -1, the value for no key, fails the test; any non-negative value up to the 32-bit range counts
// as a key colour.
static bool HasTransparentColor(float value) { return value >= 0 && value <= 4294967295.0f; }

void ExchangeObjectParams(ui::Window dialog, int direction) {
    // Direction 1 fills the dialog from the records; any other direction reads the dialog back
    // into them.
    const int s = CurrentObject;
    SpinRecord* spin = SpinOf(s);
    if (s < 0 || s >= SLOT_ROWS) {
        // A light: only the rotation belongs to it here.
        if (!spin) return;
    }
    // Only an object slot has a parameter record; for a light index p is null and just the
    // rotation is exchanged.
    ObjectParamsRecord* p = s >= 0 && s < SLOT_ROWS ? &ObjectParams[s] : nullptr;
    if (direction == 1) {
        if (p) {
            for (const FloatControl& c : FloatControls) SetFloatText(dialog, c.id, p->*c.field);
            for (const FloatControl& c : CheckControls) ui::CheckDlgButton(dialog, c.id, p->*c.field == 1);
            for (const RadioControl& r : RadioControls) {
                float v = p->*r.field;
                // A stored button number is checked only when it is a whole number within its
                // group.
                if (v >= r.first && v <= r.last && v == float(int(v))) ui::CheckRadioButton(dialog, r.first, r.last, int(v));
            }
            // Box 1151 stands for texture on, the opposite of TextureOff.
            ui::CheckDlgButton(dialog, 1151, p->TextureOff == 0);
            ui::CheckDlgButton(dialog, 1005, HasTransparentColor(p->TransparentColor));
            // The key shows as a whole number, "-1" when there is none.
            ui::SetDlgItemText(dialog, 1065, Format("%.0f", p->TransparentColor));
            ui::SetDlgItemText(dialog, 1197, ObjectFileName[s]);
            ui::SetDlgItemText(dialog, 1025, ObjectTextureName[s]);
            ui::SetDlgItemText(dialog, 1026, ObjectAlphaTextureName[s]);
            ui::CheckDlgButton(dialog, 1181, ObjectTextureSource[s].UsePlugin == 1);
        }
        if (spin) ShowSpinFields(dialog, RotationControls, *spin);
        return;
    }
    if (p) {
        for (const FloatControl& c : FloatControls) ReadFloat(dialog, c.id, p->*c.field);
        for (const FloatControl& c : CheckControls) p->*c.field = ui::IsDlgButtonChecked(dialog, c.id) ? 1.0f : 0.0f;
        // When several buttons of a group are checked the last one wins; when none is, the field
        // keeps its value.
        for (const RadioControl& r : RadioControls)
            for (int id = r.first; id <= r.last; ++id)
                if (ui::IsDlgButtonChecked(dialog, id)) p->*r.field = float(id);
        p->TextureOff = ui::IsDlgButtonChecked(dialog, 1151) ? 0.0f : 1.0f;
        // Clearing box 1005 stores -1; with the box ticked, the text is read only when it differs
        // from the shown whole number, so an unchanged key keeps its exact value.
        if (!ui::IsDlgButtonChecked(dialog, 1005)) {
            p->TransparentColor = -1;
        } else {
            std::string text = ui::GetDlgItemText(dialog, 1065);
            if (text != Format("%.0f", p->TransparentColor)) p->TransparentColor = std::strtof(text.c_str(), nullptr);
        }
        CopyName(ObjectTextureName[s], ui::GetDlgItemText(dialog, 1025));
        CopyName(ObjectAlphaTextureName[s], ui::GetDlgItemText(dialog, 1026));
        ObjectTextureSource[s].UsePlugin = ui::IsDlgButtonChecked(dialog, 1181) ? 1 : 0;
        ui::Window list = ui::GetDlgItem(dialog, 1180);
        // The plug-in name is kept only when a row is selected.
        int row = list ? ui::ListCurrent(list) : -1;
        if (row >= 0) {
            std::memset(SelectedPluginName, 0, sizeof SelectedPluginName);
            std::strncpy(SelectedPluginName, ui::ListText(list, row).c_str(), sizeof SelectedPluginName - 1);
        }
    }
    // Reading also stores and starts the rotation, for an object or a light.
    ApplySpinFields(dialog, RotationControls, s);
}

// Channels stored on the 0 to 255 scale become fractions, e.g. 255 gives 1.
static uint32_t MaterialColor(float r, float g, float b) { return rm::CreateColorRGB(r / 255, g / 255, b / 255); }

// Without a key the swatch is black.
static uint32_t TransparentSwatchColor(float value) { return HasTransparentColor(value) ? uint32_t(value) : 0; }

static void PaintSwatches(ui::Window dialog) {
    const MaterialSettings& m = DialogMaterial;
    PaintColorSwatch(ui::GetDlgItem(dialog, 1145), MaterialColor(m.EmissiveR, m.EmissiveG, m.EmissiveB));
    PaintColorSwatch(ui::GetDlgItem(dialog, 1156), MaterialColor(m.SpecularR, m.SpecularG, m.SpecularB));
    PaintColorSwatch(ui::GetDlgItem(dialog, 1148), DialogObjectColor);
    // A current object outside the object slots counts as having no key.
    float key = CurrentObject >= 0 && CurrentObject < SLOT_ROWS ? ObjectParams[CurrentObject].TransparentColor : -1;
    PaintColorSwatch(ui::GetDlgItem(dialog, 1015), TransparentSwatchColor(key));
}

static void FillPluginList(ui::Window dialog) {
    ui::Window list = ui::GetDlgItem(dialog, 1180);
    if (!list) return;
    ui::ListReset(list);
    std::vector<std::string> names;
    std::error_code ec;
    // Collects the names of regular files matching "*.plg" in the program folder; an error ends
    // the listing with what was found so far.
    for (std::filesystem::directory_iterator it(ProgramDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && ui::MatchesFilter(it->path().filename().string(), "*.plg"))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) ui::ListAddString(list, n);
    const int s = CurrentObject, plugin = s >= 0 && s < SLOT_ROWS ? ObjectTextureSource[s].PluginIndex : -1;
    int row = 0;
    // The row of the object's own plug-in is selected when its name, at most 20 characters, is in
    // the list; otherwise the first row is.
    if (plugin >= 0 && plugin < PLUGIN_SLOTS) {
        std::string own(PluginTable.PluginName[plugin], strnlen(PluginTable.PluginName[plugin], 20));
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == own) row = int(i);
    }
    if (!names.empty()) ui::ListSetCurrent(list, row);
}

// The plug-in's preview (mode 1) or configuration (mode 2).
static void RunObjectPlugin(int mode) {
    // Uses the name of the object's plug-in when its index is valid, else the name picked in the
    // list; the index RunPlugin returns replaces the stored one.
    const int s = CurrentObject;
    TextureSourceRecord& source = ObjectTextureSource[s];
    std::string name = source.PluginIndex >= 0 && source.PluginIndex < PLUGIN_SLOTS
                           ? std::string(PluginTable.PluginName[source.PluginIndex], strnlen(PluginTable.PluginName[source.PluginIndex], 20))
                           : std::string(SelectedPluginName, strnlen(SelectedPluginName, sizeof SelectedPluginName));
    source.PluginIndex = RunPlugin(source.PluginIndex, name, mode, s);
}

static void ShowPicture(ui::Window dialog, const std::string& path) {
    // The path's characters reach PictureProc through lparam.
    ui::DialogBox("PIC", dialog, PictureProc, reinterpret_cast<intptr_t>(path.c_str()));
}

static void ChooseTexture(ui::Window dialog, int field, const char* title, std::vector<ui::FileFilter> filter,
                          bool with_loaders = false) {
    // The texture loaders' formats are offered for textures, in an entry of their own.
    std::string loaders;
    // Each loader extension gets a leading "*" and they are joined with ";".
    if (with_loaders)
        for (const std::string& ext : PluginLoaderExtensions()) loaders += (loaders.empty() ? "*" : ";*") + ext;
    if (!loaders.empty()) filter.push_back({"Texture Loader Files (" + loaders + ")", loaders});
    // The chooser starts from the field's text and its answer goes back into the field.
    std::string path = ChooseFile(dialog, title, filter, CHOOSE_OPEN, ui::GetDlgItemText(dialog, field));
    ui::SetDlgItemText(dialog, field, path);
}

// Textures may also be PNG, JPEG or TGA pictures, as today's tools make them.
static const std::vector<ui::FileFilter> MediaFilter = {
    {"All Media Files (*.BMP;*.PPM;*.PNG;*.JPG;*.TGA;*.AVI)", "*.PPM;*.BMP;*.PNG;*.JPG;*.JPEG;*.TGA;*.AVI"},
    {"BMP Files (*.BMP)", "*.BMP"},
    {"PPM Files (*.PPM)", "*.PPM"},
    {"PNG, JPEG and TGA Files (*.PNG;*.JPG;*.TGA)", "*.PNG;*.JPG;*.JPEG;*.TGA"},
    {"AVI Files (*.AVI)", "*.AVI"},
};
static const std::vector<ui::FileFilter> PictureFilter = {
    {"All Picture Files (*.BMP;*.PPM;*.PNG;*.JPG;*.TGA)", "*.PPM;*.BMP;*.PNG;*.JPG;*.JPEG;*.TGA"},
    {"BMP Files (*.BMP)", "*.BMP"},
    {"PPM Files (*.PPM)", "*.PPM"},
    {"PNG, JPEG and TGA Files (*.PNG;*.JPG;*.TGA)", "*.PNG;*.JPG;*.JPEG;*.TGA"},
};

// Replaces the object's mesh with another X file; the old mesh stays when that fails.
static void SwapMesh(ui::Window dialog) {
    // Commands arrive only after ObjectPropertiesProc has checked CurrentObject and its frame.
    const int s = CurrentObject;
    rm::Frame* frame = ObjectFrame[s].get();
    RenderContext* context = TheRenderContext;
    const std::string current = ui::GetDlgItemText(dialog, 1197);
    std::string path = ChooseFile(dialog, "Select New Object", {{"X-Objects (*.X)", "*.X"}}, CHOOSE_OPEN, current);
    // The chooser gives the starting text back when cancelled.
    if (path == current || !FileExists(path) || !frame || !context || !context->scene) return;
    rm::Ref<rm::MeshBuilder> builder = rm::CreateMeshBuilder();
    if (!builder) {
        ShowMessage(0, "Failed the create a builder for the new mesh.\n");
        return;
    }
    // The file is loaded into a frame in the scene, copied into the new builder, and that frame
    // then leaves the scene.
    rm::Ref<rm::Frame> loaded = LoadXFileIntoFrame(path, context);
    if (!loaded) {
        ShowMessage(0, "Loading '%s' failed.", path.c_str());
        return;
    }
    builder->AddFrame(loaded.get());
    context->scene->DeleteChild(loaded.get());
    ui::SetDlgItemText(dialog, 1197, path);
    // The old mesh is removed from the frame itself, or, when that fails, from each child frame.
    if (rm::MeshBuilder* old = GetMeshBuilder(frame)) {
        rm::Ref<rm::MeshBuilder> keep(old);
        if (frame->DeleteVisual(old) != rm::Ok)
            for (const rm::Ref<rm::Frame>& child : frame->GetChildren()) child->DeleteVisual(old);
    }
    frame->AddVisual(builder.get());
    // The size step count restarts at 0 for the new mesh, and the quality settings are applied to
    // it.
    ObjectSizeSteps[s] = 0;
    CopyName(ObjectFileName[s], path);
    ApplyObjectQuality(s);
}

static void OpenObjectProperties(ui::Window dialog) {
    // The parameters are shown first; colour and material are then read from the frame into the
    // editing copies that the swatches and OK use.
    ExchangeObjectParams(dialog, 1);
    rm::Frame* frame = ObjectFrame[CurrentObject].get();
    DialogObjectColor = GetFirstFaceColor(frame);
    DialogMaterial = GetObjectMaterial(frame);
    SetFloatText(dialog, 1097, DialogMaterial.Power);
    FillPluginList(dialog);
    PaintSwatches(dialog);
}

static void UseObjectProperties(ui::Window dialog) {
    const int s = CurrentObject;
    rm::Frame* frame = ObjectFrame[s].get();
    // The colour reaches the frame before the fields are read.
    SetObjectColor(frame, DialogObjectColor);
    ExchangeObjectParams(dialog, 2);
    // A result of -2 keeps the dialog open and skips the material, though colour, fields and power
    // have been taken already.
    const int result = ApplyObjectTexture();
    ReadFloat(dialog, 1097, DialogMaterial.Power);
    if (result == -2) return;
    const MaterialSettings& m = DialogMaterial;
    SetObjectMaterial(frame, m.EmissiveR, m.EmissiveG, m.EmissiveB, m.SpecularR, m.SpecularG, m.SpecularB, m.Power);
    ui::EndDialog(dialog, 1);
}

static void ChooseMaterialColor(ui::Window dialog, float& r, float& g, float& b) {
    // The chooser opens with full alpha; only red, green and blue come back, scaled to 0 to 255.
    uint32_t c = 0xFF000000u | MaterialColor(r, g, b);
    if (!ChooseColorWithAlpha(dialog, &c)) return;
    r = rm::GetRed(c) * 255;
    g = rm::GetGreen(c) * 255;
    b = rm::GetBlue(c) * 255;
    PaintSwatches(dialog);
}

static void ObjectPropertiesCommand(ui::Window dialog, int id) {
    const int s = CurrentObject;
    ObjectParamsRecord& p = ObjectParams[s];
    switch (id) {
    case 1149:
        if (ChooseColorWithAlpha(dialog, &DialogObjectColor)) PaintSwatches(dialog);
        break;
    case 1146: ChooseMaterialColor(dialog, DialogMaterial.EmissiveR, DialogMaterial.EmissiveG, DialogMaterial.EmissiveB); break;
    case 1147: ChooseMaterialColor(dialog, DialogMaterial.SpecularR, DialogMaterial.SpecularG, DialogMaterial.SpecularB); break;
    case 1066: {
        // The chooser starts from the key colour, or from black without a key.
        uint32_t c = TransparentSwatchColor(p.TransparentColor);
        if (!ChooseColorWithAlpha(dialog, &c)) break;
        // The key compares red, green and blue only; without the alpha byte the value
        // stays below 2^24, which a 32-bit float holds exactly.
        p.TransparentColor = float(c & 0xFFFFFF);
        ui::SetDlgItemText(dialog, 1065, Format("%.0f", p.TransparentColor));
        PaintSwatches(dialog);
        break;
    }
    // Only the texture chooser offers the loaders' formats.
    case 1008: ChooseTexture(dialog, 1025, "Select Texture ", MediaFilter, true); break;
    case 1009: ChooseTexture(dialog, 1026, "Select Texture", PictureFilter); break;
    case 1086: {
        // Reading the dialog first commits its fields and starts the rotation, so the preview
        // follows the plug-in box as it is now; without a plug-in the file is shown, and a missing
        // file is reported unless in PackageMode.
        ExchangeObjectParams(dialog, 2);
        std::string path = ui::GetDlgItemText(dialog, 1025);
        if (ObjectTextureSource[s].UsePlugin == 1) RunObjectPlugin(1);
        else if (FileExists(path)) ShowPicture(dialog, path);
        else if (!PackageMode) ShowMessage(0, "Can`t find file '%s'!!!", path.c_str());
        break;
    }
    case 1087: {
        std::string path = ui::GetDlgItemText(dialog, 1026);
        if (FileExists(path)) ShowPicture(dialog, path);
        else if (!PackageMode) ShowMessage(0, "Alpha Texture file not found!!! %s ", path.c_str());
        break;
    }
    case 1178:
        // The fields are committed the same way before the plug-in's configuration runs.
        ExchangeObjectParams(dialog, 2);
        if (ObjectTextureSource[s].UsePlugin == 1) RunObjectPlugin(2);
        break;
    // The quality and object light dialogs act on the same current object.
    case 1219: ui::DialogBox("SETREND", dialog, SetRenderQualityProc); break;
    case 1198: ui::DialogBox("OBJLIGHT", dialog, ObjectLightProc); break;
    case 1196: SwapMesh(dialog); break;
    case ui::IdOk: UseObjectProperties(dialog); break;
    case ui::IdCancel: ui::EndDialog(dialog, 0); break;
    default: break;
    }
}

intptr_t ObjectPropertiesProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    // A current object outside the slots, or one without a frame, closes the dialog at once.
    if (CurrentObject < 0 || CurrentObject >= SLOT_ROWS || !ObjectFrame[CurrentObject]) {
        if (kind == ui::MsgInitDialog || kind == ui::MsgCommand) ui::EndDialog(dialog, 0);
        return 1;
    }
    switch (kind) {
    case ui::MsgInitDialog: OpenObjectProperties(dialog); return 1;
    case ui::MsgPaint: PaintSwatches(dialog); return 1;
    case ui::MsgCommand: ObjectPropertiesCommand(dialog, CommandId(wparam)); return 1;
    default: return 0;
    }
}
