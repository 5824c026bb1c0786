// The settings files of the editor and of each screen saver: one fixed-size image each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t SETTINGS_TEXT = 255;
constexpr size_t SETTINGS_SIZE = 1152;

#pragma pack(push, 1)
struct SettingsImage {
    char PasswordText[SETTINGS_TEXT];
    char DriverDescription[SETTINGS_TEXT];
    char PlayerPath[SETTINGS_TEXT];
    char PlaylistPath[SETTINGS_TEXT];
    int32_t DisplayWidth;
    int32_t ColorDepth;
    int32_t ShowFrameRate;
    int32_t SoundOn;
    int32_t SavedFlag;
    int32_t UsePassword;
    int32_t UseExternalPlayer;
    uint8_t Reserved[104];
};
#pragma pack(pop)
static_assert(sizeof(SettingsImage) == SETTINGS_SIZE, "settings file layout");
static_assert(offsetof(SettingsImage, DisplayWidth) == 1020, "settings file layout");
static_assert(offsetof(SettingsImage, UseExternalPlayer) == 1044, "settings file layout");

extern SettingsImage EditorSettings;
extern SettingsImage SaverSettings;

void EncodeSettings(const SettingsImage& s, uint8_t out[SETTINGS_SIZE]);
// Overlays size bytes (a short file fills only the leading part) onto s.
void DecodeSettings(const uint8_t* data, size_t size, SettingsImage& s);
std::string EditorSettingsPath();
std::string SaverSettingsPath();
void LoadEditorSettings();
void LoadSaverSettings();
bool WriteSettingsFile(const std::string& path, const SettingsImage& s);
