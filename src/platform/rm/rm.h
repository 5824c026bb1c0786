// Retained-mode scene graph: frames, mesh builders, lights, materials, textures, wraps,
// animations, interpolators, viewport data and picking. No pixels are drawn here; the
// rasterizer device reads these structures.
//
// Coordinates are left-handed: x right, y up, z forward. Angles are radians, every value
// a 32-bit float. Matrices use row vectors: p' = p * M, the translation in row 3.
// Colours are ARGB words (alpha in the top byte).
// Calls return 0 (Ok) on success or a negative Result; getters return values directly.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/display/display.h"
#include "platform/ref.h"

namespace rm {

using plat::Ref;

enum Result : int32_t {
    Ok = 0,
    ErrBadValue = -1,       // a null object, an index out of range, malformed face data
    ErrNotFound = -2,       // the child, visual, light, key or callback is not there
    ErrFileNotFound = -3,
    ErrBadFile = -4,        // the file exists but cannot be read as what was asked
    ErrWrongTree = -5,      // frames of two different scenes were mixed
    ErrWriteFailed = -6,
};
const char* ResultName(int32_t code);

// ---- math ---------------------------------------------------------------------------------
struct Vector {
    float x = 0, y = 0, z = 0;
};
inline Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator-(Vector a) { return {-a.x, -a.y, -a.z}; }
inline Vector operator*(Vector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector operator*(float s, Vector a) { return a * s; }
inline bool operator==(Vector a, Vector b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Inline: the rasterizer calls these for every vertex and many pixels.
inline float DotProduct(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector CrossProduct(Vector a, Vector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Modulus(Vector v) { return std::sqrt(DotProduct(v, v)); }
// A zero vector stays zero instead of turning into NaNs.
inline Vector Normalize(Vector v) {
    float m = Modulus(v);
    return m > 0 ? v * (1.0f / m) : Vector{};
}

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 1;
};

struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
Matrix Identity();
Matrix Multiply(const Matrix& a, const Matrix& b);   // a first, then b
Matrix Inverse(const Matrix& m);                      // affine; singular gives identity
Matrix TranslationMatrix(Vector t);
Matrix ScaleMatrix(float sx, float sy, float sz);
// Turns by angle about axis (through the origin); a zero axis gives the identity.
Matrix RotationMatrix(Vector axis, float angle);
inline Vector TransformPoint(Vector p, const Matrix& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
// Ignores the translation.
inline Vector TransformDirection(Vector v, const Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

struct Box {
    Vector min, max;
};

// Colours: ARGB words. Channel floats are 0..1 and clamped.
using Color = uint32_t;
Color CreateColorRGB(float r, float g, float b);               // alpha 1
Color CreateColorRGBA(float r, float g, float b, float a);
inline float GetRed(Color c) { return float((c >> 16) & 0xFF) / 255.0f; }
inline float GetGreen(Color c) { return float((c >> 8) & 0xFF) / 255.0f; }
inline float GetBlue(Color c) { return float(c & 0xFF) / 255.0f; }
inline float GetAlpha(Color c) { return float(c >> 24) / 255.0f; }

struct ColorRGB {
    float r = 0, g = 0, b = 0;
};

// ---- objects ---------------------------------------------------------------------------------
enum class ObjectKind : uint8_t {
    Frame, MeshBuilder, Mesh, Light, Material, Texture, Wrap, Animation, Interpolator,
    Viewport, Device,
};

struct Object;
using DestroyCallback = void (*)(Object* object, void* arg);

// Every scene-graph object: reference counted, with a name, a word of application data
// and destroy callbacks that run (newest first) when the last reference goes.
struct Object : plat::RefCounted {
    const ObjectKind kind;
    std::string name;
    uintptr_t app_data = 0;
    struct DestroyHook { DestroyCallback fn; void* arg; };
    std::vector<DestroyHook> destroy_callbacks;

    explicit Object(ObjectKind k) : kind(k) {}
    int AddDestroyCallback(DestroyCallback fn, void* arg);
    int DeleteDestroyCallback(DestroyCallback fn, void* arg);
protected:
    // Called first thing by every concrete destructor, so callbacks see a whole object.
    void RunDestroyCallbacks();
};

struct Frame;
struct MeshBuilder;
using Mesh = MeshBuilder;   // a mesh is a frozen builder (kind Mesh)
struct Light;
struct Material;
struct Texture;

// The mesh builder behind a visual, or null when the visual is something else (a mesh).
MeshBuilder* AsMeshBuilder(Object* visual);
// Builders and meshes alike: everything that has faces.
MeshBuilder* AsGeometry(Object* visual);

// ---- materials ---------------------------------------------------------------------------
struct Material final : Object {
    float power = 0;
    ColorRGB specular;
    ColorRGB emissive;

    Material() : Object(ObjectKind::Material) {}
    ~Material() override { RunDestroyCallbacks(); }
    void SetPower(float p) { power = p; }
    float GetPower() const { return power; }
    void SetSpecular(float r, float g, float b) { specular = {r, g, b}; }
    void SetEmissive(float r, float g, float b) { emissive = {r, g, b}; }
    ColorRGB GetSpecular() const { return specular; }
    ColorRGB GetEmissive() const { return emissive; }
};
Ref<Material> CreateMaterial(float power);

// ---- lights --------------------------------------------------------------------------------
enum class LightType : uint8_t { Ambient = 0, Point = 1, Spot = 2, Directional = 3, ParallelPoint = 4 };

// Lights shine from the frames that carry them: along the frame's +z for directional and
// spot lights, from its origin for point lights.
struct Light final : Object {
    LightType type = LightType::Point;
    Color color = 0xFFFFFFFF;
    float constant_attenuation = 1, linear_attenuation = 0, quadratic_attenuation = 0;
    float range = 1e30f;
    float umbra = 0.4f;      // full-intensity cone angle of a spot light
    float penumbra = 0.8f;   // angle where a spot light's edge falls off to nothing

    Light() : Object(ObjectKind::Light) {}
    ~Light() override { RunDestroyCallbacks(); }
    LightType GetType() const { return type; }
    void SetType(LightType t) { type = t; }
    void SetColor(Color c) { color = c; }
    void SetColorRGB(float r, float g, float b) { color = CreateColorRGB(r, g, b); }
    Color GetColor() const { return color; }
    void SetConstantAttenuation(float v) { constant_attenuation = v; }
    void SetLinearAttenuation(float v) { linear_attenuation = v; }
    void SetQuadraticAttenuation(float v) { quadratic_attenuation = v; }
    float GetConstantAttenuation() const { return constant_attenuation; }
    float GetLinearAttenuation() const { return linear_attenuation; }
    float GetQuadraticAttenuation() const { return quadratic_attenuation; }
    void SetRange(float v) { range = v; }
    float GetRange() const { return range; }
    void SetUmbra(float v) { umbra = v; }
    void SetPenumbra(float v) { penumbra = v; }
    float GetUmbra() const { return umbra; }
    float GetPenumbra() const { return penumbra; }
};
Ref<Light> CreateLight(LightType type, Color color);
Ref<Light> CreateLightRGB(LightType type, float r, float g, float b);

// ---- textures --------------------------------------------------------------------------------
// How a 32-bit surface's words are laid out: 0xAARRGGBB (the display format) or 0xAABBGGRR
// (GDI colour order with alpha on top, as pictures are written into texture surfaces).
enum class TexelOrder : uint8_t { Argb, Abgr };

struct Texture final : Object {
    int width = 0, height = 0;
    std::vector<uint32_t> texels;          // ARGB, width * height, top row first
    std::string file;                      // the file it was loaded from, or empty
    // The surface it was made from (null for file textures): Changed reads it again.
    Ref<dd::Surface> surface;
    TexelOrder order = TexelOrder::Argb;
    bool surface_alpha = true;             // false: a 32-bit surface's top byte is ignored
    // Texels equal to the colour key (red, green, blue compared) are drawn transparent.
    bool decal_transparency = false;
    Color transparent_color = 0;
    int colors = 0;                        // palette hint kept for the device
    // Lit shades per texel colour; 1 leaves a single shade, so the texture is drawn in
    // its own colours whatever the lights and the face colour (0: the device's default).
    int shades = 0;
    float decal_width = 1, decal_height = 1;
    int decal_origin_x = 0, decal_origin_y = 0;
    bool decal_scale = true;

    Texture() : Object(ObjectKind::Texture) {}
    ~Texture() override { RunDestroyCallbacks(); }
    uint32_t At(int x, int y) const { return texels[size_t(y) * width + x]; }
    // Re-reads the surface's pixels (pixels true) into texels. Textures from files keep theirs.
    int Changed(bool pixels, bool palette);
    void SetColors(int n) { colors = n; }
    void SetShades(int n) { shades = n; }
    void SetDecalTransparency(bool on) { decal_transparency = on; }
    void SetDecalTransparentColor(Color c) { transparent_color = c; }
    void SetDecalSize(float w, float h) { decal_width = w; decal_height = h; }
    void SetDecalOrigin(int x, int y) { decal_origin_x = x; decal_origin_y = y; }
    void SetDecalScale(bool on) { decal_scale = on; }
    bool HasAlpha() const;   // any texel not fully opaque
};
// BMP or PPM (by content), found directly or through the search path.
int LoadTexture(const std::string& path, Ref<Texture>& out);
// 32-bit (in the given order), 24-bit and 16-bit surfaces; the texture keeps the surface.
int CreateTextureFromSurface(dd::Surface* surface, Ref<Texture>& out,
                             TexelOrder order = TexelOrder::Argb, bool use_alpha = true);

// ---- mesh builders --------------------------------------------------------------------------
struct TexCoord {
    float u = 0, v = 0;
};

struct Face {
    std::vector<uint32_t> vertices;   // indices into MeshBuilder::vertices, in winding order
    std::vector<uint32_t> normals;    // per corner into MeshBuilder::normals, or empty
    Color color = 0xFFFFFFFF;
    Ref<Material> material;           // null: the device's default material
    Ref<Texture> texture;             // null: untextured
};

// Render-quality word: shade bits 0-2, lighting bits 3-5, fill bits 6-8.
enum Quality : uint32_t {
    ShadeFlat = 0, ShadeGouraud = 1, ShadePhong = 2, ShadeMask = 7,
    LightOff = 0, LightOn = 8, LightMask = 0x38,
    FillPoints = 0, FillWireframe = 0x40, FillSolid = 0x80, FillMask = 0x1C0,
    RenderWireframe = ShadeFlat | LightOff | FillWireframe,
    RenderFlat = ShadeFlat | LightOn | FillSolid,
    RenderGouraud = ShadeGouraud | LightOn | FillSolid,
    RenderPhong = ShadePhong | LightOn | FillSolid,
};

enum GenerateNormalsFlags : uint32_t { UseCreaseAngle = 1 };

// What Save writes besides vertices and faces.
enum SaveOptions : uint32_t { SaveNormals = 1, SaveTexCoords = 2, SaveMaterials = 4, SaveTextureNames = 8 };
enum class XFormat : uint8_t { Text, Binary };

// Texture callback of the loaders: called with every texture name the file names;
// returns 0 and sets out, or nonzero to leave the faces untextured.
using TextureCallback = int (*)(const char* name, void* arg, Ref<Texture>& out);

// Vertices with per-vertex texture coordinates (and optional colours), normals, and faces
// as polygons in file order. A Mesh is the same structure with kind Mesh.
struct MeshBuilder final : Object {
    std::vector<Vector> vertices;
    std::vector<TexCoord> texcoords;     // one per vertex
    std::vector<Color> vertex_colors;    // empty, or one per vertex
    std::vector<Vector> normals;
    std::vector<Face> faces;
    uint32_t quality = RenderGouraud;
    bool perspective = false;

    explicit MeshBuilder(ObjectKind k = ObjectKind::MeshBuilder) : Object(k) {}
    ~MeshBuilder() override { RunDestroyCallbacks(); }

    size_t GetVertexCount() const { return vertices.size(); }
    size_t GetFaceCount() const { return faces.size(); }
    Face* GetFace(size_t i) { return i < faces.size() ? &faces[i] : nullptr; }
    int AddVertex(Vector v);     // returns the new index
    int AddNormal(Vector n);
    // Face data: per face the corner count, then per corner a vertex index and (when
    // normals were given) a normal index, indices counted within the given arrays;
    // a count of 0 ends the list. New faces are white, without material or texture.
    int AddFaces(const std::vector<Vector>& verts, const std::vector<Vector>& norms,
                 const std::vector<uint32_t>& face_data);
    // Appends the geometry of a frame and everything below it, in that frame's own
    // coordinates: the transforms of the frames below are applied, the frame's own is not.
    int AddFrame(const Frame* frame);
    // Appends another builder's geometry (faces keep colour, material, texture), its
    // points taken through transform (normals through its inverse transpose).
    int AddMeshBuilder(const MeshBuilder* other, const Matrix& transform = Matrix{});
    Ref<MeshBuilder> Clone() const;
    Ref<MeshBuilder> CreateMesh() const;   // frozen copy of kind Mesh
    void Scale(float sx, float sy, float sz);
    void Translate(float dx, float dy, float dz);
    Box GetBox() const;                    // all zero when empty
    void SetColor(Color c);                // every face
    void SetColorRGB(float r, float g, float b);
    void SetMaterial(Material* m);
    void SetTexture(Texture* t);
    void SetTextureCoordinates(size_t vertex, float u, float v);
    void SetQuality(uint32_t q) { quality = q; }
    uint32_t GetQuality() const { return quality; }
    void SetPerspective(bool on) { perspective = on; }
    bool GetPerspective() const { return perspective; }
    // Smooth normals shared where faces meet at a vertex position. With UseCreaseAngle,
    // only faces whose normals differ by at most crease radians are averaged together.
    int GenerateNormals(float crease, uint32_t flags);
    // Replaces the contents with every mesh of an X file, flattened with its frames.
    int Load(const std::string& path, TextureCallback cb, void* arg);
    int Save(const std::string& path, XFormat format, uint32_t options) const;
};
Ref<MeshBuilder> CreateMeshBuilder();

// ---- frames ----------------------------------------------------------------------------------
using MoveCallback = void (*)(Frame* frame, void* arg, float delta);

enum class Combine : uint8_t { Replace, Before, After };
enum class Constraint : uint8_t { None, X, Y, Z };   // the axis LookAt may not turn about
enum class MaterialMode : uint8_t { FromMesh, FromParent, FromFrame };
enum class FogMode : uint8_t { Linear, Exponential, ExponentialSquared };

// Scene-wide values, kept on the root frame.
struct SceneSettings {
    Color background = 0xFF000000;
    bool fog_enable = false;
    Color fog_color = 0xFF000000;
    FogMode fog_mode = FogMode::Linear;
    float fog_start = 1, fog_end = 100, fog_density = 1;
};

struct MoveHook {
    MoveCallback fn;
    void* arg;
    bool removed = false;   // set when deleted, so a running Move skips it
};

// A node of the scene tree. `transform` places the frame in its parent; world = transform *
// parent's world. Every "relative to" call takes a reference frame; null means the world.
struct Frame final : Object {
    Frame* parent = nullptr;                  // the parent holds a reference to us, not back
    std::vector<Ref<Frame>> children;
    Matrix transform;
    Vector rotation_axis{0, 1, 0};            // in parent space
    float rotation_angle = 0;                 // radians per tick
    Vector velocity;                          // parent-space units per tick
    bool velocity_with_rotation = false;      // velocity turns with the per-tick rotation
    std::vector<Ref<Object>> visuals;
    std::vector<Ref<Light>> lights;
    Color color = 0xFFFFFFFF;
    Ref<Material> material;
    MaterialMode material_mode = MaterialMode::FromMesh;
    std::vector<std::shared_ptr<MoveHook>> move_callbacks;
    SceneSettings scene;                      // meaningful on the root
    // What Move snapshots, kept between calls so that moving a tree whose size has not
    // grown allocates nothing; empty outside Move.
    struct PendingMove {
        Ref<Frame> frame;
        std::shared_ptr<MoveHook> hook;
    };
    std::vector<Ref<Frame>> move_frames;
    std::vector<PendingMove> move_calls;
    bool moving = false;

    Frame() : Object(ObjectKind::Frame) {}
    ~Frame() override;

    // Tree. AddChild keeps the child's own transform (relative to its new parent), so a
    // re-parented frame keeps its local placement, not its world placement.
    int AddChild(Frame* child);
    int DeleteChild(Frame* child);
    Frame* GetParent() const { return parent; }
    Frame* GetScene();                         // the root of this frame's tree
    const std::vector<Ref<Frame>>& GetChildren() const { return children; }
    Matrix WorldTransform() const;
    Ref<Frame> Clone() const;                  // deep copy without parent; visuals shared

    // Placement relative to a reference frame (null = world).
    int SetPosition(const Frame* ref, float x, float y, float z);
    Vector GetPosition(const Frame* ref) const;
    int SetOrientation(const Frame* ref, float dx, float dy, float dz, float ux, float uy, float uz);
    void GetOrientation(const Frame* ref, Vector& dir, Vector& up) const;
    int SetRotation(const Frame* ref, float x, float y, float z, float angle);
    void GetRotation(const Frame* ref, Vector& axis, float& angle) const;
    int SetVelocity(const Frame* ref, float x, float y, float z, bool with_rotation);
    Vector GetVelocity(const Frame* ref) const;
    // Changes the transform itself: Before works in the frame's own axes, After in the
    // parent's, Replace starts from the identity.
    int AddTransform(Combine c, const Matrix& m);
    int AddRotation(Combine c, float x, float y, float z, float angle);
    int AddTranslation(Combine c, float x, float y, float z);
    int AddScale(Combine c, float sx, float sy, float sz);
    int SetTransform(const Matrix& m) { transform = m; return Ok; }
    const Matrix& GetTransform() const { return transform; }
    // Matrix taking points of this frame into ref's space (null = world).
    Matrix TransformTo(const Frame* ref) const;
    // Turns +z towards target's origin. The constraint names the axis that may not turn;
    // None keeps the up vector as near as it can, Z keeps the reference's y as up.
    int LookAt(const Frame* target, const Frame* ref, Constraint c);

    int AddVisual(Object* visual);
    int DeleteVisual(Object* visual);
    const std::vector<Ref<Object>>& GetVisuals() const { return visuals; }
    int AddLight(Light* light);
    int DeleteLight(Light* light);
    const std::vector<Ref<Light>>& GetLights() const { return lights; }
    void SetColor(Color c) { color = c; }
    void SetColorRGB(float r, float g, float b) { color = CreateColorRGB(r, g, b); }
    Color GetColor() const { return color; }
    void SetMaterial(Material* m) { material = Ref<Material>(m); }
    void SetMaterialMode(MaterialMode m) { material_mode = m; }
    MaterialMode GetMaterialMode() const { return material_mode; }

    int AddMoveCallback(MoveCallback fn, void* arg);
    // Removes the first registration of (fn, arg); safe from inside a running Move.
    int DeleteMoveCallback(MoveCallback fn, void* arg);
    // Applies every frame's rotation and velocity in this tree (delta ticks), then runs
    // every move callback of the tree once. Callbacks may delete callbacks and frames.
    int Move(float delta);

    // Scene settings act on the root of this frame's tree.
    void SetSceneBackground(Color c) { GetScene()->scene.background = c; }
    void SetSceneBackgroundRGB(float r, float g, float b) { SetSceneBackground(CreateColorRGB(r, g, b)); }
    Color GetSceneBackground() { return GetScene()->scene.background; }
    void SetSceneFogEnable(bool on) { GetScene()->scene.fog_enable = on; }
    bool GetSceneFogEnable() { return GetScene()->scene.fog_enable; }
    void SetSceneFogColor(Color c) { GetScene()->scene.fog_color = c; }
    Color GetSceneFogColor() { return GetScene()->scene.fog_color; }
    void SetSceneFogMode(FogMode m) { GetScene()->scene.fog_mode = m; }
    FogMode GetSceneFogMode() { return GetScene()->scene.fog_mode; }
    void SetSceneFogParams(float start, float end, float density);
    void GetSceneFogParams(float& start, float& end, float& density);
};
// A new frame, child of parent when parent is given.
Ref<Frame> CreateFrame(Frame* parent);

// ---- loading ---------------------------------------------------------------------------------
// Receives each top-level object of a file: a Frame (with its children and visuals) or a
// MeshBuilder. The object is only lent: keep it by adding it somewhere or taking a Ref.
using LoadCallback = void (*)(Object* object, void* arg);
int LoadObjects(const std::string& path, LoadCallback cb, void* arg, TextureCallback tcb, void* targ);

// Directories searched for files named by a relative path that is not found as it stands.
void AddSearchPath(const std::string& dir);
void SetSearchPath(const std::vector<std::string>& dirs);
const std::vector<std::string>& GetSearchPath();
// The path as given when it exists, else the first search directory holding it, else "".
std::string FindFile(const std::string& path);

// ---- picking ---------------------------------------------------------------------------------
struct Ray {
    Vector origin, direction;
};
struct PickHit {
    Ref<Object> visual;
    uint32_t face = 0;
    std::vector<Ref<Frame>> path;   // from the frame picked in down to the visual's frame
    float distance = 0;             // along the ray, in world units
    Vector position;                // world coordinates of the hit
};
// Every face of the tree under root that the ray meets in front of its origin, nearest
// first. The ray is given in ref's space (null = world).
std::vector<PickHit> RayPick(Frame* root, const Frame* ref, const Ray& ray);

// ---- wraps -----------------------------------------------------------------------------------
enum class WrapType : uint8_t { Flat = 0, Cylinder = 1, Sphere = 2, Chrome = 3 };

// Computes texture coordinates. The wrap's axes: z, y as given, x = y cross z; all in the
// reference frame's space (null = world). Before the offset (ou, ov) and scale (su, sv):
//   flat:     u = x, v = -y of the point relative to the origin;
//   cylinder: u = angle about y / 2pi in -0.5..0.5 (0 along +z, growing towards +x), v = -y;
//   sphere:   u as cylinder, v = polar angle from +y / pi - 0.5;
//   chrome:   the view ray from the reference frame's origin to the vertex is reflected
//             about the vertex normal; u = r.x / 2, v = -r.y / 2 in the reference frame.
// Then u' = ou + su * u, v' = ov + sv * v, so a texture origin of 0.5 centres the map.
struct Wrap final : Object {
    WrapType type = WrapType::Flat;
    Ref<Frame> reference;
    Vector origin;
    Vector z_axis{0, 0, 1}, y_axis{0, 1, 0};
    float ou = 0, ov = 0, su = 1, sv = 1;

    Wrap() : Object(ObjectKind::Wrap) {}
    ~Wrap() override { RunDestroyCallbacks(); }
    // Builder coordinates taken as world coordinates.
    int Apply(MeshBuilder* mb) const;
    // Builder coordinates are those of frame (its world transform is applied first).
    int ApplyRelative(const Frame* frame, MeshBuilder* mb) const;
    TexCoord Map(Vector point, Vector normal) const;   // point and normal in reference space
};
Ref<Wrap> CreateWrap(WrapType type, Frame* reference, float ox, float oy, float oz,
                     float dx, float dy, float dz, float ux, float uy, float uz,
                     float ou, float ov, float su, float sv);

// ---- animations ------------------------------------------------------------------------------
enum AnimationOptions : uint32_t {
    AnimOpen = 1, AnimClosed = 2, AnimLinearPosition = 4, AnimSplinePosition = 8,
    AnimScaleAndRotation = 0x10, AnimPosition = 0x20,
};

struct PositionKey {
    float time;
    Vector value;
};

// Position keys at float times. SetTime places the bound frame (relative to its parent)
// on a curve through the keys: Catmull-Rom style cubic (spline option) or straight lines.
// Open animations hold the end keys outside their range; closed ones repeat with the
// period last time - first time.
struct Animation final : Object {
    uint32_t options = AnimClosed | AnimLinearPosition;
    Ref<Frame> frame;
    std::vector<PositionKey> position_keys;   // sorted by time, at most one per time

    Animation() : Object(ObjectKind::Animation) {}
    ~Animation() override { RunDestroyCallbacks(); }
    void SetOptions(uint32_t o) { options = o; }
    uint32_t GetOptions() const { return options; }
    void SetFrame(Frame* f) { frame = Ref<Frame>(f); }
    Frame* GetFrame() const { return frame.get(); }
    int AddPositionKey(float time, float x, float y, float z);   // replaces one at time
    int DeleteKey(float time);                                   // ErrNotFound when none
    // The curve's value at t; false when there are no keys.
    bool Evaluate(float t, Vector& out) const;
    int SetTime(float t);
};
Ref<Animation> CreateAnimation();

// ---- interpolators ---------------------------------------------------------------------------
enum InterpolationOptions : uint32_t {
    InterpOpen = 1, InterpClosed = 2, InterpNearest = 0x100, InterpLinear = 4, InterpSpline = 8,
};

// Records scene calls (fog colour, fog parameters, fog enable, background) at the current
// index, then replays them blended at any value onto the attached frames (their scenes).
// Each kind of value has its own keys. Values blend linearly between the surrounding
// indices (nearest with InterpNearest). Open holds the end keys; closed repeats with the
// period from the first key to the current index when that lies beyond the last key
// (the last key then blends back into the first), else to the last key.
struct FrameInterpolator final : Object {
    float index = 0;
    struct ColorKey { float index; Color value; };
    struct FogParamsKey { float index; float start, end, density; };
    struct BoolKey { float index; bool value; };
    std::vector<ColorKey> fog_color_keys;
    std::vector<FogParamsKey> fog_params_keys;
    std::vector<BoolKey> fog_enable_keys;
    std::vector<ColorKey> background_keys;
    std::vector<Ref<Frame>> attached;

    FrameInterpolator() : Object(ObjectKind::Interpolator) {}
    ~FrameInterpolator() override { RunDestroyCallbacks(); }
    void SetIndex(float i) { index = i; }
    float GetIndex() const { return index; }
    void SetSceneFogColor(Color c);
    void SetSceneFogParams(float start, float end, float density);
    void SetSceneFogEnable(bool on);
    void SetSceneBackground(Color c);
    int AttachObject(Frame* f);
    int DetachObject(Frame* f);
    // Applies the values at `value` to target, or to every attached frame when null.
    int Interpolate(float value, Frame* target, uint32_t options);
};
Ref<FrameInterpolator> CreateFrameInterpolator();

// ---- device and viewport -------------------------------------------------------------------
// Render modes: blended transparency (1) and, with it, sorted transparency (2).
enum RenderModeFlags : int { RenderBlendedTransparency = 1, RenderSortedTransparency = 2 };

struct RasterState;   // the rasterizer's buffers and worker threads
struct RasterStateDeleter {
    void operator()(RasterState* s) const;
};

// What the rasterizer needs to know; it draws into `target`. Pictures are built in the
// device's own buffers and reach the target surface at Update.
struct Device final : Object {
    uint32_t quality = RenderGouraud;
    bool dither = false;
    int texture_quality = 0;   // 0 nearest, 1 linear filtering
    int shades = 32;
    int width = 0, height = 0;
    Ref<dd::Surface> target;
    int render_mode = 0;       // RenderModeFlags
    int threads = 0;           // raster threads; 0 uses every core
    std::unique_ptr<RasterState, RasterStateDeleter> raster;

    Device() : Object(ObjectKind::Device) {}
    ~Device() override;
    // The quality word bounds every mesh: each mesh is drawn with the lower shade and
    // fill of its own quality and the device's, lit only when both ask for light.
    int SetQuality(uint32_t q);
    uint32_t GetQuality() const { return quality; }
    int SetDither(bool on) { dither = on; return Ok; }
    bool GetDither() const { return dither; }
    int SetTextureQuality(int q);   // ErrBadValue unless 0 or 1
    int GetTextureQuality() const { return texture_quality; }
    int SetShades(int n);
    int SetRenderMode(int mode);
    int GetRenderMode() const { return render_mode; }
    void SetThreads(int n) { threads = n < 0 ? 0 : n; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // Copies what Clear and Render drew since the last Update into the target surface
    // (ordered dither in 16-bit targets when dithering is on).
    int Update();
};
int CreateDeviceFromSurface(dd::Surface* target, Ref<Device>& out);
// Palette hints for textures; kept for the device, a true-colour rasterizer needs none.
int SetDefaultTextureColors(int colors);
int SetDefaultTextureShades(int shades);
int GetDefaultTextureColors();
int GetDefaultTextureShades();

enum class Projection : uint8_t { Perspective, Orthographic };
enum ClearFlags : uint32_t { ClearTarget = 1, ClearZBuffer = 2, ClearDirtyRects = 4 };

// A camera frame looking along its +z onto a width x height area of the device.
// Screen x grows right, y down. Depth z runs 0 at the front plane to 1 at the back plane.
// Pixel (i, j) shows what Transform puts at exactly (i, j), so Pick matches the picture.
struct Viewport final : Object {
    Ref<Device> device;
    Ref<Frame> camera;
    int x = 0, y = 0, width = 0, height = 0;
    float front = 1, back = 100;
    float field = 0.5f;   // half the width of the visible plane at distance 1
    Projection projection = Projection::Perspective;

    Viewport() : Object(ObjectKind::Viewport) {}
    ~Viewport() override { RunDestroyCallbacks(); }
    void SetCamera(Frame* f) { camera = Ref<Frame>(f); }
    Frame* GetCamera() const { return camera.get(); }
    int SetFront(float v) { if (!(v > 0)) return ErrBadValue; front = v; return Ok; }
    int SetBack(float v) { if (!(v > 0)) return ErrBadValue; back = v; return Ok; }
    int SetField(float v) { if (!(v > 0)) return ErrBadValue; field = v; return Ok; }
    float GetFront() const { return front; }
    float GetBack() const { return back; }
    float GetField() const { return field; }
    void SetProjection(Projection p) { projection = p; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // World point -> screen (x, y in pixels, z depth, w = 1 / camera-space z).
    Vector4 Transform(Vector world) const;
    // Screen point with depth z -> world point.
    Vector InverseTransform(float sx, float sy, float sz) const;
    // Faces under a screen point, nearest first; empty when nothing is there.
    std::vector<PickHit> Pick(int sx, int sy) const;
    // ClearTarget fills the viewport with the camera's scene background; ClearZBuffer
    // resets depth. Dirty rectangles are not tracked: the whole viewport counts.
    int Clear(uint32_t flags);
    // Draws the tree under scene (lights anywhere in it) as the camera sees it.
    int Render(Frame* scene);
};
int CreateViewport(Device* device, Frame* camera, int x, int y, int width, int height,
                   Ref<Viewport>& out);

}  // namespace rm
