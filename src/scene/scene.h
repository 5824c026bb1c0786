// Scene tables: every object slot, light slot, track and key of the scene in fixed-size
// global tables that live for the whole run, plus the scene-wide values. The records
// have the byte layout of the scene file; the file code adds the four-byte shift of the
// key and track blocks only when it writes or reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/rm/rm.h"

constexpr int MAX_OBJECTS = 99;
constexpr int SLOT_ROWS = 100;         // rows of every per-object and per-light table
constexpr int FRAME_ROWS = 101;        // slot frames are made for rows 0..100
constexpr int NAME_LENGTH = 255;
constexpr int MAX_TRACKS = 20;         // rows of each key table
constexpr int TRACK_ROWS = 100;        // rows of ObjectTrack and LightTrack
constexpr int MAX_KEYS = 1000;
constexpr int MUSIC_NAME_LENGTH = 60;
constexpr int PLUGIN_SLOTS = 21;
constexpr int CAMERA_VIEWS = 9;

// Radio choices stored as the float of their dialog control number.
constexpr float WRAP_FLAT = 1040, WRAP_CYLINDER = 1041, WRAP_SPHERE = 1042, WRAP_CHROME = 1043;
constexpr float ALPHA_FROM_TEXTURE = 1077, ALPHA_FROM_PICTURE = 1078;

#pragma pack(push, 1)

struct ObjectParamsRecord {
    float Reserved0;
    float WrapOriginX, WrapOriginY, WrapOriginZ;
    float WrapDirX, WrapDirY, WrapDirZ;
    float WrapUpX, WrapUpY, WrapUpZ;
    float TextureOriginU, TextureOriginV;
    float TileU, TileV;
    float WrapMethod;
    float TransparentColor;
    float AlphaSource;
    float InvertAlpha;
    float UseAlphaChannel;
    float MoveTexture;
    float MoveSpeedU, MoveSpeedV;
    float LookAtCamera;
    float TextureOff;
    float PositionOnly;
    float Shading;
    float Fill;
    float Reserved108[3];
};
static_assert(sizeof(ObjectParamsRecord) == 120);
static_assert(offsetof(ObjectParamsRecord, WrapMethod) == 56);
static_assert(offsetof(ObjectParamsRecord, LookAtCamera) == 88);
static_assert(offsetof(ObjectParamsRecord, Fill) == 104);

struct SpinRecord {
    float Speed;                 // degrees
    float AxisX, AxisY, AxisZ;
};
static_assert(sizeof(SpinRecord) == 16);

struct TextureSourceRecord {
    int32_t UsePlugin;
    int32_t PluginIndex;         // -1 = none
};
static_assert(sizeof(TextureSourceRecord) == 8);

struct ObjectLightRecord {
    float ConstantAttenuation, LinearAttenuation, QuadraticAttenuation;
    uint8_t Reserved[12];
    uint32_t Color;
    int32_t Enabled;
};
static_assert(sizeof(ObjectLightRecord) == 32);

struct TrackRecord {
    int32_t Slot;                // -1 = free
    int32_t Reserved;
};
static_assert(sizeof(TrackRecord) == 8);

struct ObjectKey {
    float PosX, PosY, PosZ;
    float TargetX, TargetY, TargetZ;
    float UpX, UpY, UpZ;
    float Set;                   // exactly 1.0 when the key exists
};
static_assert(sizeof(ObjectKey) == 40);

struct LightKey {
    float PosX, PosY, PosZ;
    float TargetX, TargetY, TargetZ;
    float Set;
};
static_assert(sizeof(LightKey) == 28);

using CameraKey = ObjectKey;

struct SceneSettingsRecord {
    float Reserved0;
    float ViewBack;
    float ScreenWidth, ScreenHeight;
    float LastKey;
    float ColorDepth;
    float GridSize, GridCount, GridColor, GridParam, GridFlags;
    float Speed;
    float ViewFront;
    float ViewField;
    float SaverOption;
    float BrowseSpeed;
    float DeviceQuality;
    float AnimateFog;
    float FogKeyCount;
    float FogClosed;
};
static_assert(sizeof(SceneSettingsRecord) == 80);
static_assert(offsetof(SceneSettingsRecord, GridFlags) == 40);
static_assert(offsetof(SceneSettingsRecord, FogClosed) == 76);

struct MusicSettingsRecord {
    int32_t Stereo;
    uint8_t Reserved[36];
};
static_assert(sizeof(MusicSettingsRecord) == 40);

struct FogKey {
    int32_t Key;                 // 0 = empty record
    uint32_t Color;
    int32_t HasColor;
    int32_t Begin;
    int32_t End;
    uint8_t Reserved[12];
};
static_assert(sizeof(FogKey) == 32);

struct PluginRecord {
    int32_t Width, Height;
    char TextureName[60];
    int32_t BackImage;
    int32_t PluginId;
};
static_assert(sizeof(PluginRecord) == 76);

// Handles stored by an earlier run are only values here; the running plug-ins keep their
// own handles outside the table.
struct PluginTableRecord {
    char PluginName[PLUGIN_SLOTS][20];
    uint32_t PluginLibrary[PLUGIN_SLOTS];
    uint32_t PluginTexture[PLUGIN_SLOTS];
    uint32_t BackSurface[PLUGIN_SLOTS];
    uint8_t PluginOwner[PLUGIN_SLOTS];
    uint8_t Padding[3];
    uint32_t RenderEntry[PLUGIN_SLOTS];
    PluginRecord Record[PLUGIN_SLOTS];
    int32_t PluginDataSize[PLUGIN_SLOTS];
};
static_assert(sizeof(PluginTableRecord) == 2460);
static_assert(offsetof(PluginTableRecord, Record) == 780);
static_assert(offsetof(PluginTableRecord, PluginDataSize) == 2376);

// Position, direction and up vector, relative to the scene root.
struct PlacementVectors {
    float PosX, PosY, PosZ;
    float DirX, DirY, DirZ;
    float UpX, UpY, UpZ;
};
static_assert(sizeof(PlacementVectors) == 36);
using CameraViewRecord = PlacementVectors;

#pragma pack(pop)

// ---- per-object tables (row = object slot; row 0 holds no content) -------------------
extern char ObjectFileName[SLOT_ROWS][NAME_LENGTH];
extern char ObjectTextureName[SLOT_ROWS][NAME_LENGTH];
extern char ObjectAlphaTextureName[SLOT_ROWS][NAME_LENGTH];
extern ObjectParamsRecord ObjectParams[SLOT_ROWS];
extern SpinRecord ObjectRotation[SLOT_ROWS];
extern float ObjectSizeSteps[SLOT_ROWS];
extern TextureSourceRecord ObjectTextureSource[SLOT_ROWS];
extern ObjectLightRecord ObjectLight[SLOT_ROWS];
extern rm::Ref<rm::Frame> ObjectFrame[FRAME_ROWS];

// ---- per-light tables -------------------------------------------------------------------------
extern char LightLabel[SLOT_ROWS][3];
extern rm::Ref<rm::Frame> LightFrame[FRAME_ROWS];
extern SpinRecord LightRotation[SLOT_ROWS];

// ---- animation tables --------------------------------------------------------------------------
extern TrackRecord ObjectTrack[TRACK_ROWS];
extern TrackRecord LightTrack[TRACK_ROWS];
extern ObjectKey ObjectKeys[MAX_TRACKS][MAX_KEYS];
extern LightKey LightKeys[MAX_TRACKS][MAX_KEYS];
extern CameraKey CameraKeys[MAX_KEYS];
extern int LastKey;
extern int CurrentKey;
extern int NumberOfKeys;
extern float AnimationTime;

// ---- scene-wide values ---------------------------------------------------------------------------
extern SceneSettingsRecord SceneSettings;
extern char MusicFileName[MUSIC_NAME_LENGTH];
extern MusicSettingsRecord MusicSettings;
extern std::vector<FogKey> FogKeys;
extern PluginTableRecord PluginTable;
extern CameraViewRecord CameraViews[CAMERA_VIEWS];
extern int SceneModified;
extern std::string SceneFilePath;
extern int SequencePosition;
extern int CurrentObject;

// The live values SceneSettings is filled from when saving and copied back into on loading.
extern float ViewBack, ViewFront, ViewField;
extern float Speed, BrowseSpeed;
extern float GridSize, GridCount, GridColor, GridParam, GridFlags;
extern float AnimateFog, FogClosed;
extern int FogKeyCount;

// ---- frames the scene keeps besides the slots ------------------------------------------------------
extern rm::Ref<rm::Frame> CameraTargetFrame, CameraUpFrame;
extern rm::Ref<rm::Frame> FlyToTarget;        // the editor's marker frame
extern rm::Ref<rm::Frame> GridFrame, AxisFrame;
extern rm::Ref<rm::Light> AmbientLight;

// ---- operations ----------------------------------------------------------------------------------------
// Zeroed tables, one empty fog key, no plug-ins: the state before the first reset.
void PrepareSceneState();
// Zero-fills the tables a reset empties.
void ZeroSceneTables();
// Empties the scene: tables back to their reset values, slot frames made anew.
void ResetScene();
// Slot whose frame is frame, or -1.
int ObjectSlotOfFrame(const rm::Frame* frame);
int LightSlotOfFrame(const rm::Frame* frame);
void ApplyObjectDefaults(int slot);

// A slot holds an object when its name is longer than three characters, and is free for
// a new one when it is shorter than two.
bool ObjectSlotInUse(int slot);
bool ObjectSlotFree(int slot);

// ---- objects and their meshes --------------------------------------------------------------------
// Emissive and specular on a 0..255 scale, as the dialogs show them.
struct MaterialSettings {
    rm::Ref<rm::Material> Material;
    float EmissiveR, EmissiveG, EmissiveB;
    float SpecularR, SpecularG, SpecularB;
    float Power;
};
// The first visual of the frame, else the first visual of its first child that has one.
rm::MeshBuilder* GetMeshBuilder(rm::Frame* frame);
// Colour of face 0 of the frame's mesh builder; 0 when it has none.
uint32_t GetFirstFaceColor(rm::Frame* frame);
// Material of face 0, or a fresh default one (power 6) when there is none.
MaterialSettings GetObjectMaterial(rm::Frame* frame);

// ---- grid ------------------------------------------------------------------------------------------
// Stores the four values and builds the grid and axis frames anew under the scene root.
void BuildGrid(int size, int count, float color, float param);
void ShowGrid(int on);
// A line as three thin strips around it (drawn in wireframe they read as a line).
void AddThickLine(rm::MeshBuilder* builder, float half_width, rm::Vector from, rm::Vector to);

// ---- loading objects, their looks and their dialogs -------------------------------------------
#include "platform/ui/ui.h"
struct RenderContext;

// The texture a wrap puts on, the wrap type (0 flat, 1 cylinder, 2 sphere, 3 chrome) and the
// slot whose record gives the wrap's origin, axes, offset and tiling.
struct WrapRequest {
    rm::Ref<rm::Texture> Texture;
    int WrapType;
    int Slot;
};

// Path "-" asks the user. Colour 0 keeps the file's colours. Target slot 0 takes the first
// free slot. 1 loaded, 0 refused or cancelled, -1 carrier mesh or loader failure.
int LoadObject(const std::string& path, ui::Window owner, RenderContext* context, rm::Vector position,
               double size_steps, rm::Vector direction, rm::Vector up, uint32_t color,
               int target_slot, int* out_slot);
// Every top-level object of an X file in a new child frame of the scene root.
rm::Ref<rm::Frame> LoadXFileIntoFrame(const std::string& path, RenderContext* context);
// The texture callback of every mesh load.
int LoadTextureCallback(const char* name, void* arg, rm::Ref<rm::Texture>& out);
rm::Vector GetObjectSize(rm::Frame* frame);
void SetMeshColor(rm::Frame* frame, uint32_t color);
void SetObjectColor(rm::Frame* frame, uint32_t color);
// Colours on a 0..255 scale.
void SetObjectMaterial(rm::Frame* frame, float emissive_r, float emissive_g, float emissive_b,
                       float specular_r, float specular_g, float specular_b, float power);
// The material itself on the frame's meshes and those of its children (values kept exactly).
void ApplyObjectMaterial(rm::Frame* frame, rm::Material* material);
void ApplyTextureWrap(rm::Frame* frame, rm::Texture* texture, int wrap_type);
// Action 1: colour (argument: const uint32_t*), 2: material (rm::Material*),
// 3: wrap (const WrapRequest*); on the direct children only.
void ForEachChildFrame(rm::Frame* frame, int action, const void* argument);
void ApplyObjectQuality(int slot);
int CloneObject(rm::Frame* frame);
void SaveSelectedObject(ui::Window owner);
void SaveSceneAsSingleObject(ui::Window owner, RenderContext* context);

// Textures of CurrentObject: 1 done, -1 nothing to apply, -2 failed (message shown).
int ApplyObjectTexture();
// Key: -2 builds an alpha channel, -1 no transparent colour, 0 or more the transparent colour.
rm::Ref<rm::Texture> MakeTexture(const std::string& texture_path, const std::string& alpha_path,
                                 float alpha_source, float invert, double key);
void MovingTextureStep(rm::Frame* frame, void* slot, float delta);
void ChromeStep(rm::Frame* frame, void* wrap, float delta);
void ReleaseWrap(rm::Object* frame, void* wrap);
extern int ChromeActive[SLOT_ROWS];

// The colour chooser with the "Al&pha:" field; 1 when the user pressed OK.
int ChooseColorWithAlpha(ui::Window owner, uint32_t* color);
void PaintColorSwatch(ui::Window control, uint32_t color);
// Direction 1: tables to the "WRAP" controls; 2: controls to the tables.
void ExchangeObjectParams(ui::Window dialog, int direction);
extern uint32_t DialogObjectColor;
extern MaterialSettings DialogMaterial;
extern char SelectedPluginName[20];
extern int ColorDialogAlpha;

intptr_t SetRenderQualityProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
intptr_t GenerateNormalsProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
intptr_t RotateProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
intptr_t ObjectPropertiesProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// lParam: the picture's path (const char*). Control PICTURE_VIEW of "PIC" shows it.
constexpr int PICTURE_VIEW = 1190;
intptr_t PictureProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
intptr_t ChooseColorHook(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// "SETGRID": size, cell count and colour of the grid.
intptr_t SetGridProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
