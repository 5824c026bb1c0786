// Objects in their slots and the mesh-level helpers the rest of the editor uses.
#include "scene/scene.h"

rm::MeshBuilder* GetMeshBuilder(rm::Frame* frame) {
    if (!frame) return nullptr;
    if (!frame->GetVisuals().empty()) return rm::AsGeometry(frame->GetVisuals().front().get());
    for (const rm::Ref<rm::Frame>& child : frame->GetChildren())
        if (!child->GetVisuals().empty()) return rm::AsGeometry(child->GetVisuals().front().get());
    return nullptr;
}

uint32_t GetFirstFaceColor(rm::Frame* frame) {
    rm::MeshBuilder* mb = GetMeshBuilder(frame);
    rm::Face* face = mb ? mb->GetFace(0) : nullptr;
    return face ? face->color : 0;
}

MaterialSettings GetObjectMaterial(rm::Frame* frame) {
    rm::MeshBuilder* mb = GetMeshBuilder(frame);
    rm::Face* face = mb ? mb->GetFace(0) : nullptr;
    rm::Ref<rm::Material> m = face ? face->material : rm::Ref<rm::Material>();
    if (!m) {
        m = rm::CreateMaterial(5.0f);
        m->SetSpecular(0, 0, 0);
        m->SetEmissive(0, 0, 0);
        m->SetPower(6.0f);
    }
    rm::ColorRGB e = m->GetEmissive(), s = m->GetSpecular();
    return MaterialSettings{m, e.r * 255, e.g * 255, e.b * 255, s.r * 255, s.g * 255, s.b * 255, m->GetPower()};
}
