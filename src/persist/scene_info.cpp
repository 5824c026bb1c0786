// The JSON report of what a scene file holds, for "mrvx-tool info".
#include <cstring>
#include "persist/persist.h"
#include "platform/json.h"

using plat::JsonNumber;
using plat::JsonNumbers;
using plat::JsonString;

namespace {

// A minimal JSON builder. first decides whether the next key or item needs a comma. Open resets
// it, and Close clears it so a following sibling gets one. For example, Open('{'), Key("a"), a
// number, then Key("b") gives {"a":1,"b": with the comma coming from the second Key.
struct Json {
    std::string o;
    bool first = true;   // no comma before the first member of an object or array

    void Open(char c) {
        o += c;
        first = true;
    }
    void Close(char c) {
        o += c;
        first = false;
    }
    void Key(const char* k) {
        if (!first) o += ',';
        first = false;
        JsonString(o, k);
        o += ':';
    }
    void Item() {
        if (!first) o += ',';
        first = false;
    }
    // At most width characters are read, so a fixed-width name that fills its field without a
    // terminator still stops at its end.
    void Text(const char* k, const char* chars, size_t width) {
        Key(k);
        JsonString(o, std::string_view(chars, strnlen(chars, width)));
    }
    void Number(const char* k, double v) {
        Key(k);
        JsonNumber(o, v);
    }
    void Numbers(const char* k, std::initializer_list<float> v) {
        Key(k);
        JsonNumbers(o, v);
    }
    // Always eight hex digits: 0x112233 becomes "0x00112233".
    void Color(const char* k, uint32_t c) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", c);
        Key(k);
        JsonString(o, hex);
    }
    void Placement(const PlacementVectors& p) {
        Numbers("position", {p.PosX, p.PosY, p.PosZ});
        Numbers("direction", {p.DirX, p.DirY, p.DirZ});
        Numbers("up", {p.UpX, p.UpY, p.UpZ});
    }
    void Spin(const SpinRecord& s) {
        Key("rotation");
        Open('{');
        Number("speed", s.Speed);
        Numbers("axis", {s.AxisX, s.AxisY, s.AxisZ});
        Close('}');
    }
    template <class K>
    void KeyNumbers(const K* keys) {
        Key("keys");
        Open('[');
        for (int k = 0; k < MAX_KEYS; ++k)
            if (keys[k].Set == 1.0f) {
                Item();
                o += std::to_string(k);
            }
        Close(']');
    }
};

// Every settings field is written as a number, in the fixed order of the table below.
void Settings(Json& j, const SceneSettingsRecord& s) {
    j.Key("settings");
    j.Open('{');
    const std::pair<const char*, float> fields[] = {
        {"view_back", s.ViewBack}, {"screen_width", s.ScreenWidth}, {"screen_height", s.ScreenHeight},
        {"last_key", s.LastKey}, {"color_depth", s.ColorDepth}, {"grid_size", s.GridSize},
        {"grid_count", s.GridCount}, {"grid_color", s.GridColor}, {"grid_param", s.GridParam},
        {"grid_flags", s.GridFlags}, {"speed", s.Speed}, {"view_front", s.ViewFront},
        {"view_field", s.ViewField}, {"saver_option", s.SaverOption}, {"browse_speed", s.BrowseSpeed},
        {"device_quality", s.DeviceQuality}, {"animate_fog", s.AnimateFog},
        {"fog_key_count", s.FogKeyCount}, {"fog_closed", s.FogClosed},
    };
    for (auto [name, value] : fields) j.Number(name, value);
    j.Close('}');
}

void Params(Json& j, const ObjectParamsRecord& p) {
    j.Key("params");
    j.Open('{');
    j.Numbers("wrap_origin", {p.WrapOriginX, p.WrapOriginY, p.WrapOriginZ});
    j.Numbers("wrap_direction", {p.WrapDirX, p.WrapDirY, p.WrapDirZ});
    j.Numbers("wrap_up", {p.WrapUpX, p.WrapUpY, p.WrapUpZ});
    j.Numbers("texture_origin", {p.TextureOriginU, p.TextureOriginV});
    j.Numbers("tile", {p.TileU, p.TileV});
    const std::pair<const char*, float> fields[] = {
        {"wrap_method", p.WrapMethod}, {"transparent_color", p.TransparentColor},
        {"alpha_source", p.AlphaSource}, {"invert_alpha", p.InvertAlpha},
        {"use_alpha_channel", p.UseAlphaChannel}, {"move_texture", p.MoveTexture},
        {"move_speed_u", p.MoveSpeedU}, {"move_speed_v", p.MoveSpeedV},
        {"look_at_camera", p.LookAtCamera}, {"texture_off", p.TextureOff},
        {"position_only", p.PositionOnly}, {"shading", p.Shading}, {"fill", p.Fill},
    };
    for (auto [name, value] : fields) j.Number(name, value);
    j.Close('}');
}

// Slots start at 1. A file name of three characters or fewer, including an empty one, leaves the
// slot out. The light member appears only when the object's light is enabled.
void Objects(Json& j, const SceneImage& s) {
    j.Key("objects");
    j.Open('[');
    for (int slot = 1; slot < SLOT_ROWS; ++slot) {
        if (strnlen(s.ObjectFileName[slot], NAME_LENGTH) <= 3) continue;
        j.Item();
        j.Open('{');
        j.Number("slot", slot);
        j.Text("file", s.ObjectFileName[slot], NAME_LENGTH);
        j.Text("texture", s.ObjectTextureName[slot], NAME_LENGTH);
        j.Text("alpha_texture", s.ObjectAlphaTextureName[slot], NAME_LENGTH);
        j.Number("size_steps", s.ObjectSizeSteps[slot]);
        const ObjectPlacementRecord& p = s.Records.Placement[slot];
        j.Placement(p.Place);
        j.Spin(p.Rotation);
        j.Color("face_color", p.FaceColor);
        Params(j, s.ObjectParams[slot]);
        const MaterialRecord& m = s.Records.Materials[slot];
        j.Key("material");
        j.Open('{');
        j.Numbers("specular", {m.SpecularR, m.SpecularG, m.SpecularB});
        j.Numbers("emissive", {m.EmissiveR, m.EmissiveG, m.EmissiveB});
        j.Number("power", m.Power);
        j.Close('}');
        j.Number("use_plugin", s.ObjectTextureSource[slot].UsePlugin);
        j.Number("plugin_index", s.ObjectTextureSource[slot].PluginIndex);
        const ObjectLightRecord& l = s.ObjectLight[slot];
        if (l.Enabled) {
            j.Key("light");
            j.Open('{');
            j.Color("color", l.Color);
            j.Numbers("attenuation", {l.ConstantAttenuation, l.LinearAttenuation, l.QuadraticAttenuation});
            j.Close('}');
        }
        j.Close('}');
    }
    j.Close(']');
}

// A slot is listed when its label is non-empty. The label is read as at most 3 characters.
void Lights(Json& j, const SceneImage& s) {
    j.Key("lights");
    j.Open('[');
    for (int slot = 0; slot < SLOT_ROWS; ++slot) {
        if (!s.LightLabel[slot][0]) continue;
        const LightRecord& l = s.Records.Lights[slot];
        j.Item();
        j.Open('{');
        j.Number("slot", slot);
        j.Text("label", s.LightLabel[slot], 3);
        j.Placement(l.Place);
        j.Spin(l.Rotation);
        j.Color("color", l.Color);
        j.Number("umbra", l.Umbra);
        j.Number("penumbra", l.Penumbra);
        j.Numbers("attenuation", {l.ConstantAttenuation, l.LinearAttenuation, l.QuadraticAttenuation});
        j.Close('}');
    }
    j.Close(']');
}

// A track with a negative Slot is free and left out. Tracks at or past MAX_TRACKS are listed
// without a keys member, because only the first MAX_TRACKS have key rows.
template <class K>
void Tracks(Json& j, const char* name, const TrackRecord* tracks, const K (*keys)[MAX_KEYS]) {
    j.Key(name);
    j.Open('[');
    for (int t = 0; t < TRACK_ROWS; ++t) {
        if (tracks[t].Slot < 0) continue;   // a free track
        j.Item();
        j.Open('{');
        j.Number("track", t);
        j.Number("slot", tracks[t].Slot);
        if (t < MAX_TRACKS) j.KeyNumbers(keys[t]);
        j.Close('}');
    }
    j.Close(']');
}

}  // namespace

// The top-level members come in a fixed order: the file as given, header fields, settings,
// colours, objects, lights, object and light tracks, camera, music, fog keys and plugins. Every
// fog key in s.FogKeys is listed. A plugin name is read as at most 20 characters, and empty plugin
// slots are left out. The text ends with a newline.
std::string SceneInfoJson(const SceneImage& s, const std::string& file) {
    Json j;
    j.Open('{');
    j.Key("file");
    JsonString(j.o, file);
    const SceneHeader h = s.Header;
    j.Text("title", h.Title, sizeof h.Title);
    j.Number("version", h.Version);
    j.Number("object_bytes", h.ObjectBytes);
    j.Number("body_length", h.BodyLength);
    Settings(j, s.SceneSettings);
    j.Key("colors");
    j.Open('{');
    j.Color("fog", s.Records.Colors.FogColor);
    j.Color("background", s.Records.Colors.BackgroundColor);
    j.Color("ambient", s.Records.Colors.AmbientColor);
    j.Number("fog_enable", s.Records.Colors.FogEnable);
    j.Numbers("fog_params", {s.Records.Fog.FogStart, s.Records.Fog.FogEnd, s.Records.Fog.FogDensity});
    j.Close('}');
    Objects(j, s);
    Lights(j, s);
    Tracks(j, "object_tracks", s.ObjectTrack, s.ObjectKeys);
    Tracks(j, "light_tracks", s.LightTrack, s.LightKeys);
    j.Key("camera");
    j.Open('{');
    j.Placement(s.Records.Camera.Place);
    j.KeyNumbers(s.CameraKeys);
    j.Close('}');
    j.Key("music");
    j.Open('{');
    j.Text("file", s.MusicFileName, MUSIC_NAME_LENGTH);
    j.Number("stereo", s.MusicSettings.Stereo);
    j.Close('}');
    j.Key("fog_keys");
    j.Open('[');
    for (const FogKey& k : s.FogKeys) {
        j.Item();
        j.Open('{');
        j.Number("key", k.Key);
        j.Color("color", k.Color);
        j.Number("has_color", k.HasColor);
        j.Number("begin", k.Begin);
        j.Number("end", k.End);
        j.Close('}');
    }
    j.Close(']');
    j.Key("plugins");
    j.Open('[');
    for (int p = 0; p < PLUGIN_SLOTS; ++p)
        if (s.PluginTable.PluginName[p][0]) {
            j.Item();
            JsonString(j.o, std::string_view(s.PluginTable.PluginName[p], strnlen(s.PluginTable.PluginName[p], 20)));
        }
    j.Close(']');
    j.Close('}');
    return j.o + "\n";
}
