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
struct ScreenPoint {
    int x = 0, y = 0;
};
extern ScreenPoint DragCentre;      // client point of the screen's centre
extern ScreenPoint ClickPoint;      // client point where the drag began
float SafeRatio(float a, float b);
void EndDrag();
void DragTimerTick(uint32_t timer_id, uint32_t time_ms);
void CameraTick(rm::Frame* camera, void* arg, float delta);
void CompassTick(rm::Frame* compass, void* arg, float delta);
// The mouse messages of the main window (wparam: button bits, lparam: client point).
void LeftButtonDown(ui::Window window, uintptr_t wparam, intptr_t lparam);
void RightButtonDown(ui::Window window, uintptr_t wparam, intptr_t lparam);
void MouseMove(ui::Window window, uintptr_t wparam, intptr_t lparam);
void LeftButtonUp(ui::Window window, uintptr_t wparam, intptr_t lparam);
void RightButtonUp(ui::Window window, uintptr_t wparam, intptr_t lparam);
// Keys that steer drags and fly the camera: 1-6, Ctrl, Shift, arrows, numeric pad;
// 1 when the key is one of them.
int ManipulationKeyDown(int key);
int ManipulationKeyUp(int key);
// Status text of what is selected, on the key bar.
void ShowSelectionStatus();

// Views: 1 main camera, 5 front, 6 top, 7 right, 8 left, 9-12 relative to the focus.
extern int CurrentView;
void ResetViewOrientations();
void InitCameraViews();
void CameraMoved();
void SwitchView(int view, struct RenderContext* context);
void CheckViewMenu(uint32_t command);
// Menu commands of the views, Look At Camera and Align To Scene; 1 when handled.
int ViewCommand(ui::Window window, uint32_t command);
// F5-F9; 1 when handled.
int ViewKeyDown(int key);
// Move callback of an object that keeps facing the camera; its argument is the slot.
void FaceCameraStep(rm::Frame* frame, void* slot, float delta);

// The main window's procedure: every menu item, key and mouse action arrives here.
intptr_t MainWindowProc(ui::Window window, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// 1 when the command does nothing in a package.
int IgnoredInPackage(uint32_t command);
// Beeps and says why a command cannot run: kind 1 nothing selected, 2 a scene is playing.
void EditorWarning(int kind);
// The check mark of Look At Camera, then that of Align Object To His Path.
void CheckLookAtMenu(int on);
// Align Object To His Path is checked when the focus object keeps its own turn on its path.
void CheckAlignMenu();
// The commands the window carries out itself: Exit, About, Full Screen, display modes,
// render quality, scene setup, help; 1 when handled.
int WindowCommand(ui::Window window, uint32_t command);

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
// Makes the pair the pick; with ShowBoxes the visual's mesh gets the white outline.
void SelectVisual(rm::Object* visual, rm::Frame* frame);
void Deselect();
// Bounding Boxes: the outline of the present pick appears or goes at once.
void SetShowBoxes(int flag);
int ToggleBoxes();
// The outline of a box in its frame's own coordinates: twelve edges and the forward
// arrow (+z from the origin to one unit past the box, tipped by a cone), all white.
rm::Ref<rm::MeshBuilder> MakeSelectionBox(const rm::Box& box);
// An eight-sided prism around a-b; a cone with its base at a and its tip at b.
void AddRod(rm::MeshBuilder* mb, float radius, rm::Vector a, rm::Vector b);
void AddCone(rm::MeshBuilder* mb, float radius, rm::Vector a, rm::Vector b);
// Alt+O and Alt+L: select the next object or light in slot order and fly to it.
void FindNextObject();
void FindNextLight();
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
// 1 left pressed, 3 left drag's undo step taken, 2 right pressed, 4 right drag's undo
// step taken, 5 left released, 6 right released.
inline float& DragState = PendingUndo.Kind;
// Stores PendingUndo as the newest step, of kind 1 (orientation) or 2 (position) of frame.
void PushUndoStep(int kind, rm::Frame* frame);
void UndoStep();
// Undo, Find next and Bounding Boxes; 1 when handled.
int SelectionCommand(ui::Window window, uint32_t command);
// Empties every entry, its frame and the pending step; head and tail keep their values.
void ClearUndoRing();

// Tool bars.
extern int TransformBarShown;
extern char KeyBarStatus[128];   // status text under the key bar's buttons
extern float LastShownPosition[3];   // what the transform bar's Move To boxes last showed
intptr_t KeyBarProc(ui::Window bar, uint32_t kind, uintptr_t wparam, intptr_t lparam);
intptr_t TransformBarProc(ui::Window bar, uint32_t kind, uintptr_t wparam, intptr_t lparam);
void SetKeyBarStatus(const char* text);
// Shows or closes the transform bar (command 40060); 1 when handled.
int ToolBarCommand(ui::Window window, uint32_t command);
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
