// Scene files: a 43-byte header, then the scene tables as one body with its runs of zero
// bytes squeezed out.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/ui/ui.h"
#include "scene/scene.h"

struct RenderContext;

constexpr char SCENE_TITLE[] = "Morvalendrix Scene File V0.9";
constexpr size_t SCENE_HEADER_SIZE = 43;
constexpr uint32_t SCENE_BODY_BASE = 1516880;     // body length without fog keys
constexpr uint32_t SCENE_BODY_OLD = 1513560;      // files of version 0.89 end after the plug-ins
constexpr size_t EXPAND_LIMIT = 2000000;          // largest body the reader makes
// Largest scene file read: a body of EXPAND_LIMIT stays far below it even when every
// other byte needs a guard marker.
constexpr uint64_t SCENE_FILE_LIMIT = 16u << 20;
// Key and track blocks start one unused 32-bit word into their block and stop four bytes
// short of their last record.
constexpr uint32_t SHIFTED_BLOCK_OFFSET = 4;
// The records are stored as they lie in memory: packed, little-endian fields.
static_assert(std::endian::native == std::endian::little, "scene records are little-endian images");

#pragma pack(push, 1)

struct SceneHeader {
    char Title[31];
    float Version;
    uint32_t ObjectBytes;
    uint32_t BodyLength;
};
static_assert(sizeof(SceneHeader) == SCENE_HEADER_SIZE);

struct SceneColorsRecord {
    uint32_t FogColor;
    uint32_t BackgroundColor;
    uint32_t AmbientColor;
    int32_t FogEnable;
    uint8_t Reserved[24];
};
static_assert(sizeof(SceneColorsRecord) == 40);

struct FogParamsRecord {
    float FogStart, FogEnd, FogDensity;
    uint8_t Reserved[28];
};
static_assert(sizeof(FogParamsRecord) == 40);

struct ObjectPlacementRecord {
    PlacementVectors Place;
    SpinRecord Rotation;
    uint32_t FaceColor;
    uint8_t Reserved[4];
};
static_assert(sizeof(ObjectPlacementRecord) == 60);

struct LightRecord {
    PlacementVectors Place;
    SpinRecord Rotation;
    uint32_t Color;              // red, green and blue; alpha 0
    float Umbra, Penumbra;
    float ConstantAttenuation, LinearAttenuation, QuadraticAttenuation;
    uint8_t Reserved[20];
};
static_assert(sizeof(LightRecord) == 96);
static_assert(offsetof(LightRecord, Color) == 52);

struct CameraRecord {
    PlacementVectors Place;
    uint8_t Reserved[4];
};
static_assert(sizeof(CameraRecord) == 40);

struct MaterialRecord {
    float SpecularR, SpecularG, SpecularB;
    float EmissiveR, EmissiveG, EmissiveB;
    float Power;
    uint8_t Reserved[8];
};
static_assert(sizeof(MaterialRecord) == 36);

#pragma pack(pop)

// The records a save reads back from the scene graph.
struct SceneRecords {
    SceneColorsRecord Colors;
    FogParamsRecord Fog;
    ObjectPlacementRecord Placement[SLOT_ROWS];
    LightRecord Lights[SLOT_ROWS];
    CameraRecord Camera;
    MaterialRecord Materials[SLOT_ROWS];
};

// Everything a scene file holds, decoded without touching the live tables.
struct SceneImage {
    SceneHeader Header;
    uint32_t BodyBytes = 0;      // bytes the stream expanded to
    SceneRecords Records;
    char ObjectFileName[SLOT_ROWS][NAME_LENGTH];
    float ObjectSizeSteps[SLOT_ROWS];
    char LightLabel[SLOT_ROWS][3];
    CameraKey CameraKeys[MAX_KEYS];
    ObjectParamsRecord ObjectParams[SLOT_ROWS];
    char ObjectTextureName[SLOT_ROWS][NAME_LENGTH];
    char ObjectAlphaTextureName[SLOT_ROWS][NAME_LENGTH];
    char MusicFileName[MUSIC_NAME_LENGTH];
    MusicSettingsRecord MusicSettings;
    SceneSettingsRecord SceneSettings;
    TrackRecord ObjectTrack[TRACK_ROWS];
    TrackRecord LightTrack[TRACK_ROWS];
    LightKey LightKeys[MAX_TRACKS][MAX_KEYS];
    ObjectKey ObjectKeys[MAX_TRACKS][MAX_KEYS];
    TextureSourceRecord ObjectTextureSource[SLOT_ROWS];
    PluginTableRecord PluginTable;
    ObjectLightRecord ObjectLight[SLOT_ROWS];
    std::vector<FogKey> FogKeys;
};

// One block of the body: where it starts and how long it is.
struct BodyBlock {
    const char* name;
    uint32_t offset;
    uint32_t size;
    bool shifted;                                   // records start 4 bytes in, last word lost
    const void* (*live)(const SceneRecords&);       // what a save writes; null: zeros
    void* (*image)(SceneImage&);                    // where a read puts it; null: skipped
};
// The blocks in file order, fog keys last (their size is per record; no accessors: they
// are a list of their own).
const std::vector<BodyBlock>& SceneBodyBlocks();
uint32_t BodyLength(int fog_key_count);

// The zero-run codec. The writer never lets stored bytes read as a marker.
std::vector<uint8_t> CompressZeroRuns(const uint8_t* data, size_t length);
// Expands a stream (trailer included); false with a reason for a stream that is cut
// short or would grow past EXPAND_LIMIT.
bool ExpandZeroRuns(const uint8_t* stream, size_t length, std::vector<uint8_t>& body,
                    std::string& error);

// Reads the records from the scene graph and fills SceneSettings from the live values.
void CollectSceneRecords(RenderContext* context, SceneRecords& out);
// The body of the live tables with the given records.
std::vector<uint8_t> BuildSceneBody(const SceneRecords& records);
// Writes the scene to path; a failed save leaves an old file there untouched.
void SaveScene(RenderContext* context, const std::string& path);

// Reads and decodes a whole scene file; false with a clear reason.
bool ReadSceneImage(const std::string& path, SceneImage& out, std::string& error);
bool DecodeSceneImage(const uint8_t* data, size_t size, SceneImage& out, std::string& error);
// What "mrvx-tool info" prints: the header and everything non-empty, as JSON.
std::string SceneInfoJson(const SceneImage& image, const std::string& file);

// ---- loading -----------------------------------------------------------------------------------------
extern int Loading;   // 1 while a scene is being read
void LoadScene(RenderContext* context, const std::string& path);

// ---- projects: up to 20 scenes played one after another --------------------------------------------
constexpr int SCENE_LIST_ENTRIES = 20;
constexpr int SCENE_LIST_PATH = 260;
extern char SceneList[SCENE_LIST_ENTRIES][SCENE_LIST_PATH];
extern int EndChoice;    // 0 first scene again, 1 loop the last, 2 ping-pong the last
extern int FadeLast, FadeFirst;

// The project file: the scene list and the three integers, nothing else.
constexpr size_t PROJECT_FILE_SIZE = 5212;
#pragma pack(push, 1)
struct ProjectFileRecord {
    char SceneList[SCENE_LIST_ENTRIES][SCENE_LIST_PATH];
    int32_t EndChoice;
    int32_t FadeLast;
    int32_t FadeFirst;
};
#pragma pack(pop)
ProjectFileRecord CurrentProject();
void UseProject(const ProjectFileRecord& r);
// Reads a project file's scene list and the three integers after it; false when unreadable.
bool ReadProjectFile(const std::string& path);
// Writes beside the target and renames, so a failed save keeps the old project.
bool WriteProjectFile(const std::string& path);
// List editing as the scene manager's buttons do it; the moves return the new row.
int UsedSceneEntries();
int AddSceneEntry(const std::string& path);   // index, or -1 when all 20 are used
void DeleteSceneEntry(int index);
int MoveSceneEntryUp(int index);
int MoveSceneEntryDown(int index);
void PlayNextScene();
void EndOfSequence(int restart);
// The scene manager dialog "SCMNG".
intptr_t SceneManagerProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// Scene Manager (command 40128); 1 when handled.
int ProjectCommand(ui::Window window, uint32_t command);

// ---- used-file list ------------------------------------------------------------------------------------
// View list of used files by scene (command 40112); 1 when handled.
int UsedFilesCommand(ui::Window window, uint32_t command);
// "FILELIST": fills its three lists on opening, copies every listed file on "Copy".
intptr_t UsedFilesProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// Rows of each list that "Copy" takes, in list order.
constexpr int COPY_OBJECT_ROWS = 100;
constexpr int COPY_TEXTURE_ROWS = 120;
constexpr int OBJECT_TEXTURE_ROWS = 1000;
