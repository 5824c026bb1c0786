// Editor state shared with the rest of the program: mouse drags, selection, views,
// tool bars.
#pragma once
#include <cstdint>
#include "platform/rm/rm.h"
#include "platform/ui/ui.h"

// Mouse drags and camera handling.
enum MouseModeKind { MouseModeNormal, MouseModeCamera, MouseModeOrbit };
extern MouseModeKind MouseMode;
extern uint32_t DragTimer;          // the 10 ms drag timer, 0 when none runs
extern ui::Cursor SavedCursor;      // taken away at the start of a drag
extern int LeftDragActive;
extern int RightDragActive;
extern int ShiftLatch;              // Shift went down; cleared once it is no longer held
extern int SpinActive;
extern int FlyToActive;
extern float MotionScale;
extern rm::Ref<rm::Frame> DraggedFrame;
extern rm::Ref<rm::Frame> PivotFrame;     // carries the camera
extern rm::Ref<rm::Frame> CompassFrame;   // rides behind the camera
float SafeRatio(float a, float b);
void EndDrag();
void CameraTick(rm::Frame* camera, void* arg, float delta);
void CompassTick(rm::Frame* compass, void* arg, float delta);

// Views: 1 main camera, 5 front, 6 top, 7 right, 8 left, 9-12 relative to the focus.
extern int CurrentView;
void ResetViewOrientations();
void InitCameraViews();
void CameraMoved();
// Move callback of an object that faces the camera; its argument is the slot.
void FaceCameraStep(rm::Frame* frame, void* slot, float delta);

// The main window's procedure: every menu item, key and mouse action arrives here.
intptr_t MainWindowProc(ui::Window window, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// For a menu command whose work is not built yet: says so (not in a package) and gives 1;
// 0 for any other command.
int CommandNotAvailable(uint32_t command);
// Beeps and says why a command cannot run: kind 1 nothing selected, 2 a scene is playing.
void EditorWarning(int kind);

// Selection: the frame under the last click, the one being worked on, and their box.
extern rm::Ref<rm::Frame> PickedFrame;
extern rm::Ref<rm::Object> PickedVisual;
extern rm::Light* PickedLight;          // first light of the picked frame; not held
extern rm::Ref<rm::Frame> SelectedFrame;
extern rm::Ref<rm::Object> SelectedVisual;
extern int SelectionHeld;
extern rm::Ref<rm::Frame> FocusFrame;
extern rm::MeshBuilder* FocusVisual;
extern int ShowBoxes;
// Picks at a viewport point and selects what was hit; clears the pick when nothing was.
void PickAt(rm::Viewport* viewport, int x, int y);
void SelectVisual(rm::Object* visual, rm::Frame* frame);
void Deselect();
// At the start of every window message: the working selection follows the pick.
void RefreshSelection();
void ClearSelection();
void ReleaseSelectionBox();
// Takes the picked frame out of its parent.
void RemovePickedFrame();
// The frame's first visual, or null.
rm::Object* FirstVisual(rm::Frame* frame);

// Undo ring: 21 steps of orientation or position, each with the frame it restores.
#pragma pack(push, 1)
struct UndoEntry {
    float Kind;                  // 0 nothing, 1 orientation, 2 position
    float Vec1[3];
    float Vec2[3];
    float Slot;                  // object slot, or light slot + 100
};
#pragma pack(pop)
static_assert(sizeof(UndoEntry) == 32);
constexpr int UNDO_ENTRIES = 21;
extern UndoEntry UndoRing[UNDO_ENTRIES];
extern rm::Ref<rm::Frame> UndoFrames[UNDO_ENTRIES];
extern int UndoHead, UndoTail;
extern UndoEntry PendingUndo;   // its Kind field is the drag state of the running drag
// Empties every entry, its frame and the pending step; head and tail keep their values.
void ClearUndoRing();

// Tool bars.
extern int TransformBarShown;
void UpdateKeyBar(int key);
// The key bar's "Rec Anim" and "Camera Anim" boxes follow the two switches.
void UpdateKeyBarChecks();
// The key bar's play button reads "Stop" while playing.
void UpdatePlayButton(int playing);
void TransformBarTick(uint32_t timer_id, uint32_t time_ms);

// The object commands of the menu, keys and key bar (Load Object, Clone, the saves, normals,
// quality, rotation, properties) and the F4 key; 1 when handled.
int ObjectCommand(ui::Window window, uint32_t command);
int ObjectKeyDown(ui::Window window, int key);

// The "Lights" menu, light properties, shadow lights, light markers and the grid
// commands; 1 when handled.
int LightCommand(ui::Window window, uint32_t command);
// The key, playback and fog commands of the Movie and View menus; 1 when handled.
int AnimationCommand(ui::Window window, uint32_t command);
// New Scene, Load Scene and Save Scene; 1 when handled.
int SceneCommand(ui::Window window, uint32_t command);
