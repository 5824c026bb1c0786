// Scene files: body layout, the zero-run codec, saving and reading back.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include "persist/persist.h"
#include "platform/sys/sys.h"
#include "scene_fixture.h"

namespace fs = std::filesystem;

// Each block starts where the one before it ends: SceneColors at 25500 is 0 plus ObjectFileName's
// 25500 bytes, and FogKeys at 1516880 is the Reserved offset 1516760 plus 120.
TEST(SceneBody, BlocksStandAtTheirOffsets) {
    const struct { const char* name; uint32_t offset, size; } expected[] = {
        {"ObjectFileName", 0, 25500}, {"SceneColors", 25500, 40}, {"FogParams", 25540, 40},
        {"ObjectPlacement", 25580, 6000}, {"ObjectSizeSteps", 31580, 400}, {"LightLabel", 31980, 300},
        {"LightRecord", 32280, 9600}, {"CameraRecord", 41880, 40}, {"CameraKeys", 41920, 40000},
        {"ObjectParams", 81920, 12000}, {"ObjectTextureName", 93920, 25500},
        {"ObjectAlphaTextureName", 119420, 25500}, {"MusicFileName", 144920, 60},
        {"MusicSettings", 144980, 40}, {"SceneSettings", 145020, 80}, {"MaterialRecord", 145100, 3600},
        {"ObjectTrack", 148700, 800}, {"LightTrack", 149500, 800}, {"LightKeys", 150300, 560000},
        {"ObjectKeys", 710300, 800000}, {"ObjectTextureSource", 1510300, 800},
        {"PluginTable", 1511100, 2460}, {"ObjectLight", 1513560, 3200}, {"Reserved", 1516760, 120},
        {"FogKeys", 1516880, 32},
    };
    const auto& blocks = SceneBodyBlocks();
    ASSERT_EQ(blocks.size(), std::size(expected));
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_STREQ(blocks[i].name, expected[i].name);
        EXPECT_EQ(blocks[i].offset, expected[i].offset) << expected[i].name;
        EXPECT_EQ(blocks[i].size, expected[i].size) << expected[i].name;
    }
    // BodyLength adds 32 bytes per fog key to the fixed blocks, so 3 keys give 1516880 + 96 =
    // 1516976.
    EXPECT_EQ(BodyLength(0), 1516880u);
    EXPECT_EQ(BodyLength(3), 1516976u);
}

// A failed read is reported through EXPECT and returns an empty vector, so callers check for empty
// before indexing.
static std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(sys::ReadFileBytes(path, bytes, SCENE_FILE_LIMIT, error)) << error;
    return bytes;
}

static std::vector<uint8_t> Expand(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> body;
    std::string error;
    EXPECT_TRUE(ExpandZeroRuns(stream.data(), stream.size(), body, error)) << error;
    return body;
}

// The trailer is the stream length minus 2, kept to its low byte. The first case has 8 bytes and
// ends in 6. The second replaces six zeros with "ABS" and the little-endian count 6, 0. The third
// writes 65520 (F0 FF) plus one literal zero, and its 7 bytes give a trailer of 5. The empty body
// gives a one-byte stream whose trailer wraps to 0xFF.
TEST(ZeroRuns, RunsMarkersAndTrailer) {
    struct Case {
        std::vector<uint8_t> body, stream;
    };
    std::vector<uint8_t> z65521(65521, 0);
    const Case cases[] = {
        {{7, 0, 0, 0, 0, 0, 7}, {7, 0, 0, 0, 0, 0, 7, 6}},            // 5 zeros stay literal
        {{7, 0, 0, 0, 0, 0, 0, 7}, {7, 0x41, 0x42, 0x53, 6, 0, 7, 6}}, // 6 become a marker
        {z65521, {0x41, 0x42, 0x53, 0xF0, 0xFF, 0, 5}},               // 65,520 + one literal
        {{}, {0xFF}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompressZeroRuns(c.body.data(), c.body.size()), c.stream);
        EXPECT_EQ(Expand(c.stream), c.body);
    }
    // The long marker stands for count - 1 zeros; this program only reads it.
    std::vector<uint8_t> long_marker = {9, 0x53, 0x42, 0x41, 0x01, 0x00, 0x01, 9, 7};
    std::vector<uint8_t> body = Expand(long_marker);
    ASSERT_EQ(body.size(), 2u + 65536);
    EXPECT_EQ(body.front(), 9);
    EXPECT_EQ(body.back(), 9);
}

TEST(ZeroRuns, StoredMarkerBytesComeBackIntact) {
    // Names and floats may hold "ABS" and "SBA"; every split of them must survive.
    const std::vector<std::vector<uint8_t>> bodies = {
        {0x41, 0x42, 0x53}, {0x53, 0x42, 0x41}, {0x53, 0x42, 0x41, 0x42, 0x53},
        {0x41, 0x42, 0x53, 0x42, 0x41, 0x42, 0x53}, {0x53, 0x42, 0, 0, 0, 0, 0, 0, 0},
        {0x41, 0x42}, {0x53, 0x42},
    };
    for (const auto& b : bodies) EXPECT_EQ(Expand(CompressZeroRuns(b.data(), b.size())), b);
    // The fixed seed makes every round repeat exactly when a failure needs to be traced.
    std::mt19937 rng(5);
    // The alphabet holds only zero and the marker letters, so random bodies keep producing partial
    // and overlapping marker sequences.
    const uint8_t alphabet[] = {0, 0x41, 0x42, 0x53};
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> b(rng() % 40);
        for (auto& x : b) x = alphabet[rng() % 4];
        std::vector<uint8_t> stream = CompressZeroRuns(b.data(), b.size());
        ASSERT_EQ(Expand(stream), b);
        // The trailer invariant holds for any body length below 40, with no wrap.
        ASSERT_EQ(stream.back(), uint8_t(stream.size() - 2));
        // A reader that looks three bytes ahead into the trailer sees no marker there.
        const size_t n = stream.size();
        // A stream ending in a marker-shaped triple could make a reader that looks ahead treat the
        // trailer as part of a marker, so the last three bytes must not form one.
        if (n >= 3) {
            const uint8_t a = stream[n - 3], m = stream[n - 2], t = stream[n - 1];
            ASSERT_FALSE((a == 0x41 && m == 0x42 && t == 0x53) || (a == 0x53 && m == 0x42 && t == 0x41));
        }
    }
}

// The writer as the format describes it, one byte at a time, for data without marker bytes.
static std::vector<uint8_t> PlainCompress(const std::vector<uint8_t>& in) {
    // Runs stop counting at 65520. A zero that arrives after a full run flushes the marker and is
    // itself pushed as a literal, so 65521 zeros become one marker plus one zero.
    std::vector<uint8_t> out;
    uint32_t z = 0;
    auto flush = [&] {
        // Runs of six or more become "ABS" plus a 16-bit little-endian count; shorter runs are
        // written back as literal zeros.
        if (z >= 6) out.insert(out.end(), {0x41, 0x42, 0x53, uint8_t(z & 0xFF), uint8_t(z >> 8)});
        else out.insert(out.end(), z, 0);
        z = 0;
    };
    for (uint8_t c : in) {
        if (c == 0 && z < 65520) {
            ++z;
            continue;
        }
        flush();
        out.push_back(c);
    }
    flush();
    // Pushing out.size() - 1 before the trailer makes it the final size minus 2, matching the
    // trailer rule above.
    out.push_back(uint8_t(out.size() - 1));
    return out;
}

// The literal bytes are 1 to 7, never a marker letter, so the program's writer must match the
// plain writer byte for byte.
TEST(ZeroRuns, LongRunsAreWrittenAsTheFormatCountsThem) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> b;
        while (b.size() < 300000) {
            // Runs of every length class: short, around the marker limit, several limits long.
            const uint32_t lengths[] = {uint32_t(rng() % 8), uint32_t(65515 + rng() % 12), uint32_t(131040 + rng() % 4),
                                        uint32_t(rng() % 2000)};
            b.insert(b.end(), lengths[rng() % 4], 0);
            b.insert(b.end(), 1 + rng() % 3, uint8_t(1 + rng() % 7));
        }
        // Odd rounds end in 65521 zeros, so the final flush follows a full marker and its literal
        // zero.
        if (round % 2) b.insert(b.end(), 65521, 0);   // ending inside a run
        ASSERT_EQ(CompressZeroRuns(b.data(), b.size()), PlainCompress(b)) << round;
    }
}

TEST(ZeroRuns, RefusesDamagedStreams) {
    std::string error;
    std::vector<uint8_t> body;
    // Each stream must fail, and its error text must contain the phrase given; the three trailer
    // cases cover a wrong value, a missing byte and an extra byte.
    const struct { std::vector<uint8_t> stream; const char* says; } bad[] = {
        {{}, "empty"},                                          // not even a trailer
        {{0x41, 0x42, 0x53, 0x10, 3}, "cut short"},             // marker cut short before its trailer
        {{0x53, 0x42, 0x41, 1, 2, 4}, "cut short"},             // long marker cut short
        {{7, 0, 0, 0, 0, 0, 7, 5}, "last byte"},                // trailer one off
        {{7, 0, 0, 0, 0, 0, 7}, "last byte"},                   // the trailer cut away
        {{7, 0, 0, 0, 0, 0, 7, 6, 9}, "last byte"},             // a byte after the trailer
    };
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(ExpandZeroRuns(b.stream.data(), b.stream.size(), body, error)) << b.says;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
    // 31 markers of 65,535 zeros each overrun the 2,000,000-byte body.
    std::vector<uint8_t> huge;
    // 31 × 65535 = 2,031,585 zeros, more than the 2,000,000 bytes the expander accepts.
    for (int i = 0; i < 31; ++i) huge.insert(huge.end(), {0x41, 0x42, 0x53, 0xFF, 0xFF});
    huge.push_back(uint8_t(huge.size() - 1));
    EXPECT_FALSE(ExpandZeroRuns(huge.data(), huge.size(), body, error));
    EXPECT_NE(error.find("2000000"), std::string::npos);
    // Expansion stops at EXPAND_LIMIT instead of growing the body past it before it fails.
    EXPECT_LE(body.size(), EXPAND_LIMIT);
}

class SceneFileTest : public SceneTest {
protected:
    std::string path;
    void SetUp() override {
        SceneTest::SetUp();
        path = (dir / "demo.scn").string();
        // Each test starts with no scene path; the object-size test sets one itself.
        SceneFilePath.clear();
    }
    std::unique_ptr<SceneImage> Read() {
        // The image holds copies of every table, a body's worth of bytes, so it goes on the heap
        // rather than the stack.
        auto image = std::make_unique<SceneImage>();
        std::string error;
        EXPECT_TRUE(ReadSceneImage(path, *image, error)) << error;
        return image;
    }
};

TEST_F(SceneFileTest, SavedTablesComeBackEqual) {
    std::strcpy(ObjectFileName[1], "/models/cube.x");
    std::strcpy(ObjectFileName[2], "abcd");     // four characters are written as an object
    // The texture name holds both marker letter sequences, so the round trip shows stored text
    // survives the codec.
    std::strcpy(ObjectTextureName[1], "wood ABS SBA.bmp");
    ObjectParams[1].TileU = 3;
    ObjectRotation[1] = {45, 0, 1, 0};
    ObjectFrame[1]->SetPosition(context.scene.get(), 1, 2, 3);
    auto mb = rm::CreateMeshBuilder();
    mb->AddFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {3, 0, 1, 2, 0});
    mb->SetColor(0x80FF0000);
    auto material = rm::CreateMaterial(9);
    material->SetSpecular(0.5f, 0.25f, 0);
    mb->SetMaterial(material.get());
    ObjectFrame[1]->AddVisual(mb.get());

    std::memcpy(LightLabel[99], "399", 3);
    auto spot = rm::CreateLightRGB(rm::LightType::Spot, 1, 0, 0);
    spot->SetUmbra(0.3f);
    LightFrame[99]->AddLight(spot.get());
    LightFrame[99]->SetPosition(context.scene.get(), -5, 6, 7);
    // Slot 4 has a label and a position but no light; its record comes back with a zero color and
    // attenuation.
    std::memcpy(LightLabel[4], "24", 2);          // a label without a light on its frame
    LightFrame[4]->SetPosition(context.scene.get(), 9, 9, 9);

    ObjectTrack[3] = {1, 0};
    LightTrack[99] = {99, 0};                     // its Reserved word is the block's lost tail
    ObjectKeys[3][2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1.0f};
    // Row 999 is the last key of the last track; its Set word falls in the lost tail and reads
    // back as 0.
    ObjectKeys[19][999] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1.0f};
    LightKeys[0][1] = {1, 2, 3, 4, 5, 6, 1.0f};
    CameraKeys[999] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1.0f};
    std::strcpy(MusicFileName, "song.mid");
    LastKey = 12;
    FogKeyCount = 3;
    FogKeys = {{2, 0xFF112233, 1, 1, 50, {}}, {5, 0, 0, 5, 80, {}}, {9, 0xFFFFFFFF, 1, 2, 9, {}}};
    context.scene->SetSceneFogEnable(true);
    context.scene->SetSceneFogParams(3, 300, 0.5f);
    SceneModified = 1;

    SaveScene(&context, path);
    EXPECT_EQ(SceneModified, 0);
    EXPECT_TRUE(headless::MessageTexts().empty());
    // Almost all of the body is zero, so the codec shrinks about 1.5 MB below 10000 bytes.
    EXPECT_LT(fs::file_size(path), 10000u);   // a 1.5 MB body in a few kilobytes
    auto image = Read();

    const SceneHeader header = image->Header;   // packed: compare copies
    EXPECT_EQ(uint32_t(header.BodyLength), 1516976u);
    EXPECT_EQ(image->BodyBytes, 1516976u);
    EXPECT_EQ(float(header.Version), 0.9f);
    EXPECT_EQ(std::memcmp(image->ObjectFileName, ObjectFileName, sizeof ObjectFileName), 0);
    EXPECT_EQ(std::memcmp(image->ObjectTextureName, ObjectTextureName, sizeof ObjectTextureName), 0);
    EXPECT_EQ(std::memcmp(image->ObjectParams, ObjectParams, sizeof ObjectParams), 0);
    EXPECT_EQ(std::memcmp(image->LightLabel, LightLabel, sizeof LightLabel), 0);
    EXPECT_EQ(std::memcmp(image->ObjectTrack, ObjectTrack, sizeof ObjectTrack), 0);
    EXPECT_EQ(image->LightTrack[99].Slot, 99);
    EXPECT_EQ(std::memcmp(image->LightKeys, LightKeys, sizeof LightKeys), 0);
    // The first 999 camera keys are compared whole; the last is checked field by field because its
    // final word is not stored.
    EXPECT_EQ(std::memcmp(image->CameraKeys, CameraKeys, sizeof(CameraKey) * 999), 0);
    EXPECT_EQ(image->CameraKeys[999].PosX, 1.0f);
    EXPECT_EQ(image->CameraKeys[999].Set, 0.0f);          // the block's lost last word
    EXPECT_EQ(std::memcmp(image->ObjectKeys[3], ObjectKeys[3], sizeof ObjectKeys[3]), 0);
    EXPECT_EQ(image->ObjectKeys[19][999].UpZ, 1.0f);
    EXPECT_EQ(image->ObjectKeys[19][999].Set, 0.0f);
    EXPECT_STREQ(image->MusicFileName, "song.mid");
    EXPECT_EQ(image->SceneSettings.LastKey, 12.0f);
    EXPECT_EQ(image->SceneSettings.FogKeyCount, 3.0f);
    EXPECT_EQ(image->SceneSettings.ViewBack, 5000.0f);
    ASSERT_EQ(image->FogKeys.size(), 3u);
    // 96 bytes is three fog keys of 32 bytes each.
    EXPECT_EQ(std::memcmp(image->FogKeys.data(), FogKeys.data(), 96), 0);

    const SceneRecords& r = image->Records;
    EXPECT_EQ(r.Placement[1].Place.PosZ, 3.0f);
    EXPECT_EQ(r.Placement[1].Place.DirZ, 1.0f);
    EXPECT_EQ(r.Placement[1].Rotation.Speed, 45.0f);
    EXPECT_EQ(r.Placement[1].FaceColor, 0x80FF0000u);
    EXPECT_EQ(r.Materials[1].SpecularR, 0.5f);
    EXPECT_EQ(r.Materials[1].Power, 9.0f);
    // Slot 2 has no faces, so its material record holds the default, whose Power is 6.
    EXPECT_EQ(r.Materials[2].Power, 6.0f);                // no faces: the default material
    EXPECT_EQ(r.Lights[99].Place.PosX, -5.0f);
    EXPECT_EQ(r.Lights[99].Color, 0x00FF0000u);
    EXPECT_EQ(r.Lights[99].Umbra, 0.3f);
    EXPECT_EQ(r.Lights[4].Place.PosY, 9.0f);
    EXPECT_EQ(r.Lights[4].Color, 0u);
    EXPECT_EQ(r.Lights[4].ConstantAttenuation, 0.0f);
    // The camera's Y of 10 is the position a reset gives it.
    EXPECT_EQ(r.Camera.Place.PosY, 10.0f);
    EXPECT_EQ(r.Colors.FogEnable, 1);
    EXPECT_EQ(r.Colors.AmbientColor & 0xFFFFFF, 0x646464u);
    EXPECT_EQ(r.Fog.FogEnd, 300.0f);
}

// Values as the file stores them: little-endian 32-bit words and zero-ended texts.
static std::string Le32(uint32_t v) {
    // Shifting and masking gives little-endian bytes whatever the host byte order.
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
}
static std::string F32(float f) {
    // memcpy carries the float's bit pattern into an integer without breaking aliasing rules.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return Le32(u);
}
static std::string Text(const char* s) { return std::string(s, std::strlen(s) + 1); }
// Comparisons go through Hex so a failing check prints the bytes side by side.
static std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x ", c);
        out += b;
    }
    return out;
}

// The stream expanded the way the format describes it, written here on its own so the
// check does not lean on the program's reader: literals, "ABS" + 16-bit count zeros,
// "SBA" + 24-bit count (count - 1 zeros), and one trailer byte.
static std::string ExpandAsDescribed(const std::string& stream) {
    std::string body;
    // end indexes the trailer, which must equal end - 1, that is the stream size minus 2.
    const size_t end = stream.size() - 1;
    EXPECT_EQ(uint8_t(stream[end]), uint8_t(end - 1)) << "trailer";
    auto at = [&](size_t i) { return uint8_t(stream[i]); };
    for (size_t i = 0; i < end;) {
        // A marker is taken only when all its count bytes lie before the trailer; otherwise its
        // bytes are copied as literals.
        if (i + 4 < end && at(i) == 0x41 && at(i + 1) == 0x42 && at(i + 2) == 0x53) {
            body.append(size_t(at(i + 3) | at(i + 4) << 8), '\0');
            i += 5;
        } else if (i + 5 < end && at(i) == 0x53 && at(i + 1) == 0x42 && at(i + 2) == 0x41) {
            // The 24-bit count stands for one more zero than it writes, so 65537 gives 65536.
            body.append(size_t(at(i + 3) | at(i + 4) << 8 | at(i + 5) << 16) - 1, '\0');
            i += 6;
        } else {
            body.push_back(char(at(i++)));
        }
    }
    return body;
}

TEST_F(SceneFileTest, EveryTableLiesAtTheOffsetTheFormatGives) {
    // One distinct value in every table and record, none of them at row 0.
    std::strcpy(ObjectFileName[2], "/models/two.x");
    std::strcpy(ObjectTextureName[2], "wood.bmp");
    std::strcpy(ObjectAlphaTextureName[2], "mask.bmp");
    ObjectParams[1].TileU = 3;
    ObjectParams[2].Fill = 2;
    ObjectSizeSteps[2] = -4;
    ObjectRotation[2] = {45, 0, 1, 0};
    ObjectTextureSource[2] = {1, 4};
    ObjectLight[2] = {0.5f, 0.25f, 0.125f, {}, 0xFF00FF00, 1};
    ObjectFrame[2]->SetPosition(context.scene.get(), 1, 2, 3);
    auto mb = rm::CreateMeshBuilder();
    mb->AddFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {3, 0, 1, 2, 0});
    mb->SetColor(0x80FF0000);
    auto material = rm::CreateMaterial(9);
    material->SetSpecular(0.5f, 0.25f, 0);
    material->SetEmissive(0, 0, 0.75f);
    mb->SetMaterial(material.get());
    ObjectFrame[2]->AddVisual(mb.get());

    std::memcpy(LightLabel[5], "25", 2);
    LightRotation[5] = {12, 1, 0, 0};
    auto spot = rm::CreateLightRGB(rm::LightType::Spot, 1, 0, 0);
    spot->SetUmbra(0.3f);
    LightFrame[5]->AddLight(spot.get());
    LightFrame[5]->SetPosition(context.scene.get(), -5, 6, 7);
    context.camera->SetPosition(context.scene.get(), 7, 8, 9);

    ObjectTrack[3] = {2, 0};
    LightTrack[4] = {5, 0};
    ObjectKeys[3][8] = {81, 82, 83, 84, 85, 86, 87, 88, 89, 1.0f};
    LightKeys[4][6] = {61, 62, 63, 64, 65, 66, 1.0f};
    CameraKeys[7] = {71, 72, 73, 74, 75, 76, 77, 78, 79, 1.0f};
    std::strcpy(MusicFileName, "song.mid");
    MusicSettings.Stereo = 1;
    std::strcpy(PluginTable.PluginName[4], "waves.plg");
    PluginTable.PluginDataSize[4] = 96;
    LastKey = 12;
    FogKeyCount = 3;
    FogKeys = {{2, 0xFF112233, 1, 1, 50, {}}, {5, 0, 0, 5, 80, {}}, {9, 0xFFFFFFFF, 1, 2, 9, {}}};
    context.scene->SetSceneFogEnable(true);
    context.scene->SetSceneFogColor(0xFF123456);
    context.scene->SetSceneBackground(0xFF445566);
    context.scene->SetSceneFogParams(3, 300, 0.5f);
    SaveScene(&context, path);

    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(sys::ReadFileBytes(path, file, SCENE_FILE_LIMIT, error)) << error;
    const std::string bytes(file.begin(), file.end());
    ASSERT_GT(bytes.size(), 44u);
    std::string title = "Morvalendrix Scene File V0.9";
    // The title occupies a fixed 31-byte field, padded with zero bytes.
    title.resize(31, '\0');
    EXPECT_EQ(bytes.substr(0, 31), title);
    // The version word sits at bytes 31 to 34; bytes 35 to 38 are not checked here.
    EXPECT_EQ(Hex(bytes.substr(31, 4)), Hex(Le32(0x3F666666)));
    // The body length word at byte 39 counts the three fog keys: 1516880 + 96 = 1516976.
    EXPECT_EQ(Hex(bytes.substr(39, 4)), Hex(Le32(1516880 + 3 * 32)));
    // The compressed body starts at byte 43, right after the header.
    const std::string body = ExpandAsDescribed(bytes.substr(43));
    // The expanded size must match the header's length exactly.
    ASSERT_EQ(body.size(), 1516880u + 3 * 32);

    // Offsets: block start + row x row size + field, as the format lists them; the key
    // and track blocks keep their records four bytes in.
    const struct {
        const char* what;
        size_t offset;
        std::string value;
    } expected[] = {
        {"ObjectFileName[2]", 0 + 2 * 255, Text("/models/two.x")},
        {"SceneColors.FogColor", 25500 + 0, Le32(0xFF123456)},
        {"SceneColors.BackgroundColor", 25500 + 4, Le32(0xFF445566)},
        {"SceneColors.AmbientColor (red, green, blue)", 25500 + 8, std::string("\x64\x64\x64")},
        {"SceneColors.FogEnable", 25500 + 12, Le32(1)},
        {"FogParams", 25540, F32(3) + F32(300) + F32(0.5f)},
        {"ObjectPlacement[2].Pos", 25580 + 2 * 60, F32(1) + F32(2) + F32(3)},
        {"ObjectPlacement[2].Rotation", 25580 + 2 * 60 + 36, F32(45) + F32(0) + F32(1) + F32(0)},
        {"ObjectPlacement[2].FaceColor", 25580 + 2 * 60 + 52, Le32(0x80FF0000)},
        {"ObjectSizeSteps[2]", 31580 + 2 * 4, F32(-4)},
        {"LightLabel[5]", 31980 + 5 * 3, std::string("25\0", 3)},
        {"LightRecord[5].Pos", 32280 + 5 * 96, F32(-5) + F32(6) + F32(7)},
        {"LightRecord[5].Rotation", 32280 + 5 * 96 + 36, F32(12) + F32(1)},
        {"LightRecord[5].Color, Umbra", 32280 + 5 * 96 + 52, Le32(0x00FF0000) + F32(0.3f)},
        {"CameraRecord.Pos", 41880, F32(7) + F32(8) + F32(9)},
        {"CameraKeys[7]", 41920 + 4 + 7 * 40, F32(71) + F32(72) + F32(73) + F32(74) + F32(75) + F32(76) + F32(77) +
                                                   F32(78) + F32(79) + F32(1)},
        {"ObjectParams[1].TileU", 81920 + 120 + 48, F32(3)},
        {"ObjectParams[2].Fill", 81920 + 2 * 120 + 104, F32(2)},
        {"ObjectTextureName[2]", 93920 + 2 * 255, Text("wood.bmp")},
        {"ObjectAlphaTextureName[2]", 119420 + 2 * 255, Text("mask.bmp")},
        {"MusicFileName", 144920, Text("song.mid")},
        {"MusicSettings.Stereo", 144980, Le32(1)},
        {"SceneSettings.ViewBack", 145020 + 4, F32(5000)},
        {"SceneSettings.LastKey", 145020 + 16, F32(12)},
        {"SceneSettings.FogKeyCount", 145020 + 72, F32(3)},
        {"MaterialRecord[2]", 145100 + 2 * 36, F32(0.5f) + F32(0.25f) + F32(0) + F32(0) + F32(0) + F32(0.75f) + F32(9)},
        {"ObjectTrack[3]", 148700 + 4 + 3 * 8, Le32(2)},
        {"LightTrack[4]", 149500 + 4 + 4 * 8, Le32(5)},
        {"LightKeys[4][6]", 150300 + 4 + (4 * 1000 + 6) * 28,
         F32(61) + F32(62) + F32(63) + F32(64) + F32(65) + F32(66) + F32(1)},
        {"ObjectKeys[3][8]", 710300 + 4 + (3 * 1000 + 8) * 40,
         F32(81) + F32(82) + F32(83) + F32(84) + F32(85) + F32(86) + F32(87) + F32(88) + F32(89) + F32(1)},
        {"ObjectTextureSource[2]", 1510300 + 2 * 8, Le32(1) + Le32(4)},
        {"PluginTable.PluginName[4]", 1511100 + 4 * 20, Text("waves.plg")},
        {"PluginTable.PluginDataSize[4]", 1511100 + 2376 + 4 * 4, Le32(96)},
        {"ObjectLight[2]", 1513560 + 2 * 32, F32(0.5f) + F32(0.25f) + F32(0.125f) + std::string(12, '\0') +
                                                 Le32(0xFF00FF00) + Le32(1)},
        {"reserved block", 1516760, std::string(120, '\0')},
        {"FogKeys[0]", 1516880, Le32(2) + Le32(0xFF112233) + Le32(1) + Le32(1) + Le32(50)},
        {"FogKeys[2]", 1516880 + 2 * 32, Le32(9) + Le32(0xFFFFFFFF) + Le32(1) + Le32(2) + Le32(9)},
    };
    // Worked example: LightKeys[4][6] lies at 150300 + 4 + (4 × 1000 + 6) × 28 = 262472, and
    // ObjectKeys[3][8] at 710304 + 3008 × 40 = 830624.
    for (const auto& e : expected) EXPECT_EQ(Hex(body.substr(e.offset, e.value.size())), Hex(e.value)) << e.what;
    // Row 0 of the slot tables stays empty.
    EXPECT_EQ(body.substr(0, 255), std::string(255, '\0'));
    EXPECT_EQ(body.substr(93920, 255), std::string(255, '\0'));
    // Tables that a reset leaves alone go back to how the program starts.
    ObjectTextureSource[2] = {0, -1};
    ObjectLight[2] = {};
    PluginTable = {};
    MusicSettings = {};
}

TEST_F(SceneFileTest, EmptyPathWritesNothingAndAFailedSaveKeepsTheOldFile) {
    SceneModified = 1;
    // An empty path makes SaveScene return without writing; the scene stays marked modified and
    // the directory stays empty.
    SaveScene(&context, "");
    EXPECT_EQ(SceneModified, 1);
    EXPECT_TRUE(fs::is_empty(dir));

    std::ofstream(path, std::ios::binary) << "the old scene";
    // A file-size limit makes the write fail even for root.
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = 100;
    // With SIGXFSZ ignored, passing the size limit makes the write return an error instead of
    // ending the test process.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The failed save shows a message box, and this queued OK press answers it.
    headless::QueuePress("MESSAGE", ui::IdOk);
    SaveScene(&context, path);
    // The limit and signal are restored before any assertion, so a failing check cannot leave them
    // in place for later tests.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Can not save file !!\r\n"});
    EXPECT_EQ(SceneModified, 1);
    std::vector<uint8_t> kept = FileBytes(path);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the old scene");
    // A single entry in the directory shows that no partial or temporary file was left beside the
    // kept one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(SceneFileTest, ObjectSizesCountFilesFoundBesideTheScene) {
    std::ofstream(dir / "Cube.X", std::ios::binary) << std::string(1000, 'x');
    // The table holds a backslash path whose file name differs in case from the file beside the
    // scene, yet the save still finds Cube.X.
    std::strcpy(ObjectFileName[1], "C:\\models\\cube.x");
    SceneFilePath = path;
    SaveScene(&context, path);
    auto image = Read();
    // With one 1000-byte file found, the header's object byte count comes out as 2000.
    EXPECT_EQ(uint32_t(image->Header.ObjectBytes), 2000u);
    // The body keeps the stored name; the table now names the file where it was found.
    EXPECT_STREQ(image->ObjectFileName[1], "C:\\models\\cube.x");
    EXPECT_EQ(std::string(ObjectFileName[1]), (dir / "Cube.X").string());
}

TEST_F(SceneFileTest, DamagedFilesAreRefused) {
    SaveScene(&context, path);
    std::vector<uint8_t> good = FileBytes(path);
    ASSERT_FALSE(good.empty());
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        std::memcpy(f.data() + at, bytes.data(), bytes.size());
        return f;
    };
    // The length lambda rewrites the little-endian body length word at byte 39.
    auto length = [&](uint32_t v) { return with(39, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
    // 3000000 is over the limit, 1000 is under the fixed body, and 1516881 leaves one byte that is
    // not a whole 32-byte key.
    const struct { const char* what; std::vector<uint8_t> file; } cases[] = {
        {"title", with(0, {'X', 'Y', 'Z'})},
        {"newer", with(31, {0x33, 0x33, 0x73, 0x3F})},        // 0.95
        {"body too long", length(3000000)},
        {"body too short", length(1000)},
        {"fog keys not whole", length(1516881)},
        {"cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 43)},
    };
    auto image = std::make_unique<SceneImage>();
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeSceneImage(c.file.data(), c.file.size(), *image, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Cuts of a real file are refused or read, never read out of bounds (the fuzz target
    // tries the rest).
    for (size_t n = 0; n < good.size(); n += n < 64 ? 1 : 53) {
        std::string error;
        DecodeSceneImage(good.data(), n, *image, error);
    }
}

TEST_F(SceneFileTest, OlderFilesEndAfterThePlugins) {
    SaveScene(&context, path);
    std::vector<uint8_t> file = FileBytes(path);
    ASSERT_FALSE(file.empty());
    const float v = 0.85f;
    // These memcpy calls write host byte order, so the patched words match the file's
    // little-endian layout only on a little-endian host.
    std::memcpy(file.data() + 31, &v, 4);
    const uint32_t old_length = SCENE_BODY_OLD;
    std::memcpy(file.data() + 39, &old_length, 4);
    auto image = std::make_unique<SceneImage>();
    std::string error;
    ASSERT_TRUE(DecodeSceneImage(file.data(), file.size(), *image, error)) << error;
    // An older body ends before the fog keys and the object lights, so the image has no fog keys
    // and its object light rows stay zero.
    EXPECT_TRUE(image->FogKeys.empty());
    EXPECT_EQ(image->ObjectLight[1].Enabled, 0);
}

TEST_F(SceneFileTest, InfoReportsWhatTheFileHolds) {
    std::strcpy(ObjectFileName[3], "/m/ball.x");
    std::memcpy(LightLabel[99], "399", 3);
    ObjectTrack[1] = {3, 0};
    ObjectKeys[1][1].Set = 1;
    ObjectKeys[1][7].Set = 1;
    // Only a Set of exactly 1 counts as a key, so track 1 lists keys 1 and 7.
    ObjectKeys[1][8].Set = 0.5f;                 // not exactly 1: no key
    CameraKeys[2].Set = 1;
    // The quote in the music name must come out escaped in the JSON.
    std::strcpy(MusicFileName, "a\"b.mod");
    FogKeyCount = 1;
    FogKeys = {{4, 0xFF808080, 1, 10, 90, {}}};
    SaveScene(&context, path);
    std::string json = SceneInfoJson(*Read(), path);
    // The body length is 1516880 plus one 32-byte fog key, and the light tracks list is empty
    // because no light track is assigned.
    for (const char* part : {"\"title\":\"Morvalendrix Scene File V0.9\"", "\"body_length\":1516912",
                             "\"objects\":[{\"slot\":3,\"file\":\"/m/ball.x\"",
                             "\"lights\":[{\"slot\":99,\"label\":\"399\"",
                             "\"object_tracks\":[{\"track\":1,\"slot\":3,\"keys\":[1,7]}]",
                             "\"light_tracks\":[]", "\"keys\":[2]}", "\"file\":\"a\\\"b.mod\"",
                             "\"fog_keys\":[{\"key\":4,\"color\":\"0xFF808080\",\"has_color\":1,\"begin\":10,\"end\":90}]",
                             "\"plugins\":[]"}) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    }
}
