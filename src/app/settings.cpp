// The editor's and the saver's settings files: 1152-byte images of one record.
#include "app/helpers.h"
#include "app/process.h"
#include "app/settings.h"

#include <cstring>
#include "platform/sys/sys.h"

// Converts SettingsImage to and from its 1152-byte file image, and loads or creates the editor's
// and the saver's files. Each field is written at a fixed offset, with integers stored low byte
// first, so the layout does not depend on the host's byte order. Decoding lays the file's bytes
// over the record's current image. Each loader writes defaults when its file is missing.
SettingsImage EditorSettings;
SettingsImage SaverSettings;

// Stores the low byte first, so 640 becomes the bytes 80 02 00 00 in hex.
static void PutInt(uint8_t* p, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

// Reverses PutInt; a fourth byte of 0x80 or more gives a negative value.
static int32_t GetInt(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(p[i]) << (8 * i);
    return int32_t(u);
}

void EncodeSettings(const SettingsImage& s, uint8_t out[SETTINGS_SIZE]) {
    std::memcpy(out + 0, s.PasswordText, SETTINGS_TEXT);
    std::memcpy(out + 255, s.DriverDescription, SETTINGS_TEXT);
    std::memcpy(out + 510, s.PlayerPath, SETTINGS_TEXT);
    std::memcpy(out + 765, s.PlaylistPath, SETTINGS_TEXT);
    const int32_t ints[7] = {s.DisplayWidth, s.ColorDepth, s.ShowFrameRate, s.SoundOn,
                             s.SavedFlag, s.UsePassword, s.UseExternalPlayer};
    for (int i = 0; i < 7; ++i) PutInt(out + 1020 + 4 * i, ints[i]);
    std::memcpy(out + 1048, s.Reserved, sizeof s.Reserved);
}

// The record is encoded first, so bytes a short file does not reach keep their values. A 1024-byte
// file replaces the four texts and DisplayWidth, while ColorDepth onward stay as they were.
void DecodeSettings(const uint8_t* data, size_t size, SettingsImage& s) {
    uint8_t image[SETTINGS_SIZE];
    EncodeSettings(s, image);
    std::memcpy(image, data, size < SETTINGS_SIZE ? size : SETTINGS_SIZE);
    std::memcpy(s.PasswordText, image + 0, SETTINGS_TEXT);
    std::memcpy(s.DriverDescription, image + 255, SETTINGS_TEXT);
    std::memcpy(s.PlayerPath, image + 510, SETTINGS_TEXT);
    std::memcpy(s.PlaylistPath, image + 765, SETTINGS_TEXT);
    int32_t* ints[7] = {&s.DisplayWidth, &s.ColorDepth, &s.ShowFrameRate, &s.SoundOn,
                        &s.SavedFlag, &s.UsePassword, &s.UseExternalPlayer};
    for (int i = 0; i < 7; ++i) *ints[i] = GetInt(image + 1020 + 4 * i);
    std::memcpy(s.Reserved, image + 1048, sizeof s.Reserved);
}

std::string EditorSettingsPath() { return sys::ConfigDir() + "mrvxset.ini"; }

// Named after the executable, so every saver keeps its own file (stars -> stars.ini).
std::string SaverSettingsPath() {
    return sys::ConfigDir() + sys::SplitPath(OwnExePath).name + ".ini";
}

// Owner-only: the editor file can hold the quit password.
bool WriteSettingsFile(const std::string& path, const SettingsImage& s) {
    uint8_t image[SETTINGS_SIZE];
    EncodeSettings(s, image);
    return sys::WriteFileAtomic(path, image, sizeof image, 0600);
}

// A file that cannot be read leaves the image as it is.
static void ReadSettingsFile(const std::string& path, SettingsImage& s) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (sys::ReadFileBytes(path, bytes, SETTINGS_SIZE, error, sys::Oversize::ReadPrefix))
        DecodeSettings(bytes.data(), bytes.size(), s);
}

// Copies at most 254 characters into a zeroed field, so the text always ends inside the field.
static void SetText(char (&field)[SETTINGS_TEXT], const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text.c_str(), sizeof field - 1);
}

void LoadEditorSettings() {
    const std::string path = EditorSettingsPath();
    // A missing file is written with 640 wide, 16 bits and every other field zero, then read back
    // like any other file.
    if (!FileExists(path)) {
        SettingsImage fresh;
        std::memset(&fresh, 0, sizeof fresh);
        fresh.DisplayWidth = 640;
        fresh.ColorDepth = 16;
        WriteSettingsFile(path, fresh);
    }
    ReadSettingsFile(path, EditorSettings);
    HomeDir = ProgramDir;
}

// The saver's default player: a command-line music player the user has installed.
static std::string DefaultPlayerPath() {
    std::string found = sys::FindOnPath({"audacious", "vlc", "mpv"});
    return found.empty() ? "/winamp" : found;
}

void LoadSaverSettings() {
    const std::string path = SaverSettingsPath();
    if (FileExists(path)) {
        ReadSettingsFile(path, SaverSettings);
        return;
    }
    // The defaults are written at once, so the next run reads the file instead.
    std::memset(&SaverSettings, 0, sizeof SaverSettings);
    SetText(SaverSettings.PlayerPath, DefaultPlayerPath());
    SaverSettings.DisplayWidth = 640;
    SaverSettings.ColorDepth = 16;
    SaverSettings.ShowFrameRate = 0;
    SaverSettings.SoundOn = 1;
    SaverSettings.SavedFlag = 1;
    SaverSettings.UsePassword = 0;
    SaverSettings.UseExternalPlayer = 0;
    WriteSettingsFile(path, SaverSettings);
}
