// Recording and editing keys through the Movie menu's commands and keys.
#include <functional>
#include "anim_fixture.h"

namespace anim_test {
namespace {

// The command numbers posted below are the Movie menu's; the first test maps each to its menu
// text.
class KeysTest : public AnimTest {};

// Searches depth-first through submenus. The first item carrying the command wins, and nullptr
// means none has it.
const ui::MenuItemDef* FindItem(const std::vector<ui::MenuItemDef>& items, uint32_t command) {
    for (const ui::MenuItemDef& m : items) {
        if (m.command == command) return &m;
        if (const ui::MenuItemDef* inner = FindItem(m.items, command)) return inner;
    }
    return nullptr;
}

// One accelerator entry: the flag bits as the table stores them and the key code.
struct KeyStroke {
    uint8_t flags;
    uint16_t key;
};

// For each Movie command the menu text must match, and the accelerator table must bind exactly the
// listed keys. Every binding found must appear in the row's list, and the count of bindings must
// equal the list's size, so an extra or a missing key fails. Commands with an empty list must have
// no accelerator at all.
TEST_F(KeysTest, EveryMovieCommandHasItsMenuTextAndKeys) {
    // V marks a virtual-key code; C and A add Ctrl and Alt to it.
    constexpr uint8_t V = ui::AccelVirtKey, C = V | ui::AccelControl, A = V | ui::AccelAlt;
    struct Row {
        uint32_t command;
        const char* text;
        std::vector<KeyStroke> keys;
    } rows[] = {
        {40009, "Add New Key\tQ", {{V, 'Q'}, {V, ui::KeyInsert}}},
        {40010, "Delete Current Key\tCtrl+Del", {{C, ui::KeyDelete}}},
        {40062, "Delete All Keys", {}},
        {40078, "Delete Selected Object Anim", {}},
        {40108, "Delete Camera Animation", {}},
        {40042, "Record Animation\tAlt+A", {{A, 'A'}}},
        {40109, "Animate Camera\tAlt+S", {{A, 'S'}}},
        {40125, "Align Object To His Path", {}},
        {1097, "Copy Current Key To ...\tCtrl+V", {{C, 'V'}}},
        {40068, "Play Once\tU", {{V, 'U'}}},
        {40066, "Play Looping\t I", {{V, 'I'}}},
        {40067, "Play PingPong\tO", {{V, 'O'}}},
        {40016, "Pause / Continue\tY", {{V, 'Y'}}},
        {40011, "Next\tR/Pg Down", {{V, 'R'}, {V, ui::KeyPageDown}}},
        {40012, "Previous\tE/Pg Up", {{V, 'E'}, {V, ui::KeyPageUp}}},
        {40014, "First\tW/Home", {{V, 'W'}, {V, ui::KeyHome}}},
        {40013, "Last\tT/End", {{V, 'T'}, {V, ui::KeyEnd}}},
        {40136, "Fog Interpolation\tAlt+F", {{A, 'F'}}},
    };
    // Both the menu and the accelerator table come from the live window and the "ViewerAccel"
    // resource, not from copies.
    const std::vector<ui::MenuItemDef>* menu = ui::MenuItems(ui::GetMenu(window));
    ASSERT_NE(menu, nullptr);
    const std::vector<ui::AccelDef>* accel = ui::AccelEntries(ui::LoadAccelerators("ViewerAccel"));
    ASSERT_NE(accel, nullptr);
    for (const Row& r : rows) {
        const ui::MenuItemDef* item = FindItem(*menu, r.command);
        ASSERT_NE(item, nullptr) << r.command;
        EXPECT_EQ(item->text, r.text);
        size_t bound = 0;
        for (const ui::AccelDef& a : *accel) {
            if (a.command != r.command) continue;
            ++bound;
            bool listed = false;
            for (const KeyStroke& k : r.keys) listed |= k.flags == a.flags && k.key == a.key;
            EXPECT_TRUE(listed) << r.text << " has an extra key " << a.key;
        }
        EXPECT_EQ(bound, r.keys.size()) << r.text;
    }
    // Animate Camera starts checked, as the camera is animated from the start.
    EXPECT_EQ(ui::IsMenuItemChecked(ui::GetMenu(window), 40109), 1);
    EXPECT_EQ(AnimateCamera, 1);
}

// In record mode Q adds key 1 for the selected box and the camera and moves on: CurrentKey 2,
// LastKey 3, both times 2. Each key stores three points: the position, a target 10 units along the
// facing direction, and an up point 10 above. With the box at (3, 4, 5) turned 0.5, the target is
// (3 + 10 sin 0.5, 4, 5 + 10 cos 0.5), about (7.79, 4, 13.78).
TEST_F(KeysTest, AddNewKeyRecordsThreePointsOfTheObjectAndTheCameraThenMovesOn) {
    const int s = LoadBox({3, 4, 5}, 0.5f);
    Select(ObjectFrame[s].get());
    ASSERT_TRUE(Press('A', false, false, true));   // Alt+A: record mode
    ASSERT_EQ(Recording, 1);
    ASSERT_TRUE(Press('Q'));
    EXPECT_EQ(CurrentKey, 2);
    EXPECT_EQ(LastKey, 3);
    EXPECT_EQ(AnimationTime, 2.0f);
    EXPECT_EQ(PausedTime, 2.0f);

    // The first animated object goes to track 1; track numbers start at 1.
    ASSERT_EQ(ObjectTrack[1].Slot, s);
    const ObjectKey& k = ObjectKeys[1][1];
    EXPECT_EQ(k.Set, 1.0f);
    const rm::Vector pos{3, 4, 5}, target{3 + 10 * std::sin(0.5f), 4, 5 + 10 * std::cos(0.5f)}, up{3, 14, 5};
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{k.PosX, k.PosY, k.PosZ}), pos);
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{k.TargetX, k.TargetY, k.TargetZ}), target);
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{k.UpX, k.UpY, k.UpZ}), up);
    // The same points as keys of the three curves, at time 1.
    struct Curve {
        rm::Animation* a;
        rm::Vector want;
    } curves[] = {{ObjectPositionAnimation[1].get(), pos},
                  {ObjectTargetAnimation[1].get(), target},
                  {ObjectUpAnimation[1].get(), up}};
    // Each curve holds its point as the only key, at time 1, the key number. All three report the
    // same options value.
    for (const Curve& c : curves) {
        ASSERT_EQ(c.a->position_keys.size(), 1u);
        EXPECT_EQ(c.a->position_keys[0].time, 1.0f);
        EXPECT_PRED_FORMAT2(NearVec, c.a->position_keys[0].value, c.want);
        EXPECT_EQ(c.a->GetOptions(), 0x39u);
    }
    // The move to key 2 records nothing there, and track 2 stays free.
    EXPECT_EQ(ObjectKeys[1][2].Set, 0.0f);
    EXPECT_EQ(ObjectTrack[2].Slot, -1);

    // The camera stands at (0, 10, -40) looking along +z.
    const CameraKey& c = CameraKeys[1];
    EXPECT_EQ(c.Set, 1.0f);
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{c.PosX, c.PosY, c.PosZ}), (rm::Vector{0, 10, -40}));
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{c.TargetX, c.TargetY, c.TargetZ}), (rm::Vector{0, 10, -30}));
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{c.UpX, c.UpY, c.UpZ}), (rm::Vector{0, 20, -40}));
    ASSERT_EQ(CameraPositionAnimation->position_keys.size(), 1u);
    EXPECT_TRUE(headless::MessageTexts().empty());
}

// With record mode off, Add New Key neither moves on nor records any track, object key or camera
// key.
TEST_F(KeysTest, OutsideRecordModeAddNewKeyDoesNothing) {
    const int s = LoadBox({0, 0, 0});
    Select(ObjectFrame[s].get());
    Post(40009);
    EXPECT_EQ(CurrentKey, 1);
    EXPECT_EQ(LastKey, 1);
    EXPECT_EQ(ObjectTrack[1].Slot, -1);
    EXPECT_EQ(ObjectKeys[1][1].Set, 0.0f);
    EXPECT_EQ(CameraKeys[1].Set, 0.0f);
}

// Add New Key keys the selected object or the camera only when it has moved since its last key,
// but keys a selected light every time. Key 1 takes the box and camera; keys 2 and 3 take the
// light twice, at (4, 4, 4) with its target 10 along +z. Key 4 records nothing for the unmoved
// box, and no camera key follows key 1.
TEST_F(KeysTest, AnUnmovedObjectOrCameraAddsNoKeyButALightAlwaysDoes) {
    const int s = LoadBox({0, 0, 0});
    int light = 0;
    ASSERT_TRUE(CreateLight(LIGHT_POINT, TheRenderContext, {4, 4, 4}, {0, 0, 1}, {0, 1, 0}, LIGHT_SLOT_FREE,
                            0xFFFFFF, &light));
    StartRecording();
    Select(ObjectFrame[s].get());
    Post(40009);                              // key 1: object and camera
    Select(LightFrame[light].get());
    Post(40009);                              // key 2: the light
    Post(40009);                              // key 3: the light again, unmoved
    Select(ObjectFrame[s].get());
    Post(40009);                              // key 4: the object, unmoved
    ASSERT_EQ(CurrentKey, 5);
    ASSERT_EQ(ObjectTrack[1].Slot, s);
    ASSERT_EQ(LightTrack[1].Slot, light);
    EXPECT_EQ(ObjectKeys[1][1].Set, 1.0f);
    EXPECT_EQ(ObjectKeys[1][4].Set, 0.0f);
    EXPECT_EQ(ObjectPositionAnimation[1]->position_keys.size(), 1u);
    EXPECT_EQ(LightKeys[1][2].Set, 1.0f);
    EXPECT_EQ(LightKeys[1][3].Set, 1.0f);
    EXPECT_EQ(LightPositionAnimation[1]->position_keys.size(), 2u);
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{LightKeys[1][3].PosX, LightKeys[1][3].PosY, LightKeys[1][3].PosZ}),
                        (rm::Vector{4, 4, 4}));
    EXPECT_PRED_FORMAT2(NearVec,
                        (rm::Vector{LightKeys[1][3].TargetX, LightKeys[1][3].TargetY, LightKeys[1][3].TargetZ}),
                        (rm::Vector{4, 4, 14}));
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(CameraKeys[k].Set, 0.0f) << k;
    EXPECT_EQ(CameraPositionAnimation->position_keys.size(), 1u);

    // Moved, the object gets its key.
    Place(ObjectFrame[s].get(), {1, 0, 0});
    Post(40009);
    EXPECT_EQ(ObjectKeys[1][5].Set, 1.0f);
}

// Each box is keyed on its own key, so box i lands in track i + 1 at key i + 1. Nineteen are
// accepted; the twentieth raises the message shown and gets no track. Every track from 20 up stays
// free.
TEST_F(KeysTest, NineteenObjectsGetTracksOneToNineteenAndTheTwentiethIsRefused) {
    StartRecording();
    int slots[20];
    for (int i = 0; i < 20; ++i) {
        slots[i] = LoadBox({float(i * 3), 0, 0});
        Select(ObjectFrame[slots[i]].get());
        // Answered in advance so the refused Add New Key can return from its message box.
        if (i == 19) headless::QueuePress("MESSAGE", ui::IdOk);
        Post(40009);
    }
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(ObjectTrack[i + 1].Slot, slots[i]) << i;
        EXPECT_EQ(ObjectKeys[i + 1][i + 1].Set, 1.0f) << i;
    }
    EXPECT_EQ(headless::MessageTexts(),
              std::vector<std::string>{"Maximum 20 Objects may be animated at the same time!!\r\n"});
    for (int t = 20; t < TRACK_ROWS; ++t) EXPECT_EQ(ObjectTrack[t].Slot, -1) << t;

    // The refused object stays as it was placed while the others play.
    Post(40068);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[slots[19]].get()), (rm::Vector{57, 0, 0}));
    EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[slots[19]].get()), (rm::Vector{0, 0, 1}));
}

// The same limit for lights: nineteen take tracks 1..19, and the twentieth is refused with its own
// message.
TEST_F(KeysTest, TheTwentiethAnimatedLightIsRefused) {
    StartRecording();
    int lights[20];
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(CreateLight(LIGHT_POINT, TheRenderContext, {float(i), 0, 0}, {0, 0, 1}, {0, 1, 0},
                                LIGHT_SLOT_FREE, 0xFFFFFF, &lights[i]));
        Select(LightFrame[lights[i]].get());
        if (i == 19) headless::QueuePress("MESSAGE", ui::IdOk);
        Post(40009);
    }
    for (int i = 0; i < 19; ++i) EXPECT_EQ(LightTrack[i + 1].Slot, lights[i]) << i;
    EXPECT_EQ(LightTrack[20].Slot, -1);
    EXPECT_EQ(headless::MessageTexts(),
              std::vector<std::string>{"Maximum 20 Light Objects may be animated at the same time!!\r\n"});
}

// Keys 1..6 recorded with the object one step further right each time.
class KeyListTest : public KeysTest {
protected:
    // Slot of the box keyed at x = 2, 4, ..., 12 on keys 1..6.
    int s = 0;
    void SetUp() override {
        KeysTest::SetUp();
        s = LoadBox({0, 0, 0});
        Select(ObjectFrame[s].get());
        StartRecording();
        for (int k = 1; k <= 6; ++k) {
            Place(ObjectFrame[s].get(), {float(2 * k), 0, 0});
            Post(40009);
        }
        // Six adds leave CurrentKey one past the last recorded key and LastKey one beyond that.
        ASSERT_EQ(CurrentKey, 7);
        ASSERT_EQ(LastKey, 8);
    }
    // Curve key times in stored order; they equal the key numbers.
    std::vector<float> KeyTimes(rm::Animation* a) {
        std::vector<float> times;
        for (const rm::PositionKey& k : a->position_keys) times.push_back(k.time);
        return times;
    }
};

// From key 7, Page Up twice reaches key 5. Ctrl+Del clears only key 5 of the table, leaving keys 4
// and 6 byte for byte the same, and removes time 5 from all three curves. It then steps back to
// key 4, showing the box at 2 * 4 = 8, while LastKey stays 8.
TEST_F(KeyListTest, DeleteCurrentKeyAtFiveKeepsFourAndSixAndShowsKeyFour) {
    // Two steps back with Previous (Page Up), each glided to its key.
    ASSERT_TRUE(Press(ui::KeyPageUp));
    // Previous glides, so playback must stop before the next press counts from the new key.
    FramesUntilStopped();
    ASSERT_TRUE(Press(ui::KeyPageUp));
    FramesUntilStopped();
    ASSERT_EQ(CurrentKey, 5);
    // Copies taken before the delete, for a byte comparison afterwards.
    const ObjectKey four = ObjectKeys[1][4], six = ObjectKeys[1][6];

    ASSERT_TRUE(Press(ui::KeyDelete, false, true));   // Ctrl+Del
    EXPECT_EQ(ObjectKeys[1][5].Set, 0.0f);
    EXPECT_EQ(std::memcmp(&ObjectKeys[1][4], &four, sizeof four), 0);
    EXPECT_EQ(std::memcmp(&ObjectKeys[1][6], &six, sizeof six), 0);
    const std::vector<float> left{1, 2, 3, 4, 6};
    EXPECT_EQ(KeyTimes(ObjectPositionAnimation[1].get()), left);
    EXPECT_EQ(KeyTimes(ObjectTargetAnimation[1].get()), left);
    EXPECT_EQ(KeyTimes(ObjectUpAnimation[1].get()), left);
    EXPECT_EQ(CurrentKey, 4);
    EXPECT_EQ(AnimationTime, 4.0f);
    EXPECT_EQ(PausedTime, 4.0f);
    EXPECT_EQ(LastKey, 8);
    // The scene is shown at key 4.
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), (rm::Vector{8, 0, 0}));
}

// Key 7 is LastKey - 1 and holds nothing. Deleting it shortens the scene from LastKey 8 to 7 and
// steps back to key 6, whose recorded key stays.
TEST_F(KeyListTest, DeletingTheKeyBeforeLastKeyShortensTheScene) {
    Post(40010);   // at key 7, which holds nothing
    EXPECT_EQ(LastKey, 7);
    EXPECT_EQ(CurrentKey, 6);
    EXPECT_EQ(ObjectKeys[1][6].Set, 1.0f);
}

// At key 1 Delete Current Key only beeps at 100 Hz. While playing it shows the message and beeps
// at 1000 Hz, and all six keys stay.
TEST_F(KeyListTest, DeleteCurrentKeyRefusesAtKeyOneAndWhilePlaying) {
    ASSERT_TRUE(Press(ui::KeyHome));   // First
    ASSERT_EQ(CurrentKey, 1);
    Post(40010);
    EXPECT_EQ(Beeps(100), 1u);
    EXPECT_EQ(ObjectKeys[1][1].Set, 1.0f);

    headless::ClearRecords();
    Post(40066);   // looping
    Frame();
    // Whatever key playback reached after one frame is the one that must survive.
    const int key = CurrentKey;
    headless::QueuePress("MESSAGE", ui::IdOk);
    Post(40010);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Can`t do this while playing animation !!!\r\n"});
    EXPECT_EQ(Beeps(1000), 1u);
    EXPECT_EQ(ObjectKeys[1][key].Set, 1.0f);
    EXPECT_EQ(ObjectPositionAnimation[1]->position_keys.size(), 6u);
}

// Delete All Keys clears the object and camera tables on every key, frees track 1 and empties the
// curves. It returns to key 1 with LastKey 1 and time 1.
TEST_F(KeyListTest, DeleteAllKeysClearsEveryKeyAndTrack) {
    Post(40062);
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(ObjectKeys[1][k].Set, 0.0f) << k;
        EXPECT_EQ(CameraKeys[k].Set, 0.0f) << k;
    }
    EXPECT_EQ(ObjectTrack[1].Slot, -1);
    EXPECT_TRUE(ObjectPositionAnimation[1]->position_keys.empty());
    EXPECT_TRUE(CameraPositionAnimation->position_keys.empty());
    EXPECT_EQ(CurrentKey, 1);
    EXPECT_EQ(LastKey, 1);
    EXPECT_EQ(AnimationTime, 1.0f);
}

// During looping playback, Delete All Keys beeps and keeps the track and its six curve keys.
TEST_F(KeyListTest, DeleteAllKeysWhilePlayingOnlyBeeps) {
    Post(40066);
    Frame();
    Post(40062);
    EXPECT_EQ(Beeps(100), 1u);
    EXPECT_EQ(ObjectTrack[1].Slot, s);
    EXPECT_EQ(ObjectPositionAnimation[1]->position_keys.size(), 6u);
}

// With LastKey still 1, the camera key, the object key and the track all survive Delete All Keys,
// but every curve loses its keys. The curve keeps its options value.
TEST_F(KeysTest, DeleteAllKeysWithLastKeyOneKeepsTheTablesButDropsTheCurves) {
    const int s = LoadBox({1, 2, 3});
    Post(40018);   // a camera key at key 1, outside record mode
    // What the end of a drag in record mode does: a key at key 1 without moving on.
    AddKeyForFrame(ObjectFrame[s].get());
    ASSERT_EQ(LastKey, 1);
    ASSERT_EQ(CameraKeys[1].Set, 1.0f);
    ASSERT_EQ(ObjectKeys[1][1].Set, 1.0f);
    ASSERT_EQ(ObjectPositionAnimation[1]->position_keys.size(), 1u);
    ASSERT_EQ(CameraPositionAnimation->position_keys.size(), 1u);
    Post(40062);
    EXPECT_EQ(CameraKeys[1].Set, 1.0f);
    EXPECT_EQ(ObjectKeys[1][1].Set, 1.0f);
    EXPECT_EQ(ObjectTrack[1].Slot, s);
    EXPECT_TRUE(ObjectPositionAnimation[1]->position_keys.empty());
    EXPECT_TRUE(CameraPositionAnimation->position_keys.empty());
    EXPECT_EQ(ObjectPositionAnimation[1]->GetOptions(), 0x39u);
}

// Three keys: box a at key 1, box b at key 2, the spot light at key 3. Deleting b's animation
// frees track 2 with its key and curve and leaves track 1. The same command on the selected light
// frees light track 1. Neither shows a message.
TEST_F(KeysTest, DeleteSelectedObjectAnimFreesOnlyItsTrack) {
    const int a = LoadBox({0, 0, 0}), b = LoadBox({5, 0, 0});
    int light = 0;
    ASSERT_TRUE(CreateLight(LIGHT_SPOT, TheRenderContext, {0, 5, 0}, {0, 0, 1}, {0, 1, 0}, LIGHT_SLOT_FREE, 0xFFFFFF,
                            &light));
    StartRecording();
    for (rm::Frame* f : {ObjectFrame[a].get(), ObjectFrame[b].get(), LightFrame[light].get()}) {
        Select(f);
        Post(40009);
    }
    ASSERT_EQ(ObjectTrack[2].Slot, b);
    Select(ObjectFrame[b].get());
    Post(40078);
    EXPECT_EQ(ObjectTrack[2].Slot, -1);
    EXPECT_EQ(ObjectKeys[2][2].Set, 0.0f);
    EXPECT_TRUE(ObjectPositionAnimation[2]->position_keys.empty());
    EXPECT_EQ(ObjectTrack[1].Slot, a);
    EXPECT_EQ(ObjectKeys[1][1].Set, 1.0f);

    Select(LightFrame[light].get());
    Post(40078);
    EXPECT_EQ(LightTrack[1].Slot, -1);
    EXPECT_EQ(LightKeys[1][3].Set, 0.0f);
    EXPECT_TRUE(LightPositionAnimation[1]->position_keys.empty());
    EXPECT_TRUE(headless::MessageTexts().empty());
}

// While playing, the command shows the playing message, beeps at 1000 Hz and deletes nothing.
// Paused with nothing selected, it shows "Object not selected!" with another 1000 Hz beep. Each
// 1000 Hz beep lasts 1000 ms and any other beep 100 ms.
TEST_F(KeysTest, DeleteSelectedObjectAnimWarnsWithoutSelectionAndWhilePlaying) {
    const int a = LoadBox({0, 0, 0});
    StartRecording();
    Select(ObjectFrame[a].get());
    Place(ObjectFrame[a].get(), {0, 0, 0});
    Post(40009);
    Place(ObjectFrame[a].get(), {0, 3, 0});
    Post(40009);
    Post(40066);
    Frame();
    headless::QueuePress("MESSAGE", ui::IdOk);
    Post(40078);
    EXPECT_EQ(ObjectTrack[1].Slot, a);   // playing: warned, nothing deleted
    Post(40016);                          // pause
    ClearSelection();
    headless::QueuePress("MESSAGE", ui::IdOk);
    Post(40078);
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{"Can`t do this while playing animation !!!\r\n",
                                                                  "Object not selected!\r\n"}));
    EXPECT_EQ(Beeps(1000), 2u);
    for (const auto& b : headless::Beeps()) EXPECT_EQ(b.duration_ms, b.frequency == 1000 ? 1000u : 100u);
    EXPECT_EQ(ObjectTrack[1].Slot, a);
}

// Three camera keys are recorded at x 1..3. In record mode, Delete Camera Animation clears them
// and records the present camera, (7, 8, -30), as key 1, the only curve key at time 1, leaving
// CurrentKey at 4. With record mode off, the command clears the camera entirely.
TEST_F(KeysTest, DeleteCameraAnimationKeepsOnlyThePresentCameraAsKeyOneInRecordMode) {
    StartRecording();
    for (int k = 1; k <= 3; ++k) {
        Camera()->SetPosition(scene, float(k), 10, -40);
        Post(40009);
    }
    ASSERT_EQ(CameraPositionAnimation->position_keys.size(), 3u);
    Camera()->SetPosition(scene, 7, 8, -30);
    Post(40108);
    EXPECT_EQ(CurrentKey, 4);
    EXPECT_EQ(CameraKeys[1].Set, 1.0f);
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{CameraKeys[1].PosX, CameraKeys[1].PosY, CameraKeys[1].PosZ}),
                        (rm::Vector{7, 8, -30}));
    EXPECT_EQ(CameraKeys[2].Set, 0.0f);
    EXPECT_EQ(CameraKeys[3].Set, 0.0f);
    ASSERT_EQ(CameraPositionAnimation->position_keys.size(), 1u);
    EXPECT_EQ(CameraPositionAnimation->position_keys[0].time, 1.0f);

    Post(40042);   // record mode off: nothing is recorded in its place
    Post(40108);
    EXPECT_EQ(CameraKeys[1].Set, 0.0f);
    EXPECT_TRUE(CameraPositionAnimation->position_keys.empty());
}

// Record Animation and Animate Camera flip with each command, and Animate Camera's check mark
// follows its value. Align Object To His Path flips the selected object's PositionOnly, checked
// while it is 0. With nothing selected, the command leaves the value alone.
TEST_F(KeysTest, SwitchesAndTheirCheckMarks) {
    const ui::Menu menu = ui::GetMenu(window);
    Post(40042);
    EXPECT_EQ(Recording, 1);
    Post(40042);
    EXPECT_EQ(Recording, 0);

    // Animate Camera starts at 1, so this first press turns it off.
    ASSERT_TRUE(Press('S', false, false, true));   // Alt+S
    EXPECT_EQ(AnimateCamera, 0);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40109), 0);
    Post(40109);
    EXPECT_EQ(AnimateCamera, 1);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40109), 1);

    const int s = LoadBox({0, 0, 0});
    Select(ObjectFrame[s].get());
    Post(40125);   // no longer aligned to its path: the item is cleared
    EXPECT_EQ(ObjectParams[s].PositionOnly, 1.0f);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40125), 0);
    Post(40125);
    EXPECT_EQ(ObjectParams[s].PositionOnly, 0.0f);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40125), 1);
    ClearSelection();
    Post(40125);
    EXPECT_EQ(ObjectParams[s].PositionOnly, 0.0f);
}

// Keys 1 and 2 with the object at A and B; then back at key 1.
class CopyKeyTest : public KeysTest {
protected:
    // Slot of the box keyed at (-4, 0, 0) on key 1 and at (4, 2, 0), turned 1, on key 2.
    int s = 0;
    void SetUp() override {
        KeysTest::SetUp();
        s = LoadBox({-4, 0, 0});
        Select(ObjectFrame[s].get());
        StartRecording();
        Post(40009);
        Place(ObjectFrame[s].get(), {4, 2, 0}, 1.0f);
        Post(40009);
        // Record mode is off, so the copies below run outside it.
        Post(40042);   // record mode off again
        Post(40014);   // First
        ASSERT_EQ(CurrentKey, 1);
        ASSERT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), (rm::Vector{-4, 0, 0}));
        // Drops the setup's records, so each test sees only its own messages, dialogs and beeps.
        headless::ClearRecords();
    }
};

// The dialog's number n names key n + 1. Typed -1 and 100 are each refused with the range message,
// and the dialog stays open for the next queued entry, so one COPYTOKEY dialog serves all three
// tries. The accepted 4 copies key 1 to key 5. That adds a third curve key and raises LastKey to
// 5, without moving CurrentKey or changing either switch.
TEST_F(CopyKeyTest, OutOfRangeKeysAreRefusedWithTheDialogStillOpen) {
    for (const char* typed : {"-1", "100"}) {
        headless::QueueSetText("COPYTOKEY", IDC_COPY_KEY_TO, typed);
        headless::QueuePress("COPYTOKEY", ui::IdOk);
        // Each refusal raises its own message box, which needs its own answer.
        headless::QueuePress("MESSAGE", ui::IdOk);
    }
    headless::QueueSetText("COPYTOKEY", IDC_COPY_KEY_TO, "4");
    headless::QueuePress("COPYTOKEY", ui::IdOk);
    ASSERT_TRUE(Press('V', false, true));   // Ctrl+V
    EXPECT_EQ(headless::PendingActions(), 0u);
    const std::string range = "Destination key must be in range from 0 to 100 !\r\n";
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{range, range}));
    size_t copy_dialogs = 0;
    for (const auto& d : headless::Dialogs()) {
        copy_dialogs += d.name == "COPYTOKEY";
        EXPECT_FALSE(d.unanswered) << d.name;
    }
    EXPECT_EQ(copy_dialogs, 1u);

    // Typed 4 is key 5: the object's key 1 is copied there.
    const ObjectKey &one = ObjectKeys[1][1], &five = ObjectKeys[1][5];
    EXPECT_EQ(five.Set, 1.0f);
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{five.PosX, five.PosY, five.PosZ}), (rm::Vector{one.PosX, one.PosY, one.PosZ}));
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{five.TargetX, five.TargetY, five.TargetZ}),
                        (rm::Vector{one.TargetX, one.TargetY, one.TargetZ}));
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{five.UpX, five.UpY, five.UpZ}), (rm::Vector{one.UpX, one.UpY, one.UpZ}));
    EXPECT_EQ(ObjectPositionAnimation[1]->position_keys.size(), 3u);
    EXPECT_EQ(LastKey, 5);
    EXPECT_EQ(CurrentKey, 1);
    EXPECT_EQ(Recording, 0);
    EXPECT_EQ(AnimateCamera, 1);
}

// During playback, Copy Current Key beeps at 100 Hz and opens no dialog.
TEST_F(CopyKeyTest, WhilePlayingCopyOnlyBeeps) {
    Post(40066);
    Frame();
    Post(1097);
    EXPECT_EQ(Beeps(100), 1u);
    EXPECT_TRUE(headless::Dialogs().empty());
}

// Typed 99 names key 100 and is taken without a message; LastKey becomes 100.
TEST_F(CopyKeyTest, TheLastKeyOfTheKeyBarIsAccepted) {
    headless::QueueSetText("COPYTOKEY", IDC_COPY_KEY_TO, "99");
    headless::QueuePress("COPYTOKEY", ui::IdOk);
    Post(1097);
    EXPECT_TRUE(headless::MessageTexts().empty());
    EXPECT_EQ(ObjectKeys[1][100].Set, 1.0f);
    EXPECT_EQ(LastKey, 100);
}

// Typed 1 copies key 1 onto key 2. Each curve still has two keys, and the second, at time 2, now
// holds key 1's values: position (-4, 0, 0) and the target 10 ahead along +z, (-4, 0, 10).
TEST_F(CopyKeyTest, CopyingOntoARecordedKeyReplacesIt) {
    headless::QueueSetText("COPYTOKEY", IDC_COPY_KEY_TO, "1");
    headless::QueuePress("COPYTOKEY", ui::IdOk);
    Post(1097);
    const ObjectKey& two = ObjectKeys[1][2];
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{two.PosX, two.PosY, two.PosZ}), (rm::Vector{-4, 0, 0}));
    // Still one key per time on every curve, the one at key 2 now holding key 1's place.
    for (rm::Animation* a : {ObjectPositionAnimation[1].get(), ObjectTargetAnimation[1].get(), ObjectUpAnimation[1].get()}) {
        ASSERT_EQ(a->position_keys.size(), 2u);
        EXPECT_EQ(a->position_keys[1].time, 2.0f);
    }
    EXPECT_PRED_FORMAT2(NearVec, ObjectPositionAnimation[1]->position_keys[1].value, (rm::Vector{-4, 0, 0}));
    EXPECT_PRED_FORMAT2(NearVec, ObjectTargetAnimation[1]->position_keys[1].value, (rm::Vector{-4, 0, 10}));
}

// Adding keys until CurrentKey is MAX_KEYS - 1 brings LastKey to MAX_KEYS. One more add records
// the moved box at that key but shows the limit message and does not move on. Delete All Keys then
// clears that key too and resets LastKey to 1.
TEST_F(KeysTest, AddNewKeyStopsAtTheLastKeyTheTablesHold) {
    const int s = LoadBox({0, 0, 0});
    Select(ObjectFrame[s].get());
    StartRecording();
    while (CurrentKey < MAX_KEYS - 1) Post(40009);
    EXPECT_EQ(LastKey, MAX_KEYS);
    Place(ObjectFrame[s].get(), {0, 1, 0});
    headless::QueuePress("MESSAGE", ui::IdOk);
    Post(40009);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Maximum number of keys is 1000 !1\r\n"});
    EXPECT_EQ(CurrentKey, MAX_KEYS - 1);
    EXPECT_EQ(ObjectKeys[1][MAX_KEYS - 1].Set, 1.0f);   // recorded, but no key after it
    Post(40062);
    EXPECT_EQ(ObjectKeys[1][MAX_KEYS - 1].Set, 0.0f);
    EXPECT_EQ(LastKey, 1);
}

// With nothing recorded, Copy Current Key beeps at 100 Hz and opens no dialog.
TEST_F(KeysTest, CopyKeyWithoutKeysOnlyBeeps) {
    Post(1097);
    EXPECT_EQ(Beeps(100), 1u);
    EXPECT_TRUE(headless::Dialogs().empty());
}

// Each round keys A explicitly, then Add New Key keys the selected B and moves on. That gives
// tracks 1 and 2 keys at y 0 and y 6. Shift+Del removes B: the old frame leaves the scene and a
// new frame under the scene takes the slot. The file name and the undo entry naming the slot are
// cleared, and track 2 is freed with its keys and curve. A still plays from y 0 up to 6.
TEST_F(KeysTest, RemovingTheObjectInTrackTwoKeepsTrackOneMoving) {
    const int a = LoadBox({-5, 0, 0}), b = LoadBox({5, 0, 0});
    StartRecording();
    for (float y : {0.0f, 6.0f}) {
        Place(ObjectFrame[a].get(), {-5, y, 0});
        Place(ObjectFrame[b].get(), {5, y, 0});
        // What the end of a drag of A does in record mode; Add New Key then keys B and moves on.
        AddKeyForFrame(ObjectFrame[a].get());
        Select(ObjectFrame[b].get());
        Post(40009);
    }
    ASSERT_EQ(ObjectTrack[1].Slot, a);
    ASSERT_EQ(ObjectTrack[2].Slot, b);
    // An undo step of the object that goes does nothing afterwards.
    UndoRing[3] = UndoEntry{2, {5, 0, 0}, {}, float(b)};
    // Held so the removed frame can still be checked after the slot gets a new one.
    rm::Ref<rm::Frame> old = ObjectFrame[b];

    ASSERT_TRUE(Press(ui::KeyDelete, true));   // Shift+Del
    EXPECT_EQ(old->GetParent(), nullptr);
    EXPECT_NE(ObjectFrame[b].get(), old.get());
    EXPECT_EQ(ObjectFrame[b]->GetParent(), scene);
    EXPECT_EQ(ObjectFileName[b][0], 0);
    EXPECT_EQ(UndoRing[3].Kind, 0.0f);
    EXPECT_EQ(UndoRing[3].Slot, 0.0f);
    EXPECT_EQ(ObjectTrack[2].Slot, -1);
    EXPECT_EQ(ObjectTrack[1].Slot, a);
    // Freed with its keys: nothing of the old path waits for the next object.
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(ObjectKeys[2][k].Set, 0.0f) << k;
    EXPECT_TRUE(ObjectPositionAnimation[2]->position_keys.empty());

    Post(40068);
    float lowest = 10, highest = -10;
    while (Playing) {
        Frame();
        const float y = Pos(ObjectFrame[a].get()).y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    // A came near its key-1 height during playback and ended at key 2's.
    EXPECT_LT(lowest, 0.5f);
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[a].get()), (rm::Vector{-5, 6, 0}));

    // A new object takes the freed slot and, on its first key, the freed track.
    const int c = LoadBox({0, -3, 0});
    // The new box reuses the removed slot. Back at key 1, its first Add New Key takes the freed
    // track 2 and records only key 1.
    ASSERT_EQ(c, b);
    Post(40014);
    Select(ObjectFrame[c].get());
    Post(40009);
    EXPECT_EQ(ObjectTrack[2].Slot, c);
    EXPECT_EQ(ObjectKeys[2][1].Set, 1.0f);
    EXPECT_EQ(ObjectKeys[2][2].Set, 0.0f);
}

// Command 103 removes the selected object and resets its slot's parameters: sphere wrap, texture
// origin 0, unit tiles, transparent colour -1, alpha from the texture, no texture motion. A box
// loaded into that slot keeps these values. After ResetScene the same slot loads with a flat wrap
// and origin 0.5.
TEST_F(KeysTest, AnXObjectLoadedIntoARemovedSlotStartsWithASphereWrap) {
    const int s = LoadBox({0, 0, 0});
    ObjectParams[s].MoveTexture = 1;
    Select(ObjectFrame[s].get());
    Post(103);
    const ObjectParamsRecord& p = ObjectParams[s];
    EXPECT_EQ(p.WrapMethod, WRAP_SPHERE);
    EXPECT_EQ(p.TextureOriginU, 0.0f);
    EXPECT_EQ(p.TextureOriginV, 0.0f);
    EXPECT_EQ(p.WrapDirY, 1.0f);
    EXPECT_EQ(p.WrapDirZ, 0.0f);
    EXPECT_EQ(p.WrapUpZ, -1.0f);
    EXPECT_EQ(p.TileU, 1.0f);
    EXPECT_EQ(p.TileV, 1.0f);
    EXPECT_EQ(p.TransparentColor, -1.0f);
    EXPECT_EQ(p.AlphaSource, ALPHA_FROM_TEXTURE);
    EXPECT_EQ(p.MoveTexture, 0.0f);
    ASSERT_EQ(LoadBox({0, 0, 0}), s);
    EXPECT_EQ(ObjectParams[s].WrapMethod, WRAP_SPHERE);
    EXPECT_EQ(ObjectParams[s].TextureOriginU, 0.0f);
    ResetScene();
    ASSERT_EQ(LoadBox({0, 0, 0}), s);
    EXPECT_EQ(ObjectParams[s].WrapMethod, WRAP_FLAT);
    EXPECT_EQ(ObjectParams[s].TextureOriginU, 0.5f);
    EXPECT_EQ(ObjectParams[s].TextureOriginV, 0.5f);
}

// Removing the selected spot light with the same command clears its label and frame and detaches
// the old frame. It frees light track 1 with its key and curve, and clears the undo entry that
// refers to the light.
TEST_F(KeysTest, RemovingALightFreesItsSlotAndTrack) {
    int light = 0;
    ASSERT_TRUE(CreateLight(LIGHT_SPOT, TheRenderContext, {0, 5, 0}, {0, 0, 1}, {0, 1, 0}, LIGHT_SLOT_FREE, 0xFFFFFF,
                            &light));
    StartRecording();
    Select(LightFrame[light].get());
    Post(40009);
    ASSERT_EQ(LightTrack[1].Slot, light);
    UndoRing[5] = UndoEntry{2, {0, 5, 0}, {}, float(light + 100)};
    rm::Ref<rm::Frame> old = LightFrame[light];
    Post(103);
    EXPECT_EQ(LightLabel[light][0], 0);
    EXPECT_FALSE(LightFrame[light]);
    EXPECT_EQ(old->GetParent(), nullptr);
    EXPECT_EQ(LightTrack[1].Slot, -1);
    EXPECT_EQ(LightKeys[1][1].Set, 0.0f);
    EXPECT_TRUE(LightPositionAnimation[1]->position_keys.empty());
    EXPECT_EQ(UndoRing[5].Kind, 0.0f);
}

// With nothing selected, the remove command shows "Object not selected!". During playback it shows
// the playing message and the slot stays in use.
TEST_F(KeysTest, DeleteWarnsWithoutSelectionAndWhilePlaying) {
    const int s = LoadBox({0, 0, 0});
    headless::QueuePress("MESSAGE", ui::IdOk);
    Post(103);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Object not selected!\r\n"});
    Select(ObjectFrame[s].get());
    StartRecording();
    Post(40009);
    Place(ObjectFrame[s].get(), {0, 2, 0});
    Post(40009);
    Post(40066);
    Frame();
    headless::ClearRecords();
    headless::QueuePress("MESSAGE", ui::IdOk);
    Post(103);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Can`t do this while playing animation !!!\r\n"});
    EXPECT_TRUE(ObjectSlotInUse(s));
}

// Registers a small bar holding the Play button and the two check boxes, then sets KeyBarWindow to
// it. Record Animation and Animate Camera must set the boxes. Play Once, Pause / Continue and the
// end of playback must switch the button between "Stop" and "Play".
TEST_F(KeysTest, TheKeyBarShowsTheSwitchesAndThePlayState) {
    // A bar with the three controls these commands update.
    ui::RegisterDialogTemplate(ui::DialogDef{"TESTKEYBAR", "", 0, 0, 200, 30,
                                             {{ui::ControlKind::PushButton, 40016, "Play", 0, 0, 40, 14, 0},
                                              {ui::ControlKind::AutoCheckBox, 1156, "Rec Anim", 50, 0, 50, 10, 0},
                                              {ui::ControlKind::AutoCheckBox, 1157, "Camera Anim", 100, 0, 60, 10, 0}},
                                             true});
    // The procedure handles nothing, so the controls change only through the posted commands.
    KeyBarWindow = ui::CreateDialog("TESTKEYBAR", window, [](ui::Window, uint32_t, uintptr_t, intptr_t) -> intptr_t {
        return 0;
    });
    ASSERT_NE(KeyBarWindow, 0u);
    Post(40042);
    EXPECT_TRUE(ui::IsDlgButtonChecked(KeyBarWindow, 1156));
    Post(40109);
    EXPECT_FALSE(ui::IsDlgButtonChecked(KeyBarWindow, 1157));
    Post(40109);
    EXPECT_TRUE(ui::IsDlgButtonChecked(KeyBarWindow, 1157));
    const int s = LoadBox({0, 0, 0});
    Select(ObjectFrame[s].get());
    Post(40009);
    Place(ObjectFrame[s].get(), {0, 3, 0});
    Post(40009);
    Post(40068);
    EXPECT_EQ(ui::GetDlgItemText(KeyBarWindow, 40016), "Stop");
    Post(40016);
    EXPECT_EQ(ui::GetDlgItemText(KeyBarWindow, 40016), "Play");
    Post(40016);
    EXPECT_EQ(ui::GetDlgItemText(KeyBarWindow, 40016), "Stop");
    FramesUntilStopped();
    EXPECT_EQ(ui::GetDlgItemText(KeyBarWindow, 40016), "Play");
    ui::DestroyWindow(KeyBarWindow);
    // Zeroed so no later command writes to the destroyed bar.
    KeyBarWindow = 0;
}

// With PackageMode set, every listed command leaves the keys, both switches, playback, the track,
// the curves and the object's slot as they were. None of them opens a dialog or beeps.
TEST_F(KeysTest, NoKeyOrPlaybackCommandActsInAPackage) {
    const int s = LoadBox({0, 0, 0});
    Select(ObjectFrame[s].get());
    StartRecording();
    Post(40009);
    Place(ObjectFrame[s].get(), {0, 2, 0});
    Post(40009);
    const int key = CurrentKey, last = LastKey;
    headless::ClearRecords();
    PackageMode = 1;
    // Animate Camera and Align Object To His Path stay available in a package.
    for (uint32_t command : {40009u, 40010u, 40062u, 40078u, 40108u, 40042u, 1097u, 40018u, 40068u,
                             40066u, 40067u, 40016u, 40011u, 40012u, 40014u, 40013u, 40136u, 103u}) {
        Post(command);
        EXPECT_EQ(CurrentKey, key) << command;
        EXPECT_EQ(LastKey, last) << command;
        EXPECT_EQ(Recording, 1) << command;
        EXPECT_EQ(AnimateCamera, 1) << command;
        EXPECT_EQ(Playing, 0) << command;
        EXPECT_EQ(ObjectParams[s].PositionOnly, 0.0f) << command;
    }
    EXPECT_EQ(ObjectTrack[1].Slot, s);
    EXPECT_EQ(ObjectPositionAnimation[1]->position_keys.size(), 2u);
    EXPECT_TRUE(ObjectSlotInUse(s));
    EXPECT_TRUE(headless::Dialogs().empty());
    EXPECT_TRUE(headless::Beeps().empty());
    // Restored so the normal mode holds again after this test.
    PackageMode = 0;
}

}  // namespace
}  // namespace anim_test
