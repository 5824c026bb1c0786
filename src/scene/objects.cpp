// Objects in their slots and the mesh-level helpers the rest of the editor uses.
#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include "app/helpers.h"
#include "app/process.h"
#include "editor/editor.h"
#include "media/media.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "scene/lights.h"
#include "scene/scene.h"

// Looks only one level deep. A mesh on a grandchild frame is not found, so callers get null and
// skip the frame.
rm::MeshBuilder* GetMeshBuilder(rm::Frame* frame) {
    if (!frame) return nullptr;
    if (!frame->GetVisuals().empty()) return rm::AsGeometry(frame->GetVisuals().front().get());
    for (const rm::Ref<rm::Frame>& child : frame->GetChildren())
        if (!child->GetVisuals().empty()) return rm::AsGeometry(child->GetVisuals().front().get());
    return nullptr;
}

uint32_t GetFirstFaceColor(rm::Frame* frame) {
    // Both steps pass null along: no frame, no builder or no face 0 all end in colour 0.
    rm::MeshBuilder* mb = GetMeshBuilder(frame);
    rm::Face* face = mb ? mb->GetFace(0) : nullptr;
    return face ? face->color : 0;
}

MaterialSettings GetObjectMaterial(rm::Frame* frame) {
    rm::MeshBuilder* mb = GetMeshBuilder(frame);
    rm::Face* face = mb ? mb->GetFace(0) : nullptr;
    rm::Ref<rm::Material> m = face ? face->material : rm::Ref<rm::Material>();
    // When face 0 has no material, a new material with black specular and emissive and power 6
    // stands in. It is returned but not attached to any face.
    if (!m) {
        m = rm::CreateMaterial(5.0f);
        m->SetSpecular(0, 0, 0);
        m->SetEmissive(0, 0, 0);
        m->SetPower(6.0f);
    }
    rm::ColorRGB e = m->GetEmissive(), s = m->GetSpecular();
    // Scales the 0..1 channels up to the dialogs' 0..255 range without rounding, so an emissive
    // red of 0.5 comes back as 127.5.
    return MaterialSettings{m, e.r * 255, e.g * 255, e.b * 255, s.r * 255, s.g * 255, s.b * 255, m->GetPower()};
}

static void StoreName(char (&row)[NAME_LENGTH], const std::string& text) {
    // strncpy adds no terminator when the text fills the copy, so zeroing the row first keeps it
    // terminated. At most 254 characters are kept.
    std::memset(row, 0, sizeof row);
    std::strncpy(row, text.c_str(), NAME_LENGTH - 1);
}

// ---- loading ----------------------------------------------------------------------------------

int LoadTextureCallback(const char* name, void*, rm::Ref<rm::Texture>& out) {
    // An empty or missing name is reported as not found without searching the disk.
    if (!name || !*name) return rm::ErrFileNotFound;
    // Files made on case-blind systems name "WOOD.BMP" for wood.bmp.
    std::string found = sys::FindCaseInsensitive(name);
    // With no case-insensitive match the name is passed on unchanged, so the loader's own error
    // decides.
    return rm::LoadTexture(found.empty() ? std::string(name) : found, out);
}

static void AddLoadedObject(rm::Object* object, void* arg) {
    rm::Frame* container = static_cast<rm::Frame*>(arg);
    // Frames from the file become children of the container directly. Any other object, such as a
    // mesh, gets its own new holder frame under the container.
    if (object->kind == rm::ObjectKind::Frame) {
        container->AddChild(static_cast<rm::Frame*>(object));
    } else {
        rm::Ref<rm::Frame> holder = rm::CreateFrame(container);
        holder->AddVisual(object);
    }
}

rm::Ref<rm::Frame> LoadXFileIntoFrame(const std::string& path, RenderContext* context) {
    if (!context || !context->scene) return {};
    rm::Ref<rm::Frame> container = rm::CreateFrame(context->scene.get());
    // On failure the half-filled container is removed from the scene, so no empty frame is left
    // behind.
    if (rm::LoadObjects(path, AddLoadedObject, container.get(), LoadTextureCallback, nullptr) != rm::Ok) {
        context->scene->DeleteChild(container.get());
        return {};
    }
    return container;
}

// Loads an X file flattened into builder, with the file's own directory current so that
// the texture names inside it are found beside it.
static bool LoadFlattened(const std::string& path, RenderContext* context, rm::MeshBuilder* builder) {
    std::error_code ec;
    // The path is made absolute before the directory changes, so a relative path still points at
    // the same file afterwards. If that fails, the path is used as given.
    std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec) absolute = path;
    std::string saved = sys::CurrentDirectory().substr(0, NAME_LENGTH);
    std::string dir = sys::SplitPath(absolute).dir;
    if (!dir.empty()) sys::ChangeDirectory(dir);
    // Read straight into the builder, flattened as a frame tree of the file would be: a
    // scene of many objects loads without building and copying each tree first.
    const bool loaded = context && context->scene && builder->Load(absolute, LoadTextureCallback, nullptr) == rm::Ok;
    // The old directory is restored whether or not the load succeeded.
    sys::ChangeDirectory(saved);
    return loaded;
}

static bool IsBmpPath(const std::string& path) {
    // The comparison ignores case, so ".BMP" and ".bmp" both count.
    return strcasecmp(sys::SplitPath(path).ext.c_str(), ".bmp") == 0;
}

static bool IsXPath(const std::string& path) {
    std::string ext = sys::SplitPath(path).ext;
    // The extension includes its dot, so only its second character is tested: ".x" and ".X" both
    // pass, and so does any extension whose first letter is x.
    return ext.size() >= 2 && std::tolower(static_cast<unsigned char>(ext[1])) == 'x';
}

// Builds the carrier mesh of a picture object, scaled to the picture's proportions.
static int BuildPictureMesh(const std::string& path, rm::MeshBuilder* builder) {
    dd::Picture picture;
    std::string error;
    // An unreadable picture returns 0, not -1, so LoadObject reports it as refused.
    if (!dd::ReadBmp(path, picture, error)) {
        ShowMessage(0, "Can Not Load Tex");
        return 0;
    }
    // The carrier mesh is looked for beside the program first, then in the temp directory. If
    // neither has it, -1 is returned without a message.
    std::string carrier = ProgramPath("pixel3.x");
    if (!FileExists(carrier)) carrier = TempPath("pixel3.x");
    if (!FileExists(carrier)) return -1;
    if (builder->Load(carrier, LoadTextureCallback, nullptr) != rm::Ok) {
        ShowMessage(0, "Loading '%s' failed.", path.c_str());
        return -1;
    }
    // The size is divided as integers before the conversion, so a picture 645 pixels wide scales
    // the carrier by 64 in x.
    builder->Scale(float(picture.width / 10), float(picture.height / 10), 1.0f);
    return 1;
}

// A scene file may carry any number; beyond this many steps the object is lost anyway.
constexpr double MAX_SIZE_STEPS = 1000;

int LoadObject(const std::string& given_path, ui::Window owner, RenderContext* context, rm::Vector position,
               double size_steps, rm::Vector direction, rm::Vector up, uint32_t color,
               int target_slot, int* out_slot) {
    // This is set before any check, so even a cancelled or refused load marks the scene modified.
    SceneModified = 1;
    // A leading '-' replaces the whole path with the user's choice from the file dialog.
    const bool interactive = !given_path.empty() && given_path[0] == '-';
    std::string path = given_path;
    if (interactive) {
        path = ChooseObjectFile(owner, "Open a Mesh file");
        if (path.size() < 5 || !FileExists(path)) return 0;
        // Other model formats load as the X file the converter makes of them.
        if (IsModelPath(path)) path = ConvertModelToTemp(path);
        if (path.empty()) return 0;
    }
    if (path.size() < 5) return 0;
    if (!FileExists(path)) {
        // Beside the scene, in any letter case: scenes made elsewhere name "C:\MODELS\CRATE.X".
        std::string beside = path;
        // On success ResolveReferencedFile rewrites its argument in place to the file it found. In
        // package mode a missing file is refused silently.
        if (!ResolveReferencedFile(beside)) {
            if (!PackageMode) ShowMessage(0, "X File '%s' does not exist !", path.c_str());
            return 0;
        }
        path = beside;
    }
    if (path[1] == ' ') return 1;
    if (!context || !context->scene) return 0;

    int slot = 0;
    if (target_slot != 0) {
        // An explicit slot must lie in 1..99. Unlike the free-slot search below, slot 99 can be
        // chosen this way.
        if (target_slot < 1 || target_slot > MAX_OBJECTS) return 0;
        slot = target_slot;
    } else {
        // Slot 99 is left to scene loading.
        for (int s = 1; s < MAX_OBJECTS && !slot; ++s)
            if (ObjectSlotFree(s)) slot = s;
        if (!slot) {
            ShowMessage(0, "Maximum # of objects is 99 !!");
            return 0;
        }
    }

    // The mesh is built before the slot's old frame goes, so a failed load keeps it.
    const bool picture = IsBmpPath(path);
    // Refused before a builder is made: only .bmp pictures and x-extension meshes load.
    if (!picture && !IsXPath(path)) return 0;
    rm::Ref<rm::MeshBuilder> builder = rm::CreateMeshBuilder();
    if (!builder) {
        ShowMessage(0, "Failed the create a builder for the new mesh.\n");
        return 0;
    }
    if (picture) {
        int r = BuildPictureMesh(path, builder.get());
        // This passes BuildPictureMesh's 0 (unreadable picture) or -1 (carrier problem) straight
        // to the caller.
        if (r != 1) return r;
    } else if (!LoadFlattened(path, context, builder.get())) {
        return 0;
    }

    rm::Frame* scene = context->scene.get();
    // The previous frame of the slot is detached from its parent only now, after the mesh loaded.
    // The new frame replaces the reference in the table.
    if (rm::Frame* old = ObjectFrame[slot].get(); old && old->GetParent()) old->GetParent()->DeleteChild(old);
    ObjectFrame[slot] = rm::CreateFrame(scene);
    rm::Frame* frame = ObjectFrame[slot].get();

    // The resolved path is stored, not the one given, so a file found through another letter case
    // is saved under the name that exists.
    StoreName(ObjectFileName[slot], path);
    CurrentObject = slot;
    ObjectSizeSteps[slot] = float(size_steps);
    builder->SetPerspective(true);

    // Each step scales by 2 percent: 3 steps give 1.02³ ≈ 1.061 and -2 give 0.98² = 0.9604.
    // Fractional counts round up in magnitude, since 2.5 runs the loop for 0, 1 and 2. The table
    // keeps the unclamped value.
    const double steps = std::clamp(size_steps, -MAX_SIZE_STEPS, MAX_SIZE_STEPS);
    for (int i = 0; i < -steps; ++i) builder->Scale(0.98f, 0.98f, 0.98f);
    for (int i = 0; i < steps; ++i) builder->Scale(1.02f, 1.02f, 1.02f);

    frame->AddVisual(builder.get());
    if (out_slot) *out_slot = slot;

    if (interactive) {
        // A chosen file is placed on the camera's axis, its own depth plus 20 units in front, so
        // it starts in view. Loads from a scene use the given placement instead.
        float depth = GetObjectSize(frame).z;
        frame->SetPosition(context->camera.get(), 0, 0, depth + 20);
        // Only interactive loads clear the plug-in texture flag. Scene loads keep the slot's
        // stored source.
        ObjectTextureSource[slot].UsePlugin = 0;
    } else {
        frame->SetPosition(scene, position.x, position.y, position.z);
        frame->SetOrientation(scene, direction.x, direction.y, direction.z, up.x, up.y, up.z);
    }

    // A picture object uses its own file as its texture. CurrentObject is set again because
    // ApplyObjectTexture works on that slot.
    if (picture) {
        CurrentObject = slot;
        StoreName(ObjectTextureName[slot], path);
        ApplyObjectDefaults(slot);
        ApplyObjectTexture();
    }
    if (color != 0) SetObjectColor(frame, color);
    return 1;
}

// ---- mesh helpers -------------------------------------------------------------------------------

rm::Vector GetObjectSize(rm::Frame* frame) {
    rm::MeshBuilder* mb = GetMeshBuilder(frame);
    // A frame without a mesh has size zero on every axis.
    if (!mb) return {};
    rm::Box box = mb->GetBox();
    return box.max - box.min;
}

void SetMeshColor(rm::Frame* frame, uint32_t color) {
    if (!frame) return;
    // Colours every mesh-builder visual of this frame only. Children are handled by
    // ForEachChildFrame.
    for (const rm::Ref<rm::Object>& v : frame->GetVisuals())
        if (rm::MeshBuilder* mb = rm::AsMeshBuilder(v.get())) mb->SetColor(color);
}

void SetObjectColor(rm::Frame* frame, uint32_t color) {
    // If the colour already matches face 0, nothing is done, even when other faces or child frames
    // differ.
    if (!frame || color == GetFirstFaceColor(frame)) return;
    SetMeshColor(frame, color);
    // Only direct children are recoloured, never grandchildren.
    ForEachChildFrame(frame, 1, &color);
}

static void SetMeshMaterial(rm::Frame* frame, rm::Material* material) {
    for (const rm::Ref<rm::Object>& v : frame->GetVisuals())
        if (rm::MeshBuilder* mb = rm::AsMeshBuilder(v.get())) mb->SetMaterial(material);
}

void SetObjectMaterial(rm::Frame* frame, float emissive_r, float emissive_g, float emissive_b,
                       float specular_r, float specular_g, float specular_b, float power) {
    if (!frame) return;
    // Power is given both at creation and through SetPower. Colours go from 0..255 to 0..1, so 128
    // becomes about 0.502.
    rm::Ref<rm::Material> m = rm::CreateMaterial(power);
    m->SetSpecular(specular_r / 255, specular_g / 255, specular_b / 255);
    m->SetEmissive(emissive_r / 255, emissive_g / 255, emissive_b / 255);
    m->SetPower(power);
    ApplyObjectMaterial(frame, m.get());
}

void ApplyObjectMaterial(rm::Frame* frame, rm::Material* material) {
    if (!frame || !material) return;
    SetMeshMaterial(frame, material);
    // The same material object is put on the frame and its direct children, so they share it.
    ForEachChildFrame(frame, 2, material);
}

// An extent of 0 (a flat or empty mesh) would make the scale infinite.
static float Extent(float e) { return e > 0 ? e : 1.0f; }

static void WrapMeshes(rm::Frame* frame, const WrapRequest& request) {
    // A frame that is not in any object slot gets slot -1 from ObjectSlotOfFrame, and its meshes
    // are left untouched.
    if (request.Slot < 0 || request.Slot >= SLOT_ROWS) return;
    const ObjectParamsRecord& p = ObjectParams[request.Slot];
    // Out-of-range types are pulled to the nearest end: 7 becomes 3 (chrome) and -1 becomes 0
    // (flat).
    const auto type = rm::WrapType(std::clamp(request.WrapType, 0, 3));
    rm::Frame* camera = TheRenderContext ? TheRenderContext->camera.get() : nullptr;
    for (const rm::Ref<rm::Object>& v : frame->GetVisuals()) {
        rm::MeshBuilder* mb = rm::AsMeshBuilder(v.get());
        if (!mb) continue;
        rm::Vector size = mb->GetBox().max - mb->GetBox().min;
        float dx = Extent(size.x), m = Extent(std::max(size.y, size.z));
        float su = p.TileU, sv = p.TileV;
        // Flat and cylinder tiling is divided by the mesh's size. With TileU 2 and an x extent of
        // 4, su is 0.5. With TileV 1, y 2 and z 5, sv is 1 × 1.4 / 5 = 0.28. Sphere and chrome use
        // the record's tiling as it stands.
        if (type == rm::WrapType::Flat || type == rm::WrapType::Cylinder) {
            su = p.TileU / dx;
            sv = p.TileV * 1.4f / m;
        }
        // Only a chrome wrap is tied to the camera; the other types get no reference frame.
        rm::Ref<rm::Wrap> wrap = rm::CreateWrap(type, type == rm::WrapType::Chrome ? camera : nullptr,
                                                p.WrapOriginX, p.WrapOriginY, p.WrapOriginZ,
                                                p.WrapDirX, p.WrapDirY, p.WrapDirZ,
                                                p.WrapUpX, p.WrapUpY, p.WrapUpZ,
                                                p.TextureOriginU, p.TextureOriginV, su, sv);
        // The texture is set before the wrap is applied, and each mesh builder gets its own wrap.
        mb->SetTexture(request.Texture.get());
        wrap->Apply(mb);
    }
}

void ApplyTextureWrap(rm::Frame* frame, rm::Texture* texture, int wrap_type) {
    if (!frame) return;
    // The slot comes from the top frame, so children are wrapped with the parent's record. The
    // children are done first, then the frame itself.
    WrapRequest request{rm::Ref<rm::Texture>(texture), wrap_type, ObjectSlotOfFrame(frame)};
    ForEachChildFrame(frame, 3, &request);
    WrapMeshes(frame, request);
}

void ForEachChildFrame(rm::Frame* frame, int action, const void* argument) {
    // A null argument stops the call before any child. An action other than 1..3 visits the
    // children but does nothing.
    if (!frame || !argument) return;
    for (const rm::Ref<rm::Frame>& child : frame->GetChildren()) {
        switch (action) {
        case 1: SetMeshColor(child.get(), *static_cast<const uint32_t*>(argument)); break;
        // The argument travels as const void*, so the material's constness has to be cast away
        // before it can be applied.
        case 2: SetMeshMaterial(child.get(), const_cast<rm::Material*>(static_cast<const rm::Material*>(argument))); break;
        case 3: WrapMeshes(child.get(), *static_cast<const WrapRequest*>(argument)); break;
        default: break;
        }
    }
}

void ApplyObjectQuality(int slot) {
    // Looks up the slot's mesh the same way as GetMeshBuilder, so a mesh on the slot frame comes
    // before one on a child.
    if (slot < 0 || slot >= SLOT_ROWS) return;
    rm::MeshBuilder* mb = GetMeshBuilder(ObjectFrame[slot].get());
    if (!mb) return;
    const ObjectParamsRecord& p = ObjectParams[slot];
    static const uint32_t shades[] = {rm::RenderGouraud, rm::RenderFlat, rm::RenderPhong};
    static const uint32_t fills[] = {rm::FillSolid, rm::FillWireframe, rm::FillPoints};
    // Values from outside the dialog's choices leave the mesh as it is.
    if (!(p.Shading == 0 || p.Shading == 1 || p.Shading == 2)) return;
    if (!(p.Fill == 0 || p.Fill == 1 || p.Fill == 2)) return;
    // Shading picks the base mode and Fill then replaces its fill bits. Shading 1 with Fill 2
    // gives RenderFlat with FillPoints.
    uint32_t quality = shades[int(p.Shading)];
    quality = (quality & ~uint32_t(rm::FillMask)) | fills[int(p.Fill)];
    mb->SetQuality(quality);
}

// ---- clone ----------------------------------------------------------------------------------------

int CloneObject(rm::Frame* frame) {
    // Light frames cannot be cloned. A frame outside every object slot gets -1 and is refused
    // below with "Err 101", as is slot 0.
    if (!frame || LightSlotOfFrame(frame) >= 0) return 0;
    const int s = ObjectSlotOfFrame(frame);
    CurrentObject = s;
    if (s < 1) {
        ShowMessage(0, "Err 101");
        return 0;
    }
    int n = 0;
    // Unlike LoadObject's search, this one also takes slot 99.
    for (int i = 1; i <= MAX_OBJECTS && !n; ++i)
        if (ObjectSlotFree(i)) n = i;
    if (!n) {
        ShowMessage(0, "Maximum # of objects is 99 !!");
        return 0;
    }
    rm::Frame* scene = TheRenderContext ? TheRenderContext->scene.get() : frame->GetScene();
    if (rm::Frame* old = ObjectFrame[n].get(); old && old->GetParent()) old->GetParent()->DeleteChild(old);
    ObjectFrame[n] = rm::CreateFrame(scene);
    rm::Frame* copy = ObjectFrame[n].get();
    // The copy gets a clone of the first visual only, and only when that visual is a mesh builder.
    // Child frames are not copied.
    if (!frame->GetVisuals().empty())
        if (rm::MeshBuilder* mb = rm::AsGeometry(frame->GetVisuals().front().get())) copy->AddVisual(mb->Clone().get());
    // If the source's file name is three characters or shorter, the copy keeps only the mesh. No
    // tables, placement or texture are carried over.
    if (std::strlen(ObjectFileName[s]) <= 3) return n;

    ObjectParams[n] = ObjectParams[s];
    // Whole rows are copied, so the terminators and zero fill come along.
    std::memcpy(ObjectTextureName[n], ObjectTextureName[s], NAME_LENGTH);
    std::memcpy(ObjectAlphaTextureName[n], ObjectAlphaTextureName[s], NAME_LENGTH);
    std::memcpy(ObjectFileName[n], ObjectFileName[s], NAME_LENGTH);
    ObjectTextureSource[n] = ObjectTextureSource[s];
    ObjectSizeSteps[n] = ObjectSizeSteps[s];

    rm::Vector pos = frame->GetPosition(scene);
    // The copy is placed 0.1 units off the original on every axis.
    copy->SetPosition(scene, pos.x - 0.1f, pos.y - 0.1f, pos.z - 0.1f);
    copy->SetColor(frame->GetColor());
    rm::Vector dir, up;
    frame->GetOrientation(scene, dir, up);
    copy->SetOrientation(scene, dir.x, dir.y, dir.z, up.x, up.y, up.z);

    // ApplyObjectTexture works on CurrentObject, so it must point at the copy first.
    CurrentObject = n;
    ApplyObjectTexture();
    // The slot number is passed as the callback's pointer argument.
    if (ObjectParams[n].LookAtCamera == 1.0f) copy->AddMoveCallback(FaceCameraStep, reinterpret_cast<void*>(intptr_t(n)));
    return n;
}

// ---- saving meshes ----------------------------------------------------------------------------------

static const std::vector<ui::FileFilter> XFileFilter = {{"X Files (*.X)", "*.X"}};
constexpr uint32_t SAVE_EVERYTHING = rm::SaveNormals | rm::SaveTexCoords | rm::SaveMaterials | rm::SaveTextureNames;

void SaveSelectedObject(ui::Window owner) {
    if (PackageMode || !SelectedFrame) return;
    std::string path = ChooseFile(owner, "Save sellected object", XFileFilter, CHOOSE_SAVE, "", "x");
    if (path.empty()) return;
    rm::Ref<rm::MeshBuilder> builder = rm::CreateMeshBuilder();
    // The selection outline is an editing aid, not part of the object.
    const int boxes = ShowBoxes;
    // Boxes are turned back on only if they were on before.
    if (boxes) SetShowBoxes(0);
    builder->AddFrame(SelectedFrame.get());
    if (boxes) SetShowBoxes(1);
    if (builder->Save(path, rm::XFormat::Binary, SAVE_EVERYTHING) != rm::Ok) ShowMessage(0, "Can not save file !!");
}

void SaveSceneAsSingleObject(ui::Window owner, RenderContext* context) {
    if (PackageMode || !context || !context->scene) return;
    std::string path = ChooseFile(owner, "Save scene as single mesh file", XFileFilter, CHOOSE_SAVE, "", "x");
    if (path.empty()) return;
    rm::Ref<rm::MeshBuilder> builder = rm::CreateMeshBuilder();
    // The light markers are set with 1 before the scene is added and set back with -1 only after
    // Save has finished.
    SetLightMarkerAlpha(context, 1);
    const int boxes = ShowBoxes;
    if (boxes) SetShowBoxes(0);
    // The grid is an editing aid, not part of the scene's geometry.
    if (GridFlags != 0) {
        ShowGrid(0);
        builder->AddFrame(context->scene.get());
        ShowGrid(1);
    } else {
        builder->AddFrame(context->scene.get());
    }
    if (boxes) SetShowBoxes(1);
    const int saved = builder->Save(path, rm::XFormat::Binary, SAVE_EVERYTHING);
    SetLightMarkerAlpha(context, -1);
    if (saved != rm::Ok) ShowMessage(0, "Can not save file !!");
}
