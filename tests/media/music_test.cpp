// Scene music: which player a file goes to, the order the module library is driven in, the
// end of a module, the messages, and real sound through SDL's disk audio driver and
// FluidSynth's file output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app.h"
#include "app/helpers.h"
#include "app/process.h"
#include "app/settings.h"
#include "editor/editor.h"
#include "media/media.h"
#include "media/music_fixture.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"
#include "platform/ui/state.h"
#include "resources/resources.h"
#include "scene/scene.h"
#include "support/script_check.h"

using namespace music_test;

namespace {

// The build directory with a trailing slash. The real sound32.dll and the test-sound-full/ and
// test-sound-partial/ library directories are reached through it.
const std::string kBuild = std::string(MRVX_BINARY_DIR) + "/";

// Opens a temporary ofstream, which truncates any existing file, writes the text and closes when
// the statement ends. The file is therefore complete before the next line reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Returns the texts of the message boxes the headless frontend has shown. A text ending in "\r\n"
// loses that one pair, so tests can compare plain strings. A text shorter than two characters is
// left as it is.
std::vector<std::string> Messages() {
    std::vector<std::string> m = headless::MessageTexts();
    for (std::string& t : m)
        if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
    return m;
}

class MusicTest : public ::testing::Test {
protected:
    std::string dir;   // ends in "/"
    // Saved in SetUp and restored in TearDown, because some tests replace the sound font list with
    // a path that does not exist.
    std::vector<std::string> fonts;

    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place and creates the directory, so the pattern must be a
        // writable array, not a string literal.
        char pattern[] = "/tmp/mrvx-music-XXXXXX";
        dir = std::string(mkdtemp(pattern)) + "/";
        ResetProcessState();
        ProgramDir = kBuild;
        TempDir = dir;
        ui::ResetAll();
        headless::Install();
        RegisterResources();
        EditorSettings.SoundOn = 1;
        SceneFilePath.clear();
        MusicSettings = {};
        MusicSettings.Stereo = 1;
        // The dummy driver opens without a sound card, so tests that do not listen need no device.
        // The real-sound tests overwrite this with "disk" before they open audio.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fonts = av::SoundFontCandidates();
    }
    void TearDown() override {
        // The library is unloaded first, before the MIDI output and the font list are put back.
        // The temporary directory, which holds the raw output files, is removed last.
        UnloadSoundLibrary();
        av::SetMidiOutput(av::MidiOutput::Silent);
        av::SetSoundFontCandidates(fonts);
        ExpectScriptFollowed();
        std::filesystem::remove_all(dir);
    }

    // Runs the message loop (and so the music timer) until done() or the time is up.
    template <typename Done>
    void Pump(uint32_t ms, Done done) {
        // The elapsed time is an unsigned 32-bit difference, so it stays right across a wrap of
        // the millisecond counter. For example, start 0xFFFFFF00 and now 0x100 give 0x200, which
        // is 512 ms.
        const uint32_t start = sys::Milliseconds();
        while (!done() && uint32_t(sys::Milliseconds() - start) < ms) {
            ui::Message m;
            while (ui::PeekMessage(m)) ui::DispatchMessage(m);
            sys::SleepMilliseconds(5);
        }
    }
    void Pump(uint32_t ms) {
        // With a condition that is never true, the loop runs for the whole time given.
        Pump(ms, [] { return false; });
    }
};

// The call-recording stand-in from tests/fixtures, loaded as the program's library.
class RecordedLibraryTest : public MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        // ProgramDir points at the subdirectory before LoadSoundLibrary, so the recording library
        // there is loaded instead of the real sound32.dll in kBuild.
        ProgramDir = kBuild + "test-sound-full/";
        LoadSoundLibrary();
        ASSERT_EQ(SoundLibraryLoaded, 1);
        // The log is cleared after loading, so each test sees only the calls it makes itself.
        Call<void (*)()>("FixtureReset")();
    }
    template <typename Fn>
    Fn Call(const char* name) {
        // Looks up an export of the loaded SoundLibrary and casts it to Fn. The cast relies on Fn
        // matching the export's real signature.
        return reinterpret_cast<Fn>(sys::ModuleSymbol(SoundLibrary, name));
    }
    std::string Log() {
        // Each Log() returns the calls recorded since the previous Log() and then clears them.
        // Entries have the form "Name(args);".
        std::string log = Call<const char* (*)()>("FixtureLog")();
        Call<void (*)()>("FixtureReset")();
        return log;
    }
    int ModulesAlive() { return Call<int (*)()>("FixtureModulesAlive")(); }
};

TEST_F(RecordedLibraryTest, MidiGoesToTheSequencerAndModulesToTheLibraryWhateverTheCase) {
    WriteMidi(dir + "tune.MID", 5);
    WriteXm(dir + "tune.xm", 16);
    struct Case {
        const char* name;
        int playing;
        bool module;
    } cases[] = {{"tune.MID", 2, false}, {"TUNE.mid", 2, false}, {"tune.xm", 1, true}, {"Tune.XM", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored names come from case-insensitive systems: the file is found beside the scene.
        SceneFilePath = dir + "scene.scn";
        PlayMusic(std::string("C:\\music\\") + c.name);
        EXPECT_EQ(MusicPlaying, c.playing);
        EXPECT_EQ(CurrentModule != nullptr, c.module);
        // Only a module gets a timer; the sequencer plays without one.
        EXPECT_EQ(MusicTimer != 0, c.module);
        EXPECT_EQ(av::MusicSequencePlaying(), !c.module);
        const std::string log = Log();
        // Only module files reach the library's loader.
        EXPECT_EQ(log.find("ALoadModuleFile") != std::string::npos, c.module) << log;
        StopMusic();
        EXPECT_EQ(MusicPlaying, 0);
        EXPECT_FALSE(av::MusicSequencePlaying());
    }
    // After each case's StopMusic, none of the library's modules may remain loaded.
    EXPECT_EQ(ModulesAlive(), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(RecordedLibraryTest, ANewModuleStopsAndFreesTheFirstBeforeTheDeviceOpensAgain) {
    WriteXm(dir + "one.xm", 16);
    WriteXm(dir + "two.xm", 16);
    PlayMusic(dir + "one.xm");
    // The string fixes the exact order of startup calls: device 0xFFFF, format 0x101, 44100 Hz,
    // then load, voices and play.
    EXPECT_EQ(Log(), "AInitialize;AOpenAudio(ffff,101,44100);ALoadModuleFile(one.xm,0);AOpenVoices(7);APlayModule;");
    // The timer id is kept to check below that starting another module removes it.
    const uint32_t first_timer = MusicTimer;
    PlayMusic(dir + "two.xm");
    // The first module is taken down in the reverse order of its setup, ending with ACloseAudio,
    // before the device is initialised and opened again.
    EXPECT_EQ(Log(),
              "AStopModule;ACloseVoices;AFreeModuleFile;ACloseAudio;"
              "AInitialize;AOpenAudio(ffff,101,44100);ALoadModuleFile(two.xm,0);AOpenVoices(7);APlayModule;");
    EXPECT_EQ(ModulesAlive(), 1);
    // The old timer's procedure is no longer registered, so it cannot fire into the second module.
    EXPECT_EQ(ui::detail::LiveTimerProc(first_timer), nullptr);
    // A MIDI file started over a module lets the module go too.
    WriteMidi(dir + "three.mid", 5);
    // A MIDI file played over a module frees the module and clears CurrentModule, even though the
    // sequencer needs no library.
    PlayMusic(dir + "three.mid");
    EXPECT_EQ(ModulesAlive(), 0);
    EXPECT_EQ(CurrentModule, nullptr);
    EXPECT_EQ(MusicPlaying, 2);
}

TEST_F(RecordedLibraryTest, StereoAndMonoRequestsAt44100) {
    WriteXm(dir + "tune.xm", 16);
    for (int stereo : {1, 0}) {
        MusicSettings.Stereo = stereo;
        PlayMusic(dir + "tune.xm");
        EXPECT_EQ(AudioRequest.Device, 0xFFFFu);
        // Only the format changes with MusicSettings.Stereo: 0x0101 for stereo, 0x0001 for mono.
        // The device and the rate stay the same.
        EXPECT_EQ(AudioRequest.Format, stereo ? 0x0101 : 0x0001);
        EXPECT_EQ(AudioRequest.SampleRate, 44100);
        EXPECT_NE(Log().find(stereo ? "AOpenAudio(ffff,101,44100)" : "AOpenAudio(ffff,1,44100)"), std::string::npos);
        StopMusic();
    }
}

TEST_F(RecordedLibraryTest, TheTimerFeedsThePlayingModuleAndReleasesEverythingWhenItEnds) {
    WriteXm(dir + "tune.xm", 16);
    PlayMusic(dir + "tune.xm");
    Log();
    // MusicTimerStep is called directly with the live timer id. While the module still plays, one
    // step asks for the status and then feeds the audio.
    MusicTimerStep(MusicTimer, 0);
    EXPECT_EQ(Log(), "AGetModuleStatus;AUpdateAudio;");
    EXPECT_EQ(MusicPlaying, 1);

    // Makes the library's next status call report the module as ended.
    Call<void (*)()>("FixtureEndModule")();
    const uint32_t timer = MusicTimer;
    MusicTimerStep(MusicTimer, 0);
    EXPECT_EQ(Log(), "AGetModuleStatus;AStopModule;ACloseVoices;AFreeModuleFile;ACloseAudio;");
    EXPECT_EQ(MusicPlaying, 0);
    EXPECT_EQ(CurrentModule, nullptr);
    EXPECT_EQ(MusicTimer, 0u);
    EXPECT_EQ(ui::detail::LiveTimerProc(timer), nullptr);
    EXPECT_EQ(ModulesAlive(), 0);
    // Nothing is left for a later stop to release twice.
    StopMusic();
    // An empty log shows that StopMusic makes no library calls once the timer step has already
    // released everything.
    EXPECT_EQ(Log(), "");
}

TEST_F(RecordedLibraryTest, ADamagedModuleSaysSoAndNothingPlays) {
    WriteText(dir + "bad.xm", "no module at all");
    // The OK press is queued before the call that shows the box.
    headless::QueuePress("MESSAGE", ui::IdOk);
    PlayMusic(dir + "bad.xm");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Can`t load module '" + dir + "bad.xm'"});
    // A failed load closes the audio straight away. Voices are never opened and nothing is freed.
    EXPECT_EQ(Log(), "AInitialize;AOpenAudio(ffff,101,44100);ALoadModuleFile(bad.xm,0);ACloseAudio;");
    EXPECT_EQ(MusicPlaying, 0);
    EXPECT_EQ(MusicTimer, 0u);
}

TEST_F(RecordedLibraryTest, SoundOffMissingFilesAndTheSaverSwitchPlayNothing) {
    WriteXm(dir + "tune.xm", 16);
    EditorSettings.SoundOn = 0;
    PlayMusic(dir + "tune.xm");
    EXPECT_EQ(MusicPlaying, 0);
    EditorSettings.SoundOn = 1;

    // No press is queued for this call, so the too-short name must not show a message.
    PlayMusic("x");   // too short to be a name
    headless::QueuePress("MESSAGE", ui::IdOk);
    PlayMusic(dir + "gone.xm");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Sound file '" + dir + "gone.xm' does not exist!"});
    PackageMode = 1;
    // The same missing file in package mode adds no second message, so the count stays at 1.
    PlayMusic(dir + "gone.xm");   // a package says nothing
    EXPECT_EQ(Messages().size(), 1u);

    // A package plays its scene's music only when the saver's settings let it.
    std::snprintf(MusicFileName, sizeof MusicFileName, "%s", (dir + "tune.xm").c_str());
    struct Case {
        int sound_on, external, playing;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 1}};
    for (const Case& c : cases) {
        SaverSettings.SoundOn = c.sound_on;
        SaverSettings.UseExternalPlayer = c.external;
        PlaySceneMusic();
        EXPECT_EQ(MusicPlaying, c.playing) << c.sound_on << c.external;
        StopMusic();
    }
}

TEST_F(RecordedLibraryTest, ExitAndTheWindowsEndStopAPlayingModule) {
    WriteXm(dir + "tune.xm", 16);
    ASSERT_TRUE(ui::RegisterWindowClass("ViewerClass", MainWindowProc));
    ui::Window window = ui::CreateWindow("ViewerClass", "Morvalendrix", ui::Rect{0, 0, 800, 600});
    ASSERT_NE(window, 0u);
    PlayMusic(dir + "tune.xm");
    // Exit answered No goes on playing; Yes stops the music before the quit.
    headless::QueuePress("MESSAGE2", ui::IdCancel);
    // The test sends command 5 as the exit command. Cancel answers the "MESSAGE2" question, and
    // the music keeps playing.
    MainWindowProc(window, ui::MsgCommand, 5, 0);
    EXPECT_EQ(MusicPlaying, 1);
    headless::QueuePress("MESSAGE2", ui::IdOk);
    // OK stops the module, frees it and sets QuitRequested.
    MainWindowProc(window, ui::MsgCommand, 5, 0);
    EXPECT_EQ(MusicPlaying, 0);
    EXPECT_EQ(ModulesAlive(), 0);
    EXPECT_EQ(QuitRequested, 1);

    PlayMusic(dir + "tune.xm");
    ui::DestroyWindow(window);
    EXPECT_EQ(MusicPlaying, 0);
    EXPECT_EQ(ModulesAlive(), 0);
    EXPECT_NE(Log().find("AStopModule;ACloseVoices;AFreeModuleFile;ACloseAudio;"), std::string::npos);
}

TEST_F(MusicTest, ALibraryMissingAnEntryIsRefusedWithTheMessage) {
    // This library exports only some of the entry points. Loading it must be refused, SoundLibrary
    // must be left null, and a message must be shown.
    ProgramDir = kBuild + "test-sound-partial/";
    headless::QueuePress("MESSAGE", ui::IdOk);
    LoadSoundLibrary();
    EXPECT_EQ(SoundLibraryLoaded, 0);
    EXPECT_EQ(SoundLibrary, nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Can`t load 'Sound32.dll'"});
}

// An empty program directory means the current one; dlopen must not search the system.
TEST_F(MusicTest, TheLibraryLoadsFromTheCurrentDirectoryWhenTheProgramDirectoryIsEmpty) {
    const std::string cwd = sys::CurrentDirectory();
    ASSERT_TRUE(sys::ChangeDirectory(kBuild));
    ProgramDir.clear();
    LoadSoundLibrary();
    EXPECT_TRUE(sys::ChangeDirectory(cwd));
    EXPECT_EQ(SoundLibraryLoaded, 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MusicTest, WithoutTheLibraryModulesSaySoOnceAndMidiStillPlays) {
    // dir holds no library, so the load fails without a message. The message appears only when a
    // module is asked for.
    ProgramDir = dir;   // no sound32.dll here nor in TempDir
    LoadSoundLibrary();
    EXPECT_EQ(SoundLibraryLoaded, 0);
    EXPECT_TRUE(Messages().empty());
    WriteXm(dir + "tune.xm", 16);
    WriteMidi(dir + "tune.mid", 5);
    headless::QueuePress("MESSAGE", ui::IdOk);
    // Only one press is queued for three attempts. The message must be shown on the first attempt
    // only.
    for (int i = 0; i < 3; ++i) PlayMusic(dir + "tune.xm");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Sound Dll Not loaded !"});
    EXPECT_EQ(MusicPlaying, 0);
    // The sequencer does not depend on the sound library.
    PlayMusic(dir + "tune.mid");
    EXPECT_EQ(MusicPlaying, 2);
    EXPECT_TRUE(av::MusicSequencePlaying());
}

TEST_F(MusicTest, MidiWithoutASoundFontSaysWhatToInstallOnce) {
    av::SetSoundFontCandidates({dir + "none.sf2"});
    WriteMidi(dir + "tune.mid", 5);
    headless::QueuePress("MESSAGE", ui::IdOk);
    // Both calls return 0, but only one press is queued, so the sound font message appears once.
    EXPECT_EQ(PlayMidi(dir + "tune.mid"), 0);
    EXPECT_EQ(PlayMidi(dir + "tune.mid"), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("timgm6mb-soundfont"), std::string::npos);
    EXPECT_FALSE(av::MusicSequencePlaying());
}

TEST_F(MusicTest, SequencerCommands) {
    WriteMidi(dir + "with space.mid", 5);
    WriteText(dir + "text.mid", "not midi");
    struct Case {
        std::string command;
        int result;
    } cases[] = {
        {"play MUSIC from 0", av::MCI_ERROR_UNKNOWN_ALIAS},
        {"open " + dir + "missing.mid type sequencer alias MUSIC", av::MCI_ERROR_FILE_NOT_FOUND},
        {"open " + dir + "text.mid type sequencer alias MUSIC", av::MCI_ERROR_NOT_MIDI},
        {"open " + dir + "with space.mid", av::MCI_ERROR_SYNTAX},
        {"open " + dir + "with space.mid type sequencer alias MUSIC", 0},
        {"open " + dir + "with space.mid type sequencer alias OTHER", av::MCI_ERROR_BUSY},
        {"play OTHER from 0", av::MCI_ERROR_UNKNOWN_ALIAS},
        {"play MUSIC from 5", av::MCI_ERROR_SYNTAX},
        {"play music from 0 notify", 0},
        {"stop MUSIC", 0},
        {"play MUSIC", 0},
        {"rewind MUSIC", av::MCI_ERROR_SYNTAX},
        {"close all", 0},
        {"close MUSIC", av::MCI_ERROR_UNKNOWN_ALIAS},
    };
    // The cases run in order, and each case depends on the state the earlier ones leave. Once
    // MUSIC is open, opening another alias gives BUSY. The lower-case "music" still finds the
    // alias. "close all" closes MUSIC, so the final close gets UNKNOWN_ALIAS. Reordering the table
    // changes the results.
    for (const Case& c : cases) EXPECT_EQ(av::SendMusicCommand(c.command), c.result) << c.command;
}

TEST_F(MusicTest, TheChooserOffersTheMusicPatterns) {
    headless::QueueFile(dir + "tune.xm");
    // The queued file is returned as the choice, and LastFileChooser records the request that was
    // made.
    EXPECT_EQ(ChooseMusicFile(0, ""), dir + "tune.xm");
    const headless::FileChooserRecord r = LastFileChooser();
    EXPECT_EQ(r.request.title, "Select Music File");
    ASSERT_EQ(r.request.filters.size(), 1u);
    EXPECT_EQ(r.request.filters[0].patterns, "*.Mod;*.Xm;*.S3m;*.Mtm;*.Mid");
    EXPECT_EQ(r.request.mode, ui::FileMode::Open);
    headless::QueueCancelFile();
    // A cancelled chooser returns the name passed in unchanged.
    EXPECT_EQ(ChooseMusicFile(0, dir + "old.mod"), dir + "old.mod");
}

TEST_F(MusicTest, TheExternalPlayerGetsThePlayListAsOneArgument) {
    // A player that writes down what it was given and stays up, as a real one would.
    const std::string player = dir + "player";
    // The script writes each argument in brackets, one per line, to "<player>.args" ($0 is the
    // script's path). It then execs sleep so that the process stays up under the same pid.
    WriteText(player, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.args\"\nexec sleep 30\n");
    // Mode 0755 lets the script be executed.
    chmod(player.c_str(), 0755);
    const std::string playlist = dir + "my list; $(touch gotcha).m3u";
    std::snprintf(SaverSettings.PlayerPath, SETTINGS_TEXT, "%s", player.c_str());
    std::snprintf(SaverSettings.PlaylistPath, SETTINGS_TEXT, "%s", playlist.c_str());
    const int pid = StartExternalPlayer();
    ASSERT_GT(pid, 0);
    std::string args;
    // The message loop is pumped for up to 10 s until the args file has content, because the child
    // writes it on its own schedule.
    Pump(10000, [&] {
        std::ifstream in(player + ".args");
        args.assign(std::istreambuf_iterator<char>(in), {});
        return !args.empty();
    });
    // SIGTERM reaches the exec'd sleep directly, and WaitProcess then reaps it for up to 5 s.
    kill(pid, SIGTERM);
    sys::WaitProcess(pid, 5000);
    EXPECT_EQ(args, "[" + playlist + "]\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "gotcha"));
    EXPECT_TRUE(Messages().empty());

    std::snprintf(SaverSettings.PlayerPath, SETTINGS_TEXT, "%s", (dir + "no-player").c_str());
    headless::QueuePress("MESSAGE", ui::IdOk);
    // A player path that does not exist returns 0 and shows the message.
    EXPECT_EQ(StartExternalPlayer(), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Can not start the music player " + dir + "no-player"});
}

// ---- the real library ----------------------------------------------------------------------

TEST_F(MusicTest, TheLibraryReadsTheVoiceCountAndRefusesWhatIsNoModule) {
    WriteXm(dir + "two.xm", 16, 2);
    WriteXm(dir + "six.xm", 16, 6);
    WriteMod(dir + "four.mod", 16);
    WriteText(dir + "text.xm", "Extended Module: but nothing after it");
    WriteText(dir + "empty.mod", "");
    {
        // The cut file keeps at most the first 70 bytes of two.xm. The buffer is resized to the
        // number of bytes actually read.
        std::vector<uint8_t> cut(70);   // the header stops half way
        std::FILE* f = std::fopen((dir + "two.xm").c_str(), "rb");
        ASSERT_TRUE(f);
        cut.resize(std::fread(cut.data(), 1, cut.size(), f));
        std::fclose(f);
        std::FILE* g = std::fopen((dir + "cut.xm").c_str(), "wb");
        std::fwrite(cut.data(), 1, cut.size(), g);
        std::fclose(g);
    }
    void* lib = sys::LoadModule(kBuild + "sound32.dll");
    ASSERT_TRUE(lib) << sys::ModuleError();
    auto load = reinterpret_cast<ALoadModuleFileFn>(sys::ModuleSymbol(lib, "ALoadModuleFile"));
    auto release = reinterpret_cast<AFreeModuleFileFn>(sys::ModuleSymbol(lib, "AFreeModuleFile"));
    struct Case {
        const char* name;
        int result, voices;
    } cases[] = {{"two.xm", 0, 2},
                 {"six.xm", 0, 6},
                 {"four.mod", 0, 4},
                 {"text.xm", SOUND_ERROR_FORMAT, 0},
                 {"cut.xm", SOUND_ERROR_FORMAT, 0},
                 {"empty.mod", SOUND_ERROR_FORMAT, 0},
                 {"missing.xm", SOUND_ERROR_FILE, 0}};
    for (const Case& c : cases) {
        void* module = reinterpret_cast<void*>(1);
        EXPECT_EQ(load((dir + c.name).c_str(), &module, 0), c.result) << c.name;
        if (c.result != 0) {
            EXPECT_EQ(module, nullptr) << c.name;
            // Releases a module a failed load still returned, so a failing case leaves nothing
            // allocated.
            if (module) release(module);
            continue;
        }
        ASSERT_TRUE(module);
        uint16_t voices = 0;
        // memcpy reads the 16-bit count at the library's offset without needing aligned access, in
        // host byte order.
        std::memcpy(&voices, static_cast<uint8_t*>(module) + SOUND_MODULE_VOICES_OFFSET, 2);
        EXPECT_EQ(voices, c.voices) << c.name;
        release(module);
    }
    sys::FreeModule(lib);
}

TEST_F(MusicTest, AModuleThatEndsByItselfIsReleased) {
    LoadSoundLibrary();
    ASSERT_EQ(SoundLibraryLoaded, 1);
    WriteXm(dir + "short.xm", 8);   // a second
    PlayMusic(dir + "short.xm");
    ASSERT_EQ(MusicPlaying, 1);
    const uint32_t timer = MusicTimer;
    // Real timer steps run while pumping for up to 8 s, stopping as soon as the module's end has
    // released the music.
    Pump(8000, [] { return MusicPlaying == 0; });
    EXPECT_EQ(MusicPlaying, 0);
    EXPECT_EQ(CurrentModule, nullptr);
    EXPECT_EQ(MusicTimer, 0u);
    EXPECT_EQ(ui::detail::LiveTimerProc(timer), nullptr);
}

// Real sound: what the disk driver writes while a scene's module plays.
TEST_F(MusicTest, AModuleIsHeardWhilePlayingAndStopsWithStopMusic) {
    LoadSoundLibrary();
    ASSERT_EQ(SoundLibraryLoaded, 1);
    WriteXm(dir + "long.xm", 64, 2, 0);   // 7.7 s, panned hard left
    for (int stereo : {1, 0}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        const std::string out = dir + (stereo ? "stereo.raw" : "mono.raw");
        // The environment is set before PlaySceneMusic opens the device, so each pass writes its
        // own raw file.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        MusicSettings.Stereo = stereo;
        std::snprintf(MusicFileName, sizeof MusicFileName, "%s", (dir + "long.xm").c_str());
        const uint32_t start = sys::Milliseconds();
        PlaySceneMusic();
        ASSERT_EQ(MusicPlaying, 1);
        Pump(2000);
        StopMusic();
        // The played time runs from before PlaySceneMusic to after StopMusic, so it includes the
        // time spent starting and stopping.
        const double played = (sys::Milliseconds() - start) / 1000.0;
        const std::vector<int16_t> s = ReadSamples(out);
        const int channels = stereo ? 2 : 1;
        // One second is 44100 samples per channel. For example, 2 s of stereo is 176400 samples.
        const double seconds = double(s.size()) / channels / 44100;
        // The driver writes in real time: about as much as was played, never much more.
        EXPECT_GT(seconds, played * 0.5);
        EXPECT_LT(seconds, played + 0.2);
        ASSERT_GT(s.size(), 44100u / 2 * channels);
        // Only the middle half of the output is measured, from a quarter of the way in, so the
        // start and the end of the output are left out.
        const size_t from = s.size() / 4, count = s.size() / 2;
        RecordProperty(stereo ? "stereo_seconds" : "mono_seconds", std::to_string(seconds) + " of " + std::to_string(played));
        RecordProperty(stereo ? "stereo_left_right_rms" : "mono_rms",
                       std::to_string(Rms(s, from, count, channels)) + " " + std::to_string(Rms(s, from + 1, count, 2)));
        if (stereo) {
            EXPECT_GT(Rms(s, from, count, 2), 1000);               // left
            EXPECT_LT(Rms(s, from + 1, count, 2), Rms(s, from, count, 2) / 4);   // right, nearly silent
        } else {
            EXPECT_GT(Rms(s, from, count), 1000);
        }
        // The device is closed: nothing more is written.
        const size_t size = s.size();
        sys::SleepMilliseconds(300);
        // After 300 ms the file must not have grown, which shows the device was closed.
        EXPECT_EQ(ReadSamples(out).size(), size);
    }
}

// At the library's level: a stopped module leaves the open device playing silence.
TEST_F(MusicTest, TheLibrarysOutputFallsToSilenceWhenTheModuleStops) {
    WriteXm(dir + "long.xm", 64);
    const std::string out = dir + "stop.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    void* lib = sys::LoadModule(kBuild + "sound32.dll");
    ASSERT_TRUE(lib) << sys::ModuleError();
    auto entry = [&](const char* name) { return sys::ModuleSymbol(lib, name); };
    ASSERT_EQ(reinterpret_cast<AInitializeFn>(entry("AInitialize"))(), 0);
    const AudioRequestRecord request{0xFFFF, 0x0101, 44100};
    // Format 0x0101 asks for stereo, as in StereoAndMonoRequestsAt44100.
    ASSERT_EQ(reinterpret_cast<AOpenAudioFn>(entry("AOpenAudio"))(&request), 0);
    void* module = nullptr;
    ASSERT_EQ(reinterpret_cast<ALoadModuleFileFn>(entry("ALoadModuleFile"))((dir + "long.xm").c_str(), &module, 0), 0);
    // Too few voices for the module's two channels.
    ASSERT_EQ(reinterpret_cast<AOpenVoicesFn>(entry("AOpenVoices"))(1), 0);
    // One voice is too few for the module's two channels: APlayModule refuses, and opening two
    // voices then lets it play.
    EXPECT_EQ(reinterpret_cast<APlayModuleFn>(entry("APlayModule"))(module), SOUND_ERROR_NOT_READY);
    ASSERT_EQ(reinterpret_cast<AOpenVoicesFn>(entry("AOpenVoices"))(2), 0);
    ASSERT_EQ(reinterpret_cast<APlayModuleFn>(entry("APlayModule"))(module), 0);
    sys::SleepMilliseconds(1000);
    // Starts at 1, so a status call that wrote nothing would fail the check that the module is
    // playing.
    int stopped = 1;
    reinterpret_cast<AGetModuleStatusFn>(entry("AGetModuleStatus"))(&stopped);
    EXPECT_EQ(stopped, 0);
    reinterpret_cast<AStopModuleFn>(entry("AStopModule"))();
    // The sample count right after the stop divides the output into a playing part and a stopped
    // part.
    const size_t at_stop = ReadSamples(out).size();
    // The device stays open for 800 ms after the stop, so the status must report the end while
    // silence is still being written.
    sys::SleepMilliseconds(800);
    reinterpret_cast<AGetModuleStatusFn>(entry("AGetModuleStatus"))(&stopped);
    EXPECT_EQ(stopped, 1);
    reinterpret_cast<AFreeModuleFileFn>(entry("AFreeModuleFile"))(module);
    reinterpret_cast<ACloseAudioFn>(entry("ACloseAudio"))();
    sys::FreeModule(lib);

    const std::vector<int16_t> s = ReadSamples(out);
    ASSERT_GT(at_stop, 44100u);
    EXPECT_GT(Rms(s, at_stop / 4, at_stop / 2), 1000);
    RecordProperty("rms_playing_then_stopped",
                   std::to_string(Rms(s, at_stop / 4, at_stop / 2)) + " " + std::to_string(Rms(s, at_stop + 8820, 1u << 30)));
    // What was already handed to the driver when the stop came may still follow it.
    const size_t settle = 2 * 44100 / 10;
    ASSERT_GT(s.size(), at_stop + settle + 44100 / 2);
    EXPECT_EQ(Rms(s, at_stop + settle, s.size() - at_stop - settle), 0);
}

// Real sound for MIDI: FluidSynth's file output, written as the sequence plays.
TEST_F(MusicTest, AMidiFileIsHeardThroughTheSoundFontAndStops) {
    // This test needs a sound font; without one it stops here with the reason.
    ASSERT_FALSE(av::FindSoundFont().empty()) << "timgm6mb-soundfont is not installed";
    const std::string out = dir + "midi.raw";
    av::SetMidiOutput(av::MidiOutput::File, out);
    WriteMidi(dir + "tune.mid", 10);
    const uint32_t start = sys::Milliseconds();
    PlayMusic(dir + "tune.mid");
    ASSERT_EQ(MusicPlaying, 2);
    sys::SleepMilliseconds(1500);
    // The stop goes straight to the sequencer while MusicPlaying stays 2. The file output keeps
    // growing after the stop.
    EXPECT_EQ(av::SendMusicCommand("stop MUSIC"), 0);
    const size_t at_stop = ReadSamples(out).size();
    sys::SleepMilliseconds(1500);
    StopMusic();
    const double played = (sys::Milliseconds() - start) / 1000.0;
    const std::vector<int16_t> s = ReadSamples(out);
    // FluidSynth's file output is two channels at 44100 Hz.
    const double seconds = double(s.size()) / 2 / 44100;
    EXPECT_GT(seconds, played * 0.5);
    EXPECT_LT(seconds, played + 0.5);
    ASSERT_GT(at_stop, 44100u);
    EXPECT_GT(Rms(s, at_stop / 4, at_stop / 2), 300);
    // The note's release fades within a second of the stop.
    const size_t tail = at_stop + 2 * 44100;
    ASSERT_GT(s.size(), tail + 44100 / 4);
    RecordProperty("seconds_rms_playing_rms_stopped", std::to_string(seconds) + " of " + std::to_string(played) + ", " +
                                                          std::to_string(Rms(s, at_stop / 4, at_stop / 2)) + ", " +
                                                          std::to_string(Rms(s, tail, s.size() - tail)));
    // The limit is small but not 0, because the note's release may leave a faint tail.
    EXPECT_LT(Rms(s, tail, s.size() - tail), 10);
}

}  // namespace
