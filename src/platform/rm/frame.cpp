// Frames: the tree, placement relative to any frame, per-tick motion and move callbacks.
#include <algorithm>
#include <cmath>
#include "platform/rm/rm.h"

namespace rm {

Ref<Frame> CreateFrame(Frame* parent) {
    auto f = Ref<Frame>::Adopt(new Frame);
    if (parent) parent->AddChild(f.get());
    return f;
}

Frame::~Frame() {
    RunDestroyCallbacks();
    for (auto& c : children) c->parent = nullptr;
}

static bool IsAncestor(const Frame* a, const Frame* f) {
    for (; f; f = f->parent)
        if (f == a) return true;
    return false;
}

int Frame::AddChild(Frame* child) {
    if (!child || IsAncestor(child, this)) return ErrBadValue;   // no cycles
    if (child->parent == this) return Ok;
    Ref<Frame> keep(child);   // the old parent may hold the only reference
    if (child->parent) child->parent->DeleteChild(child);
    child->parent = this;
    children.push_back(keep);
    return Ok;
}

int Frame::DeleteChild(Frame* child) {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == child) {
            child->parent = nullptr;
            children.erase(children.begin() + long(i));   // may destroy the child
            return Ok;
        }
    }
    return ErrNotFound;
}

Frame* Frame::GetScene() {
    Frame* f = this;
    while (f->parent) f = f->parent;
    return f;
}

Matrix Frame::WorldTransform() const {
    Matrix m = transform;
    for (const Frame* p = parent; p; p = p->parent) m = Multiply(m, p->transform);
    return m;
}

Matrix Frame::TransformTo(const Frame* ref) const {
    Matrix w = WorldTransform();
    return ref ? Multiply(w, Inverse(ref->WorldTransform())) : w;
}

static Matrix WorldOf(const Frame* f) { return f ? f->WorldTransform() : Identity(); }
static Matrix ParentWorld(const Frame* f) { return WorldOf(f->parent); }

Ref<Frame> Frame::Clone() const {
    auto f = Ref<Frame>::Adopt(new Frame);
    f->name = name;
    f->app_data = app_data;
    f->transform = transform;
    f->rotation_axis = rotation_axis;
    f->rotation_angle = rotation_angle;
    f->velocity = velocity;
    f->velocity_with_rotation = velocity_with_rotation;
    f->visuals = visuals;
    f->lights = lights;
    f->color = color;
    f->material = material;
    f->material_mode = material_mode;
    f->scene = scene;
    for (auto& c : children) f->AddChild(c->Clone().get());
    return f;
}

// ---- placement -------------------------------------------------------------------------------

int Frame::SetPosition(const Frame* ref, float x, float y, float z) {
    Vector w = TransformPoint({x, y, z}, WorldOf(ref));
    Vector p = TransformPoint(w, Inverse(ParentWorld(this)));
    transform.m[3][0] = p.x;
    transform.m[3][1] = p.y;
    transform.m[3][2] = p.z;
    return Ok;
}

Vector Frame::GetPosition(const Frame* ref) const {
    return TransformPoint({0, 0, 0}, TransformTo(ref));
}

// A vector that is of unit length within rounding stays as it is: an orientation read
// from a frame and set again (a scene saved and loaded) must not drift by a bit each time.
static bool NearlyUnit(Vector v) { return std::fabs(DotProduct(v, v) - 1.0f) < 1e-6f; }
static Vector UnitOrSelf(Vector v) { return NearlyUnit(v) ? v : Normalize(v); }

// Orthonormal rows x, y, z from a direction and an up vector; false when degenerate.
static bool Basis(Vector dir, Vector up, Vector& x, Vector& y, Vector& z) {
    z = UnitOrSelf(dir);
    if (Modulus(z) == 0) return false;
    if (NearlyUnit(up) && std::fabs(DotProduct(up, z)) < 1e-6f) {
        y = up;
        x = CrossProduct(y, z);
        return true;
    }
    x = Normalize(CrossProduct(up, z));
    if (Modulus(x) == 0) {
        // Up along the direction: any perpendicular will do.
        Vector other = std::fabs(z.y) < 0.9f ? Vector{0, 1, 0} : Vector{0, 0, 1};
        x = Normalize(CrossProduct(other, z));
    }
    y = CrossProduct(z, x);
    return true;
}

int Frame::SetOrientation(const Frame* ref, float dx, float dy, float dz, float ux, float uy, float uz) {
    Matrix rw = WorldOf(ref);
    Vector x, y, z;
    // Orthonormalised in world space, so scaled references still give a rigid frame.
    if (!Basis(TransformDirection({dx, dy, dz}, rw), TransformDirection({ux, uy, uz}, rw), x, y, z))
        return ErrBadValue;
    Matrix world;
    world.m[0][0] = x.x; world.m[0][1] = x.y; world.m[0][2] = x.z;
    world.m[1][0] = y.x; world.m[1][1] = y.y; world.m[1][2] = y.z;
    world.m[2][0] = z.x; world.m[2][1] = z.y; world.m[2][2] = z.z;
    Matrix local = Multiply(world, Inverse(ParentWorld(this)));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) transform.m[i][j] = local.m[i][j];
    return Ok;
}

void Frame::GetOrientation(const Frame* ref, Vector& dir, Vector& up) const {
    Matrix m = TransformTo(ref);
    dir = UnitOrSelf(TransformDirection({0, 0, 1}, m));
    up = UnitOrSelf(TransformDirection({0, 1, 0}, m));
}

int Frame::SetRotation(const Frame* ref, float x, float y, float z, float angle) {
    Matrix to_parent = Multiply(WorldOf(ref), Inverse(ParentWorld(this)));
    rotation_axis = Normalize(TransformDirection({x, y, z}, to_parent));
    rotation_angle = angle;
    return Ok;
}

void Frame::GetRotation(const Frame* ref, Vector& axis, float& angle) const {
    Matrix m = ParentWorld(this);
    if (ref) m = Multiply(m, Inverse(ref->WorldTransform()));
    axis = Normalize(TransformDirection(rotation_axis, m));
    angle = rotation_angle;
}

int Frame::SetVelocity(const Frame* ref, float x, float y, float z, bool with_rotation) {
    Matrix to_parent = Multiply(WorldOf(ref), Inverse(ParentWorld(this)));
    velocity = TransformDirection({x, y, z}, to_parent);
    velocity_with_rotation = with_rotation;
    return Ok;
}

Vector Frame::GetVelocity(const Frame* ref) const {
    Matrix m = ParentWorld(this);
    if (ref) m = Multiply(m, Inverse(ref->WorldTransform()));
    return TransformDirection(velocity, m);
}

int Frame::AddTransform(Combine c, const Matrix& m) {
    switch (c) {
    case Combine::Replace: transform = m; break;
    case Combine::Before: transform = Multiply(m, transform); break;
    case Combine::After: transform = Multiply(transform, m); break;
    }
    return Ok;
}

int Frame::AddRotation(Combine c, float x, float y, float z, float angle) {
    return AddTransform(c, RotationMatrix({x, y, z}, angle));
}

int Frame::AddTranslation(Combine c, float x, float y, float z) {
    return AddTransform(c, TranslationMatrix({x, y, z}));
}

int Frame::AddScale(Combine c, float sx, float sy, float sz) {
    return AddTransform(c, ScaleMatrix(sx, sy, sz));
}

int Frame::LookAt(const Frame* target, const Frame* ref, Constraint c) {
    if (!target) return ErrBadValue;
    Vector d = target->GetPosition(ref) - GetPosition(ref);
    if (Modulus(d) == 0) return Ok;   // standing on the target: nothing to face
    Vector dir, up;
    GetOrientation(ref, dir, up);
    switch (c) {
    case Constraint::None: break;
    case Constraint::Z: up = {0, 1, 0}; break;   // no roll: upright in the reference
    case Constraint::Y:
        // The frame's y axis stays: only the part of d across it counts.
        d = d - up * DotProduct(d, up);
        break;
    case Constraint::X: {
        Vector right = Normalize(CrossProduct(up, dir));
        d = d - right * DotProduct(d, right);
        up = CrossProduct(Normalize(d), right);
        break;
    }
    }
    if (Modulus(d) == 0) return Ok;
    return SetOrientation(ref, d.x, d.y, d.z, up.x, up.y, up.z);
}

// ---- contents ----------------------------------------------------------------------------------

int Frame::AddVisual(Object* visual) {
    if (!visual) return ErrBadValue;
    visuals.push_back(Ref<Object>(visual));
    return Ok;
}

int Frame::DeleteVisual(Object* visual) { return plat::EraseRef(visuals, visual) ? Ok : ErrNotFound; }

int Frame::AddLight(Light* light) {
    if (!light) return ErrBadValue;
    lights.push_back(Ref<Light>(light));
    return Ok;
}

int Frame::DeleteLight(Light* light) { return plat::EraseRef(lights, light) ? Ok : ErrNotFound; }

void Frame::SetSceneFogParams(float start, float end, float density) {
    SceneSettings& s = GetScene()->scene;
    s.fog_start = start;
    s.fog_end = end;
    s.fog_density = density;
}

void Frame::GetSceneFogParams(float& start, float& end, float& density) {
    const SceneSettings& s = GetScene()->scene;
    start = s.fog_start;
    end = s.fog_end;
    density = s.fog_density;
}

// ---- motion ------------------------------------------------------------------------------------

int Frame::AddMoveCallback(MoveCallback fn, void* arg) {
    if (!fn) return ErrBadValue;
    auto hook = std::make_shared<MoveHook>();
    hook->fn = fn;
    hook->arg = arg;
    move_callbacks.push_back(std::move(hook));
    return Ok;
}

int Frame::DeleteMoveCallback(MoveCallback fn, void* arg) {
    for (size_t i = 0; i < move_callbacks.size(); ++i) {
        if (move_callbacks[i]->fn == fn && move_callbacks[i]->arg == arg) {
            move_callbacks[i]->removed = true;
            move_callbacks.erase(move_callbacks.begin() + long(i));
            return Ok;
        }
    }
    return ErrNotFound;
}

static void Collect(Frame* f, std::vector<Ref<Frame>>& out) {
    out.push_back(Ref<Frame>(f));
    for (auto& c : f->children) Collect(c.get(), out);
}

int Frame::Move(float delta) {
    // Snapshot the tree and its callbacks first: callbacks may change both, and every
    // callback registered when Move began runs once unless it was removed meanwhile.
    // A Move of this frame started from one of its own callbacks snapshots into lists
    // of its own; a callback may also drop the last outside reference to this frame.
    Ref<Frame> keep(this);
    std::vector<Ref<Frame>> nested_frames;
    std::vector<PendingMove> nested_calls;
    const bool nested = moving;
    std::vector<Ref<Frame>>& frames = nested ? nested_frames : move_frames;
    std::vector<PendingMove>& calls = nested ? nested_calls : move_calls;
    moving = true;
    frames.clear();
    Collect(this, frames);
    for (auto& f : frames) {
        if (f->rotation_angle != 0 && Modulus(f->rotation_axis) > 0) {
            Matrix r = RotationMatrix(f->rotation_axis, f->rotation_angle * delta);
            // Turn about the frame's own origin, the axis in parent space.
            Vector pos{f->transform.m[3][0], f->transform.m[3][1], f->transform.m[3][2]};
            f->transform.m[3][0] = f->transform.m[3][1] = f->transform.m[3][2] = 0;
            f->transform = Multiply(f->transform, r);
            f->transform.m[3][0] = pos.x;
            f->transform.m[3][1] = pos.y;
            f->transform.m[3][2] = pos.z;
            if (f->velocity_with_rotation) f->velocity = TransformDirection(f->velocity, r);
        }
        f->transform.m[3][0] += f->velocity.x * delta;
        f->transform.m[3][1] += f->velocity.y * delta;
        f->transform.m[3][2] += f->velocity.z * delta;
    }
    calls.clear();
    for (auto& f : frames)
        for (auto& h : f->move_callbacks) calls.push_back({f, h});
    for (auto& c : calls) {
        if (c.hook->removed) continue;
        // A frame taken out of this tree by an earlier callback no longer moves with it.
        if (!IsAncestor(this, c.frame.get())) continue;
        c.hook->fn(c.frame.get(), c.hook->arg, delta);
    }
    // The references go, the storage stays for the next frame.
    frames.clear();
    calls.clear();
    if (!nested) moving = false;
    return Ok;
}

}  // namespace rm
