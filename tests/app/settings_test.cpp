// Both settings files: created with the exact bytes on first start and read back.
#include <cstring>
#include "app_fixture.h"
#include "platform/sys/sys.h"

namespace fs = std::filesystem;

// Reads the whole file with a cap of 1 << 20 bytes, which is 1 MiB. A failed read marks the test
// failed but still returns whatever was collected, so the size assertion that follows reports the
// problem.
static std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(sys::ReadFileBytes(path, bytes, 1 << 20, error)) << error;
    return bytes;
}

// Assembles a little-endian 32-bit value starting at off. The top byte is widened to uint32_t
// before the shift by 24, so a byte of 0x80 or more cannot land in the sign bit of int. For
// example, bytes 80 02 00 00 give 640.
static uint32_t IntAt(const std::vector<uint8_t>& b, size_t off) {
    return b[off] | b[off + 1] << 8 | b[off + 2] << 16 | uint32_t(b[off + 3]) << 24;
}

TEST_F(AppTest, FirstEditorStartCreatesTheFileWithWidthAndDepthOnly) {
    // With ProgramDir set and no settings file present yet, the load creates mrvxset.ini and
    // leaves HomeDir equal to ProgramDir.
    ProgramDir = "/opt/mrvx/";
    LoadEditorSettings();
    std::vector<uint8_t> bytes = ReadAll(Config("mrvxset.ini"));
    ASSERT_EQ(bytes.size(), 1152u);
    std::vector<uint8_t> expected(1152, 0);
    // The width is stored little-endian: 640 & 0xFF is 128 and 640 >> 8 is 2. Apart from these two
    // bytes and the depth byte, the expected file is all zeros.
    expected[1020] = 640 & 0xFF;
    expected[1021] = 640 >> 8;
    expected[1024] = 16;
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(EditorSettings.DisplayWidth, 640);
    EXPECT_EQ(HomeDir, "/opt/mrvx/");
    // The created file must carry no read permission for other users.
    EXPECT_EQ(fs::status(Config("mrvxset.ini")).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST_F(AppTest, FirstSaverStartCreatesItsFileNamedAfterTheExecutable) {
    // The saver's file name comes from the executable's stem, so stars.scr leads to stars.ini.
    OwnExePath = "/home/u/stars.scr";
    // PATH holds only the test's own bin directory, so the player lookup finds nothing and the
    // built-in default text is stored.
    setenv("PATH", (root / "bin").c_str(), 1);   // no music player installed
    LoadSaverSettings();
    std::vector<uint8_t> bytes = ReadAll(Config("stars.ini"));
    ASSERT_EQ(bytes.size(), 1152u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 510), "/winamp");
    // These are the little-endian 32-bit fields that follow the two paths. The loops after them
    // require every other byte to be zero, except the block from 510 to 764, where only the
    // leading string is checked.
    const struct { size_t offset; uint32_t value; } fields[] = {
        {1020, 640}, {1024, 16}, {1028, 0}, {1032, 1}, {1036, 1}, {1040, 0}, {1044, 0}};
    for (auto f : fields) EXPECT_EQ(IntAt(bytes, f.offset), f.value) << "offset " << f.offset;
    for (size_t i = 0; i < 510; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (size_t i = 765; i < 1020; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (size_t i = 1048; i < 1152; ++i) ASSERT_EQ(bytes[i], 0) << i;

    // A music player on the path becomes the default player.
    fs::remove(Config("stars.ini"));
    // The settings file was removed first, so the load creates it again, and this time it stores
    // the full path of the executable mpv found on PATH.
    std::string player = Write(root / "bin" / "mpv", "#!/bin/sh\n");
    fs::permissions(player, fs::perms::owner_all);
    LoadSaverSettings();
    EXPECT_STREQ(SaverSettings.PlayerPath, player.c_str());
}

TEST_F(AppTest, SettingsAreReadBackAndShortFilesFillOnlyTheirPart) {
    OwnExePath = "/x/show";
    SettingsImage s;
    // Zeroing the whole image first makes padding and unused path bytes match in the memcmp below.
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.PlaylistPath, "/music/list.m3u");
    s.DisplayWidth = 1024;
    s.ColorDepth = 32;
    s.UseExternalPlayer = 1;
    // A nonzero byte far into Reserved shows that the whole structure is read back, not just the
    // named fields.
    s.Reserved[103] = 0x5A;
    ASSERT_TRUE(WriteSettingsFile(Config("show.ini"), s));
    LoadSaverSettings();
    // The loaded settings must equal the written image byte for byte, across the full sizeof of
    // the structure.
    EXPECT_EQ(std::memcmp(&SaverSettings, &s, sizeof s), 0);

    // 1024 bytes: the width survives, the depth onwards keep what memory held.
    std::vector<uint8_t> bytes = ReadAll(Config("show.ini"));
    bytes[1020] = 0x20;   // 800
    bytes[1021] = 0x03;
    // Cutting the file to 1024 bytes keeps offsets 1020 to 1023, which hold the width, now 0x0320.
    // The depth at 1024 and everything after it is dropped, so the preset ColorDepth of 24 must
    // survive the load.
    bytes.resize(1024);
    Write(Config("show.ini"), std::string(bytes.begin(), bytes.end()));
    SaverSettings.ColorDepth = 24;
    LoadSaverSettings();
    EXPECT_EQ(SaverSettings.DisplayWidth, 800);
    EXPECT_EQ(SaverSettings.ColorDepth, 24);
}
