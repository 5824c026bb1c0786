// Projects: the file of 5,212 bytes, the scene manager's list editing and the sequence.
#include "saver_fixture.h"
#include "anim/anim.h"

class ProjectTest : public SaverTest {
protected:
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        for (const auto& e : SceneList) out.push_back(e);
        out.resize(4);
        return out;
    }
};

TEST_F(ProjectTest, SavedProjectIsExactly5212BytesAndLoadsBackWithTheHiddenFadeBoxes) {
    SetScenes({"/s/one.scn", "/s/two.scn"});
    EndChoice = 2;
    FadeLast = 1;   // the hidden boxes are shown from the stored values and stored back
    const std::string path = (root / "work" / "show.MVPRJ").string();
    headless::QueuePress("SCMNG", IDC_PROJ_SAVE);
    headless::QueueFile(path);
    headless::QueuePress("SCMNG", IDC_PROJ_NEW);
    headless::QueuePress("SCMNG", ui::IdOk);
    ui::DialogBox("SCMNG", 0, SceneManagerProc);
    ASSERT_EQ(fs::file_size(path), 5212u);
    const std::string bytes = Read(path);
    EXPECT_EQ(bytes.substr(0, 11), std::string("/s/one.scn\0", 11));
    EXPECT_EQ(bytes.substr(260, 10), "/s/two.scn");
    EXPECT_EQ(bytes.substr(5200, 12), std::string("\2\0\0\0\1\0\0\0\0\0\0\0", 12));
    // New emptied the list; OK stored the states the dialog still showed.
    EXPECT_EQ(SceneList[0][0], 0);
    EXPECT_EQ(EndChoice, 2);
    EXPECT_EQ(FadeLast, 1);

    EndChoice = 0;
    FadeLast = 0;
    headless::QueuePress("SCMNG", IDC_PROJ_LOAD);
    headless::QueueFile(path);
    headless::QueuePress("SCMNG", ui::IdCancel);
    ui::DialogBox("SCMNG", 0, SceneManagerProc);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"/s/one.scn", "/s/two.scn", "", ""}));
    EXPECT_EQ(EndChoice, 2);
    EXPECT_EQ(FadeLast, 1);
    EXPECT_EQ(FadeFirst, 0);

    // Reopened, the dialog shows the list and the loaded end choice.
    headless::QueuePress("SCMNG", ui::IdCancel);
    ui::DialogBox("SCMNG", 0, SceneManagerProc);
    EXPECT_TRUE(LastDialog().checks[IDC_SCMNG_PINGPONG]);
    EXPECT_FALSE(LastDialog().checks[IDC_SCMNG_FIRST]);
    EXPECT_TRUE(LastDialog().checks[IDC_SCMNG_FADE_LAST]);
}

TEST_F(ProjectTest, ShortOrMissingProjectFiles) {
    SetScenes({"/keep.scn"});
    EXPECT_FALSE(ReadProjectFile((root / "none.MVPRJ").string()));
    EXPECT_FALSE(ReadProjectFile(Write(root / "short.MVPRJ", "abc")));
    EXPECT_STREQ(SceneList[0], "/keep.scn");
    // The list without its integers: they read as 0. An unterminated entry is cut.
    std::string list(5200, 'x');
    EndChoice = 2;
    ASSERT_TRUE(ReadProjectFile(Write(root / "list.MVPRJ", list)));
    EXPECT_EQ(EndChoice, 0);
    EXPECT_EQ(std::strlen(SceneList[0]), 259u);
}

TEST_F(ProjectTest, AddDeleteUpAndDownEditTheListAsTheButtonsSay) {
    for (const char* name : {"a.scn", "b.scn", "c.scn"}) {
        headless::QueuePress("SCMNG", IDC_SCMNG_ADD);
        headless::QueueFile((root / "work" / name).string());
    }
    // Down on the last used entry does nothing; Up moves it before the one above.
    headless::QueueChooseRow("SCMNG", IDC_SCMNG_LIST, 2);
    headless::QueuePress("SCMNG", IDC_SCMNG_DOWN);
    headless::QueuePress("SCMNG", ui::IdOk);
    Write(root / "work" / "a.scn", "");
    Write(root / "work" / "b.scn", "");
    Write(root / "work" / "c.scn", "");
    ui::DialogBox("SCMNG", 0, SceneManagerProc);
    const std::string w = (root / "work").string() + "/";
    EXPECT_EQ(Entries(), (std::vector<std::string>{w + "a.scn", w + "b.scn", w + "c.scn", ""}));

    EXPECT_EQ(MoveSceneEntryUp(2), 1);
    EXPECT_EQ(Entries(), (std::vector<std::string>{w + "a.scn", w + "c.scn", w + "b.scn", ""}));
    EXPECT_EQ(MoveSceneEntryUp(0), 0);
    EXPECT_EQ(MoveSceneEntryDown(2), 2);

    // Deleting the first of three moves the others up and empties the third.
    headless::QueueChooseRow("SCMNG", IDC_SCMNG_LIST, 0);
    headless::QueuePress("SCMNG", IDC_SCMNG_DELETE);
    headless::QueuePress("SCMNG", ui::IdOk);
    ui::DialogBox("SCMNG", 0, SceneManagerProc);
    EXPECT_EQ(Entries(), (std::vector<std::string>{w + "c.scn", w + "b.scn", "", ""}));

    // A full list takes no more.
    for (int i = 0; i < SCENE_LIST_ENTRIES; ++i) AddSceneEntry("x.scn");
    EXPECT_EQ(UsedSceneEntries(), SCENE_LIST_ENTRIES);
    EXPECT_EQ(AddSceneEntry("y.scn"), -1);
}

TEST_F(ProjectTest, OneSceneWithEndChoiceFirstReplaysIt) {
    const std::string one = SaveSceneWith(root / "work" / "one.scn", {});
    SetScenes({one});
    EndChoice = 0;
    SequencePosition = -1;
    PlayNextScene();
    EXPECT_EQ(SceneFilePath, one);
    // The last scene plays once; at its end playback asks for the next, which is the first.
    EXPECT_EQ(PlaybackMode, 0);
    EXPECT_EQ(SequencePosition, 0);
    SceneFilePath.clear();
    PlayNextScene();
    EXPECT_EQ(SceneFilePath, one);
    EXPECT_EQ(SequencePosition, 0);
}

TEST_F(ProjectTest, ThreeScenesWithEndChoiceLoopPlayTwoOnceAndLoopTheThird) {
    std::vector<std::string> scenes;
    for (const char* name : {"s1.scn", "s2.scn", "s3.scn"}) scenes.push_back(SaveSceneWith(root / "work" / name, {}));
    SetScenes(scenes);
    EndChoice = 1;
    std::vector<std::string> loaded;
    SequencePosition = -1;
    for (int step = 0; step < 3; ++step) {
        PlayNextScene();
        loaded.push_back(SceneFilePath);
        if (step < 2) {
            EXPECT_EQ(PlaybackMode, 0) << step;
            EXPECT_EQ(Playing, 1) << step;
            EXPECT_EQ(SequencePosition, step + 1);
        }
    }
    EXPECT_EQ(loaded, scenes);
    EXPECT_EQ(PlaybackMode, 1);
    EXPECT_EQ(SequencePosition, -1);   // playback hands over no more: the third loops
}

TEST_F(ProjectTest, EmptyListEndsTheSequenceInsteadOfRestartingItForEver) {
    EndChoice = 0;
    SequencePosition = -1;
    PlayNextScene();
    EXPECT_EQ(SequencePosition, -1);
    // A missing file in the middle is skipped; the scene shown keeps playing.
    SetScenes({SaveSceneWith(root / "work" / "a.scn", {}), (root / "gone.scn").string(),
               SaveSceneWith(root / "work" / "c.scn", {})});
    SequencePosition = 1;
    SceneFilePath = "shown";
    PlayNextScene();
    EXPECT_EQ(SceneFilePath, "shown");
    EXPECT_EQ(SequencePosition, 2);
}
