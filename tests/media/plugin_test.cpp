// Texture plug-ins: loading and refusing libraries, sharing slots between objects with the
// same settings, splitting them on "Config", unloading with the last user, the texture
// loaders and pictures of the example plug-ins on objects.
#include <dlfcn.h>
#include <cstring>
#include <fstream>
#include "media/plugin_abi.h"
#include "persist/persist.h"
#include "media_fixture.h"
#include "render/render_fixture.h"

namespace media_test {
namespace {

// A 24-bit uncompressed TGA stored top row first; pixel (x, y) is fn(x, y) as 0x00RRGGBB.
void WriteTga(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& fn) {
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = char(w & 0xFF), b[13] = char(w >> 8);
    b[14] = char(h & 0xFF), b[15] = char(h >> 8);
    b[16] = 24;
    b[17] = 0x20;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = fn(x, y);
            b += char(c & 0xFF), b += char(c >> 8 & 0xFF), b += char(c >> 16 & 0xFF);
        }
    std::ofstream(path, std::ios::binary) << b;
}

uint32_t Checker(int x, int y) { return (x / 8 + y / 8) % 2 ? 0x00F0C020 : 0x002040E0; }

class PluginTest : public MediaTest {
protected:
    std::string program;   // the program's directory for this test, with the plug-ins in it
    void SetUp() override {
        MediaTest::SetUp();
        program = dir + "program/";
        std::filesystem::create_directories(program);
        for (const char* f : {"plasma.plg", "tgaload.plo"})
            std::filesystem::copy_file(std::string(MRVX_BINARY_DIR) + "/" + f, program + f);
        for (const char* f : {"too-new.plg", "no-ver.plg", "no-init.plg", "huge.plg"})
            std::filesystem::copy_file(std::string(MRVX_BINARY_DIR) + "/test-plugins/" + f, program + f);
        ProgramDir = program;
        Loading = 0;
    }
    void TearDown() override {
        for (int s = 0; s < SLOT_ROWS; ++s)
            if (ObjectTextureSource[s].PluginIndex >= 0) ReleaseObjectPlugin(s);
        for (int i = 0; i < PLUGIN_SLOTS; ++i) EXPECT_FALSE(PluginSlots[i].Library) << "slot " << i;
        EXPECT_FALSE(IsLoaded("plasma.plg"));
        EXPECT_EQ(RenderEnabled, 1);
        Loading = 0;
        MediaTest::TearDown();
    }
    // True while the process holds the library (dlopen without loading it again).
    bool IsLoaded(const std::string& name) {
        void* h = dlopen((program + name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    }
    // What the object properties dialog does for "Show" (1) and "Config" (2).
    int Run(int object, int mode, const std::string& name = "plasma.plg") {
        TextureSourceRecord& source = ObjectTextureSource[object];
        source.UsePlugin = 1;
        source.PluginIndex = RunPlugin(source.PluginIndex, name, mode, object);
        return source.PluginIndex;
    }
    int NamedSlots() {
        int n = 0;
        for (int i = 0; i < PLUGIN_SLOTS; ++i) n += PluginTable.PluginName[i][0] ? 1 : 0;
        return n;
    }
    int Scheme(int slot) {
        int32_t v = -1;
        if (PluginSlots[slot].Data.size() >= 8) std::memcpy(&v, PluginSlots[slot].Data.data() + 4, 4);
        return v;
    }
    int Cube() {
        const int s = Load(WriteCube("cube" + std::to_string(++cubes) + ".x"));
        EXPECT_GT(s, 0);
        return s;
    }
};

TEST_F(PluginTest, SameSettingsShareASlotAndConfigGivesOneItsOwn) {
    const int a = Cube(), b = Cube();
    const int slot = Run(a, 2);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Scheme(slot), 1);   // "Config" of the example steps to the next colour scheme
    EXPECT_TRUE(PluginSlots[slot].Texture);
    // The same plug-in configured the same way for another object: one slot for both.
    EXPECT_EQ(Run(b, 2), slot);
    EXPECT_EQ(NamedSlots(), 1);
    EXPECT_EQ(PluginTable.PluginOwner[slot], a);

    // "Config" on one of the two: it moves to a slot of its own with the new settings;
    // the other keeps the slot and the settings it had.
    const int moved = Run(a, 2);
    ASSERT_GE(moved, 0);
    EXPECT_NE(moved, slot);
    EXPECT_EQ(ObjectTextureSource[b].PluginIndex, slot);
    EXPECT_EQ(Scheme(slot), 1);
    EXPECT_EQ(Scheme(moved), 2);
    EXPECT_EQ(NamedSlots(), 2);
    EXPECT_TRUE(PluginSlots[moved].Texture);
    EXPECT_EQ(PluginTable.PluginOwner[moved], a);
    EXPECT_EQ(std::string(PluginTable.PluginName[moved]), "plasma.plg");

    // "Config" on b, now alone in its slot, changes the slot in place; both at scheme 2
    // are one slot again.
    EXPECT_EQ(Run(b, 2), moved);
    EXPECT_EQ(NamedSlots(), 1);
    EXPECT_FALSE(PluginSlots[slot].Library);
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(PluginTest, DeletingTheLastUserUnloadsTheLibrary) {
    const int a = Cube(), b = Cube();
    const int slot = Run(a, 2);
    ASSERT_EQ(Run(b, 2), slot);
    ASSERT_TRUE(IsLoaded("plasma.plg"));
    const std::vector<uint8_t> settings = PluginSlots[slot].Data;

    ReleaseObjectPlugin(a);
    EXPECT_EQ(ObjectTextureSource[a].PluginIndex, -1);
    EXPECT_EQ(ObjectTextureSource[a].UsePlugin, 0);
    EXPECT_TRUE(IsLoaded("plasma.plg"));
    EXPECT_EQ(PluginSlots[slot].Data, settings);
    EXPECT_EQ(std::string(PluginTable.PluginName[slot]), "plasma.plg");

    ReleaseObjectPlugin(b);
    EXPECT_FALSE(IsLoaded("plasma.plg"));
    EXPECT_EQ(PluginTable.PluginName[slot][0], 0);
    EXPECT_FALSE(PluginSlots[slot].Texture);
    EXPECT_EQ(NamedSlots(), 0);
}

TEST_F(PluginTest, LoadersServeTheExtensionsTheyList) {
    WriteTga(dir + "PIC.TGA", 16, 8, Checker);
    objects_test::WriteBmp(dir + "pic.bmp", 16, 8, [](int x, int y) {
        const uint32_t c = Checker(x, y);
        return (c & 0xFF) << 16 | (c & 0xFF00) | c >> 16;
    });
    dd::Picture picture;
    ASSERT_TRUE(LoadPictureWithPlugin(dir + "PIC.TGA", picture));
    ASSERT_EQ(picture.width, 16);
    ASSERT_EQ(picture.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t c = Checker(x, y);
            ASSERT_EQ(picture.At(x, y), (c & 0xFF) << 16 | (c & 0xFF00) | c >> 16) << x << "," << y;
        }
    EXPECT_EQ(LoadTextureWithPlugin(dir + "pic.bmp", &picture), 0);
    EXPECT_EQ(PluginLoaderExtensions(), std::vector<std::string>{".TGA"});

    // As an object's texture, through the texture code.
    const int s = Cube();
    std::strcpy(ObjectTextureName[s], (dir + "PIC.TGA").c_str());
    CurrentObject = s;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    rm::Texture* t = GetMeshBuilder(ObjectFrame[s].get())->GetFace(0)->texture.get();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 16);
    EXPECT_EQ(t->At(9, 1) & 0xFFFFFF, 0xF0C020u);

    // Broken TGA files are refused by the loader, and the texture code says so.
    struct Bad {
        const char* name;
        std::string bytes;
    } bad[] = {
        {"empty.tga", ""},
        {"short.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x10\0\x10\0\x18\x20", 18)},
        {"huge.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\xff\xff\xff\xff\x18\x20", 18) + std::string(64, '\x7f')},
        {"text.tga", "not a picture at all"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        headless::ClearRecords();
        std::ofstream(dir + c.name, std::ios::binary) << c.bytes;
        EXPECT_FALSE(LoadPictureWithPlugin(dir + c.name, picture));
        std::strcpy(ObjectTextureName[s], (dir + c.name).c_str());
        headless::QueuePress("MESSAGE", ui::IdOk);
        EXPECT_EQ(ApplyObjectTexture(), -2);
        EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid Texture Format!"});
    }
}

// Libraries that cannot serve are refused with the message for each case; nothing stays
// loaded and drawing goes on.
TEST_F(PluginTest, BrokenPluginsAreRefused) {
    std::ofstream(program + "garbage.plg") << "not a shared object";
    struct Case {
        const char* name;
        const char* message;
        int result;
    } cases[] = {
        {"missing.plg", "Error in loading plugin 'missing.plg'", -1},
        {"garbage.plg", "Error in loading plugin 'garbage.plg'", -1},
        {"../program/plasma.plg", "Error in loading plugin '../program/plasma.plg'", -1},
        {"too-new.plg", "This version of mrvx is too old for this plugin !!", -1},
        {"no-ver.plg", "This version of mrvx is too old for this plugin !!", -1},
        {"no-init.plg", "err 102", -1},
        {"huge.plg", "Can not create surface for plugin:'huge.plg'!!", 0},
    };
    const int s = Cube();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::ClearRecords();
        ObjectTextureSource[s].PluginIndex = -1;
        headless::QueuePress("MESSAGE", ui::IdOk);
        const int slot = RunPlugin(-1, c.name, 2, s);
        EXPECT_EQ(RenderEnabled, 1);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        if (c.result < 0) {
            EXPECT_EQ(slot, -1);
        } else {
            ASSERT_GE(slot, 0);
            EXPECT_FALSE(PluginSlots[slot].Texture);
        }
        ObjectTextureSource[s].PluginIndex = slot;
        ReleaseObjectPlugin(s);
        UnloadUnusedPlugins();
        EXPECT_EQ(NamedSlots(), 0);
        EXPECT_FALSE(IsLoaded(c.name));
    }
}

TEST_F(PluginTest, TwentyOneSlotsAtMostAndTextureNamesOfSixtyCharacters) {
    int objects[PLUGIN_SLOTS + 1];
    for (int i = 0; i <= PLUGIN_SLOTS; ++i) objects[i] = Cube();
    // Every object its own settings: "Show" never merges.
    for (int i = 0; i < PLUGIN_SLOTS; ++i) ASSERT_EQ(Run(objects[i], 1), i);
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(Run(objects[PLUGIN_SLOTS], 1), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Maximum # of plugins (20) are overloaded !!"});
    for (int i = 0; i <= PLUGIN_SLOTS; ++i) ReleaseObjectPlugin(objects[i]);
    EXPECT_EQ(NamedSlots(), 0);

    headless::ClearRecords();
    const int s = objects[0];
    const std::string sixty(60, 'a');
    std::strcpy(ObjectTextureName[s], sixty.c_str());
    const int slot = Run(s, 1);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(std::string(PluginTable.Record[slot].TextureName, 60), sixty);
    ReleaseObjectPlugin(s);
    std::strcpy(ObjectTextureName[s], (sixty + "b").c_str());
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(Run(s, 1), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Texture file name '" + sixty +
                                                   "b' is too long for a plugin (60 characters at most) !!"});
    EXPECT_EQ(NamedSlots(), 0);
}

// A scene read from a file names the slots; the texture code sets them up again at the
// same place, once for all the objects that share one.
TEST_F(PluginTest, SlotsNamedByALoadedSceneAreSetUpAgain) {
    const int a = Cube(), b = Cube();
    std::strcpy(PluginTable.PluginName[5], "plasma.plg");
    PluginTable.PluginDataSize[5] = 16;
    PluginTable.PluginLibrary[5] = 0x1234;   // a handle of an earlier run: only a value
    for (int s : {a, b}) ObjectTextureSource[s] = TextureSourceRecord{1, 5};
    Loading = 1;
    for (int s : {a, b}) {
        CurrentObject = s;
        ASSERT_EQ(ApplyObjectTexture(), 1);
    }
    Loading = 0;
    EXPECT_EQ(ObjectTextureSource[a].PluginIndex, 5);
    EXPECT_EQ(ObjectTextureSource[b].PluginIndex, 5);
    EXPECT_EQ(NamedSlots(), 1);
    ASSERT_TRUE(PluginSlots[5].Texture);
    for (int s : {a, b})
        EXPECT_EQ(GetMeshBuilder(ObjectFrame[s].get())->GetFace(0)->texture.get(), PluginSlots[5].Texture.get());
    EXPECT_TRUE(Messages().empty());

    // What a scene file says is outside input: a name that leaves the program's directory,
    // a slot beyond the table and a record asking for a huge texture are refused.
    const int c = Cube(), d = Cube();
    std::memcpy(PluginTable.PluginName[6], "../../lib/evil.plg\0", 20);
    ObjectTextureSource[c] = TextureSourceRecord{1, 6};
    ObjectTextureSource[d] = TextureSourceRecord{1, 4000};
    Loading = 1;
    CurrentObject = c;
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(ApplyObjectTexture(), 1);
    CurrentObject = d;
    EXPECT_EQ(ApplyObjectTexture(), 1);
    Loading = 0;
    EXPECT_EQ(ObjectTextureSource[c].PluginIndex, -1);
    EXPECT_FALSE(GetMeshBuilder(ObjectFrame[c].get())->GetFace(0)->texture);
    EXPECT_FALSE(GetMeshBuilder(ObjectFrame[d].get())->GetFace(0)->texture);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error in loading plugin '../../lib/evil.plg'"});
    std::memset(PluginTable.PluginName[6], 0, 20);
    ObjectTextureSource[d] = TextureSourceRecord{0, -1};
}

// Scenes played one after another, as a package does: each sets up the plug-ins its file
// names, and what the scene before had loaded (the library, a texture made over that
// scene's picture) goes with that scene.
TEST_F(PluginTest, ALoadedSceneLetsGoOfThePluginsOfTheSceneBefore) {
    objects_test::WriteBmp(dir + "under.bmp", 24, 16, [](int, int) { return 0x00FFFFFFu; });
    int s = Cube();
    std::strcpy(ObjectTextureName[s], (dir + "under.bmp").c_str());
    ASSERT_GE(Run(s, 1), 0);
    SaveScene(&context, dir + "over.scn");
    ReleaseObjectPlugin(s);
    ResetScene();
    s = Cube();
    ASSERT_GE(Run(s, 1), 0);
    SaveScene(&context, dir + "plain.scn");
    ReleaseObjectPlugin(s);
    ResetScene();
    Cube();
    SaveScene(&context, dir + "none.scn");

    struct Step {
        const char* scene;
        int width;            // of the plug-in's texture, 0 for none
        bool picture;         // drawn over the object's picture
    } steps[] = {{"over.scn", 24, true}, {"plain.scn", 128, false}, {"none.scn", 0, false}, {"over.scn", 24, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.scene);
        LoadScene(&context, dir + step.scene);
        const int slot = ObjectTextureSource[1].PluginIndex;
        int loaded = 0;
        for (int i = 0; i < PLUGIN_SLOTS; ++i) loaded += PluginSlots[i].Library ? 1 : 0;
        if (!step.width) {
            EXPECT_EQ(slot, -1);
            EXPECT_EQ(loaded, 0);
            EXPECT_FALSE(IsLoaded("plasma.plg"));
            continue;
        }
        ASSERT_GE(slot, 0);
        EXPECT_EQ(loaded, 1);
        ASSERT_TRUE(PluginSlots[slot].Texture);
        EXPECT_EQ(PluginSlots[slot].Texture->width, step.width);
        EXPECT_EQ(bool(PluginSlots[slot].BackSurface), step.picture);
        EXPECT_EQ(GetMeshBuilder(ObjectFrame[1].get())->GetFace(0)->texture.get(), PluginSlots[slot].Texture.get());
    }
    EXPECT_TRUE(Messages().empty());
}

// The plug-in draws once per rendered frame, by the media clock.
TEST_F(PluginTest, TheTextureIsDrawnEveryFrame) {
    const int s = Cube();
    const int slot = Run(s, 1);
    ASSERT_GE(slot, 0);
    CurrentObject = s;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    rm::Texture* t = PluginSlots[slot].Texture.get();
    ASSERT_EQ(GetMeshBuilder(ObjectFrame[s].get())->GetFace(0)->texture.get(), t);
    FakeNow = 10;
    RenderPlugins();
    const std::vector<uint32_t> first = t->texels;
    FakeNow = 10;
    RenderPlugins();
    EXPECT_EQ(t->texels, first);   // the same moment, the same picture
    FakeNow = 11;
    RenderPlugins();
    size_t changed = 0;
    for (size_t i = 0; i < first.size(); ++i) changed += first[i] != t->texels[i];
    EXPECT_GT(changed, first.size() / 2);
    // An object that no longer uses the plug-in stops its drawing.
    ObjectTextureSource[s].UsePlugin = 0;
    const std::vector<uint32_t> last = t->texels;
    FakeNow = 12;
    RenderPlugins();
    EXPECT_EQ(t->texels, last);
}

// A plug-in that asks for the object's picture draws over it at the picture's size; an
// unreadable picture is reported and the plug-in draws alone.
TEST_F(PluginTest, PluginsDrawOverTheObjectsPicture) {
    objects_test::WriteBmp(dir + "under.bmp", 24, 16, [](int x, int) { return x < 12 ? 0x00000000u : 0x00FFFFFFu; });
    std::ofstream(dir + "broken.bmp") << "BM but nothing else";
    struct Case {
        const char* picture;
        int width, height;
        std::vector<std::string> messages;
    } cases[] = {
        {"under.bmp", 24, 16, {}},
        {"broken.bmp", 128, 128, {"Can Not Load Tex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        headless::ClearRecords();
        const int s = Cube();
        std::strcpy(ObjectTextureName[s], (dir + c.picture).c_str());
        for (size_t i = 0; i < c.messages.size(); ++i) headless::QueuePress("MESSAGE", ui::IdOk);
        const int slot = Run(s, 1);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(Messages(), c.messages);
        rm::Texture* t = PluginSlots[slot].Texture.get();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        EXPECT_EQ(PluginTable.Record[slot].BackImage, c.messages.empty() ? 1 : 0);
        RenderPlugins();
        if (c.messages.empty()) {
            // Half plasma, half picture: every channel at most half over black, at least half
            // over white.
            for (int y = 0; y < 16; ++y)
                for (int shift : {0, 8, 16}) {
                    EXPECT_LE(t->At(3, y) >> shift & 0xFF, 0x7Fu);
                    EXPECT_GE(t->At(20, y) >> shift & 0xFF, 0x7Fu);
                }
        }
        ReleaseObjectPlugin(s);
    }
}

class PluginGoldenTest : public PluginTest {
protected:
    dd::SurfaceRef surface;
    rm::Ref<rm::Device> device;
    rm::Ref<rm::Viewport> viewport;
    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(render_test::CreateGoldenTarget(context.camera.get(), surface, device, viewport));
        device->SetTextureQuality(0);
        viewport->SetFront(1);
        viewport->SetBack(200);
        viewport->SetField(0.5f);
        context.scene->SetSceneBackground(0xFF203040);
    }
    void TearDown() override {
        viewport.reset();
        device.reset();
        PluginTest::TearDown();
    }
    // A cube turned to show three faces, filling most of the picture: the camera stands at
    // (0, 10, -40) looking along +z.
    int CubeInView() {
        int slot = 0;
        EXPECT_EQ(LoadObject(WriteCube("golden.x"), 0, &context, {0, 10, -37.6f}, 0, {0.6f, -0.5f, 1}, {0, 1, 0.3f}, 0, 0, &slot), 1);
        SetObjectColor(ObjectFrame[slot].get(), 0xFFFFFFFF);
        ObjectParams[slot].WrapMethod = WRAP_FLAT;
        ObjectParams[slot].WrapDirX = 0, ObjectParams[slot].WrapDirY = 0, ObjectParams[slot].WrapDirZ = 1;
        ObjectParams[slot].WrapUpX = 0, ObjectParams[slot].WrapUpY = 1, ObjectParams[slot].WrapUpZ = 0;
        ObjectParams[slot].TileU = ObjectParams[slot].TileV = 1;
        return slot;
    }
    const dd::Surface& Draw() {
        context.scene->Move(1);
        EXPECT_EQ(viewport->Clear(rm::ClearTarget | rm::ClearZBuffer), rm::Ok);
        EXPECT_EQ(viewport->Render(context.scene.get()), rm::Ok);
        EXPECT_EQ(device->Update(), rm::Ok);
        return *surface;
    }
    // Pixels that are not the background.
    size_t Drawn(const dd::Surface& s) {
        size_t n = 0;
        for (const render_test::Rgb& c : render_test::SurfaceRgb(s)) n += !(c.r == 0x20 && c.g == 0x30 && c.b == 0x40);
        return n;
    }
};

TEST_F(PluginGoldenTest, PlasmaOnACube) {
    const int s = CubeInView();
    ASSERT_GE(Run(s, 1), 0);
    CurrentObject = s;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    FakeNow = 3;
    RenderPlugins();
    const dd::Surface& picture = Draw();
    EXPECT_GT(Drawn(picture), size_t(160 * 120 / 3));
    render_test::ExpectGolden(picture, "plugin_plasma", "media");
}

TEST_F(PluginGoldenTest, TgaPictureOnACube) {
    WriteTga(dir + "checker.tga", 64, 64, [](int x, int y) -> uint32_t {
        if (x < 4 || y < 4) return 0x00FF0000;   // red edges show where the map starts
        return Checker(x, y);
    });
    const int s = CubeInView();
    std::strcpy(ObjectTextureName[s], (dir + "checker.tga").c_str());
    CurrentObject = s;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    const dd::Surface& picture = Draw();
    EXPECT_GT(Drawn(picture), size_t(160 * 120 / 3));
    render_test::ExpectGolden(picture, "plugin_tga", "media");
}

}  // namespace
}  // namespace media_test
