// The converters' tests share these: running the tools, the corpus, what Assimp itself
// reads of a model, and an editor with its main window.
#pragma once
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <set>
#include <sys/wait.h>
#include "media/media.h"
#include "platform/rm/xfile.h"
#include "persist/persist_fixture.h"
#include "render/render_fixture.h"

namespace convert_test {

namespace fs = std::filesystem;
using persist_test::Bytes;
using persist_test::WriteBytes;

inline const std::string kCorpus = std::string(MRVX_SOURCE_DIR) + "/../shared/corpus/3ds";
inline const std::string kBin = std::string(MRVX_BINARY_DIR) + "/";

struct RunResult {
    int code = -1;
    std::string output;   // stdout and stderr
};
inline RunResult Shell(const std::string& command) {
    RunResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline std::vector<std::string> Corpus3ds() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(kCorpus)) {
        std::string ext = e.path().extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".3ds") files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Faces (polygons of three or more corners) Assimp finds, counted per node that shows a mesh.
inline size_t AssimpFaces(const aiScene& scene, const aiNode& node) {
    size_t n = 0;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh& m = *scene.mMeshes[node.mMeshes[i]];
        for (unsigned f = 0; f < m.mNumFaces; ++f) n += m.mFaces[f].mNumIndices >= 3;
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i) n += AssimpFaces(scene, *node.mChildren[i]);
    return n;
}

// Diffuse texture names of the materials the shown meshes use, and the meshes' colours
// in node order.
inline void AssimpMaterials(const aiScene& scene, const aiNode& node, std::set<std::string>& textures,
                     std::vector<uint32_t>& colors) {
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh& m = *scene.mMeshes[node.mMeshes[i]];
        const aiMaterial& mat = *scene.mMaterials[m.mMaterialIndex];
        aiString t;
        if (mat.GetTexture(aiTextureType_DIFFUSE, 0, &t) == AI_SUCCESS && t.length) textures.insert(t.C_Str());
        aiColor4D c(1, 1, 1, 1);
        mat.Get(AI_MATKEY_COLOR_DIFFUSE, c);
        colors.push_back(uint32_t(c.r * 255 + 0.5f) << 16 | uint32_t(c.g * 255 + 0.5f) << 8 | uint32_t(c.b * 255 + 0.5f));
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i) AssimpMaterials(scene, *node.mChildren[i], textures, colors);
}
inline void XMaterials(const rm::x::Document& doc, const rm::x::Frame& frame, std::set<std::string>& textures,
                std::vector<uint32_t>& colors) {
    for (const rm::x::Mesh& m : frame.meshes)
        for (uint32_t index : m.materials) {
            const rm::x::Material& mat = doc.materials[index];
            textures.insert(mat.textures.begin(), mat.textures.end());
            colors.push_back(uint32_t(mat.face.r * 255 + 0.5f) << 16 | uint32_t(mat.face.g * 255 + 0.5f) << 8 |
                             uint32_t(mat.face.b * 255 + 0.5f));
        }
    for (const rm::x::Frame& child : frame.children) XMaterials(doc, child, textures, colors);
}

// A picture with smooth ramps and a hard edge, so the JPEG has both kinds of blocks.
inline std::vector<uint8_t> TestPicture(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = x > w / 2 ? 220 : 30;
        }
    return rgb;
}

class ConvertTest : public persist_test::EditorSceneTest {
protected:
    void SetUp() override {
        EditorSceneTest::SetUp();
        ConverterWaitLimitMs = CONVERTER_WAIT_LIMIT_MS;
    }
    // The editor's scene without its grid and axes, from a camera at `eye` looking along
    // `dir` (up `up`) and lit by one white light along `sun`, drawn into a golden-test
    // target over a dark blue background.
    void DrawLitScene(rm::Vector eye, rm::Vector dir, rm::Vector up, rm::Vector sun, float light,
                      dd::SurfaceRef& surface) {
        rm::Frame* scene = Context()->scene.get();
        scene->DeleteChild(GridFrame.get());
        scene->DeleteChild(AxisFrame.get());
        Context()->camera->SetPosition(scene, eye.x, eye.y, eye.z);
        Context()->camera->SetOrientation(scene, dir.x, dir.y, dir.z, up.x, up.y, up.z);
        rm::Ref<rm::Frame> lamp = rm::CreateFrame(scene);
        lamp->SetOrientation(scene, sun.x, sun.y, sun.z, 0, 1, 0);
        lamp->AddLight(rm::CreateLightRGB(rm::LightType::Directional, light, light, light).get());
        rm::Ref<rm::Device> device;
        rm::Ref<rm::Viewport> viewport;
        ASSERT_NO_FATAL_FAILURE(render_test::CreateGoldenTarget(Context()->camera.get(), surface, device, viewport));
        scene->SetSceneBackground(0xFF203040);
        ASSERT_EQ(viewport->Clear(rm::ClearTarget | rm::ClearZBuffer), rm::Ok);
        ASSERT_EQ(viewport->Render(scene), rm::Ok);
        ASSERT_EQ(device->Update(), rm::Ok);
    }
    std::string MakeJpeg(const std::string& path, int w, int h) {
        const std::vector<uint8_t> rgb = TestPicture(w, h);
        EXPECT_TRUE(stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), 90));
        return path;
    }
    // The BMP's pixels equal the JPEG's as stb_image decodes it.
    void ExpectSamePixels(const std::string& jpeg, const std::string& bmp) {
        int w = 0, h = 0, n = 0;
        uint8_t* rgb = stbi_load(jpeg.c_str(), &w, &h, &n, 3);
        ASSERT_NE(rgb, nullptr);
        dd::Picture picture;
        std::string error;
        ASSERT_TRUE(dd::ReadBmp(bmp, picture, error)) << error;
        EXPECT_EQ(picture.source_bits, 24);
        ASSERT_EQ(picture.width, w);
        ASSERT_EQ(picture.height, h);
        int different = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                different += picture.At(x, y) != (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            }
        stbi_image_free(rgb);
        EXPECT_EQ(different, 0) << bmp;
    }
    ui::Window OpenConvert() {
        ui::Window d = ui::CreateDialog("CONVERT", window, ConvertProc);
        EXPECT_NE(d, 0u);
        return d;
    }
    std::string Status(ui::Window d) { return ui::GetDlgItemText(d, IDC_CONVERT_STATUS); }
    // The slot holding an object loaded from path, or -1.
    static int SlotOf(const std::string& path) {
        for (int i = 0; i < SLOT_ROWS; ++i)
            if (path == ObjectFileName[i]) return i;
        return -1;
    }
};

}  // namespace convert_test
