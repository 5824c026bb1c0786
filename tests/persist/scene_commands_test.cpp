// The File menu's scene commands as a user meets them: the choosers, the save question,
// and what each answer leaves behind.
#include "persist_fixture.h"

namespace persist_test {
namespace {

const std::string kSaveQuestion = "Scene was changed. Do you want to save changes ?\r\n";

class SceneCommandsTest : public EditorSceneTest {
protected:
    // A changed scene: one object, placed from the menu's code path.
    void ChangedScene() {
        PlaceObject(1, Cube("box.x"), {0, 0, 10});
        SceneModified = 1;
    }
};

TEST_F(SceneCommandsTest, NewSceneAsksBeforeItEmptiesAChangedScene) {
    struct Case {
        const char* name;
        bool modified;
        int answer;           // to the question; 0: not asked
        bool cancel_save;     // the save chooser is cancelled
        bool kept;            // the scene is still there afterwards
        bool saved;
    } cases[] = {
        {"unchanged: emptied at once", false, 0, false, false, false},
        {"answer No: emptied unsaved", true, ui::IdCancel, false, false, false},
        {"Yes, chooser cancelled: kept", true, ui::IdOk, true, true, false},
        {"Yes and a name: saved, emptied", true, ui::IdOk, false, false, true},
    };
    for (const Case& c : cases) {
        ChangedScene();
        SceneModified = c.modified ? 1 : 0;
        std::filesystem::remove(dir + "saved.SCN");
        headless::ClearRecords();
        if (c.answer) headless::QueuePress("MESSAGE2", c.answer);
        if (c.answer == ui::IdOk) {
            if (c.cancel_save) headless::QueueCancelFile();
            else headless::QueueFile(dir + "saved.SCN");
        }
        Post(40057);
        EXPECT_EQ(headless::MessageTexts(), c.answer ? std::vector<std::string>{kSaveQuestion} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(ObjectSlotInUse(1), c.kept) << c.name;
        EXPECT_EQ(SceneModified, c.kept ? 1 : 0) << c.name;
        EXPECT_EQ(std::filesystem::exists(dir + "saved.SCN"), c.saved) << c.name;
        if (c.saved) {
            EXPECT_EQ(LastFileChooser().request.title, "Save Scene file") << c.name;
        }
    }
    // What was saved before the reset is the scene that was there.
    auto image = Image(dir + "saved.SCN");
    EXPECT_EQ(std::string(image->ObjectFileName[1]), dir + "box.x");
}

TEST_F(SceneCommandsTest, SaveThenLoadFromTheMenu) {
    ChangedScene();
    headless::QueueFile(dir + "mine.SCN");
    Post(40004);
    const headless::FileChooserRecord save = LastFileChooser();
    EXPECT_EQ(save.request.title, "Save Scene file");
    EXPECT_EQ(save.request.mode, ui::FileMode::Save);
    ASSERT_EQ(save.request.filters.size(), 1u);
    EXPECT_EQ(save.request.filters[0].description, "Scene Files (*.SCN)");
    EXPECT_EQ(save.request.filters[0].patterns, "*.SCN");
    EXPECT_EQ(SceneModified, 0);
    ASSERT_TRUE(std::filesystem::exists(dir + "mine.SCN"));

    Post(40057);   // unchanged since the save: no question
    EXPECT_FALSE(ObjectSlotInUse(1));
    headless::QueueFile(dir + "mine.SCN");
    Post(40003);
    const headless::FileChooserRecord load = LastFileChooser();
    EXPECT_EQ(load.request.title, "Load Scene file");
    EXPECT_EQ(load.request.mode, ui::FileMode::Open);
    EXPECT_EQ(load.request.filters[0].patterns, "*.SCN");
    EXPECT_TRUE(ObjectSlotInUse(1));
    EXPECT_EQ(SceneFilePath, dir + "mine.SCN");
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(SceneCommandsTest, LoadAsksFirstAndACancelKeepsTheScene) {
    PlaceObject(1, Cube("other.x"), {0, 0, 10});
    SaveScene(Context(), dir + "other.scn");
    ChangedScene();
    // Yes, then the save is cancelled: nothing is loaded, nothing lost.
    headless::QueuePress("MESSAGE2", ui::IdOk);
    headless::QueueCancelFile();
    Post(40003);
    EXPECT_EQ(std::string(ObjectFileName[1]), dir + "box.x");
    EXPECT_EQ(SceneModified, 1);
    // No, then the load chooser is cancelled: still nothing changes.
    headless::QueuePress("MESSAGE2", ui::IdCancel);
    headless::QueueCancelFile();
    Post(40003);
    EXPECT_EQ(std::string(ObjectFileName[1]), dir + "box.x");
    // No, and a file: the other scene replaces this one.
    headless::QueuePress("MESSAGE2", ui::IdCancel);
    headless::QueueFile(dir + "other.scn");
    Post(40003);
    EXPECT_EQ(std::string(ObjectFileName[1]), dir + "other.x");
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{kSaveQuestion, kSaveQuestion, kSaveQuestion}));
}

TEST_F(SceneCommandsTest, F2AndF3ReachTheCommandsAndAPackageIgnoresThem) {
    ui::Accel keys = ui::LoadAccelerators("ViewerAccel");
    const struct { int key; const char* title; } cases[] = {{ui::KeyF1 + 1, "Load Scene file"}, {ui::KeyF1 + 2, "Save Scene file"}};
    for (const auto& c : cases) {
        headless::ClearRecords();
        headless::QueueCancelFile();
        ui::Message m{window, ui::MsgKeyDown, uintptr_t(c.key), 1, 0};
        EXPECT_TRUE(ui::TranslateAccelerator(window, keys, m));
        Drain();
        EXPECT_EQ(LastFileChooser().request.title, c.title);
    }
    ChangedScene();
    PackageMode = 1;
    headless::ClearRecords();
    for (uint32_t command : {40057u, 40003u, 40004u}) Post(command);
    PackageMode = 0;
    EXPECT_TRUE(headless::Dialogs().empty());
    EXPECT_TRUE(headless::FileChoosers().empty());
    EXPECT_TRUE(ObjectSlotInUse(1));
}

TEST_F(SceneCommandsTest, EachSaveChooserPutsOnTheExtensionOfWhatItSaves) {
    ChangedScene();
    PickedFrame = ObjectFrame[1];
    const struct { uint32_t command; const char* ext; } cases[] = {{40004, "SCN"}, {40005, "x"}, {40023, "x"}};
    for (const auto& c : cases) {
        headless::ClearRecords();
        headless::QueueCancelFile();
        Post(c.command);
        const ui::FileRequest request = LastFileChooser().request;
        EXPECT_EQ(request.default_ext, c.ext) << c.command;
        // What the chooser does with a bare typed name.
        ui::FileChoice choice = ui::DecideFileChoice(request, dir, "named");
        EXPECT_EQ(choice.path, dir + "named." + c.ext) << c.command;
    }
}

}  // namespace
}  // namespace persist_test
