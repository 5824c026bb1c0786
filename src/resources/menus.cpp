// The editor's menu bar "ViewerMenu" and its key table "ViewerAccel".
#include "platform/ui/ui.h"
#include "resources/resources.h"

using ui::AccelDef;
using ui::MenuItemDef;

namespace {

// Sets only text, command and the initial check; every other field keeps its default.
MenuItemDef Item(const char* text, uint32_t command, bool checked = false) {
    MenuItemDef m;
    m.text = text;
    m.command = command;
    m.checked = checked;
    return m;
}

// A default item, with no text, command or children, stands for a separator.
MenuItemDef Separator() { return MenuItemDef{}; }

// A popup has text and children but no command of its own.
MenuItemDef Popup(const char* text, std::vector<MenuItemDef> items) {
    MenuItemDef m;
    m.text = text;
    m.items = std::move(items);
    return m;
}

// Submenus are reached by position (File 0 ... Help 5), so their order is fixed.
std::vector<MenuItemDef> ViewerMenu() {
    // Commands 200-210 in "&Visual" are the ids render_state.cpp checks and unchecks, and Lights
    // On, Phong, Solid, Dithered and Texture Filtering start checked, like the state
    // ApplyRenderState sets up. Some entries share commands: Object and Light Properties both use
    // 40021, Scene Setup and Ambiental both 40019. 800x600 and 16-Bit Color start checked. The
    // text after a tab is the shortcut shown; the key table below does the binding.
    return {
        Popup("&File", {
            Item("New Scene", 40057),
            Item("Load Scene\tF2", 40003),
            Item("Save Scene\tF3", 40004),
            Item("Scene Manager\tF10", 40128),
            Separator(),
            Item("Load Object\tF4", 40045),
            Item("Import 3DS ", 40043),
            Item("Save Selected Object", 40005),
            Item("Save Scene As Single Object", 40023),
            Separator(),
            Item("View list of used files by scene", 40112),
            Separator(),
            Item("E&xit\tAlt+F4", 5),
        }),
        Popup("&Edit", {
            Item("Undo\tAlt+U", 40080),
            Separator(),
            Item("Clone\tCtrl+C", 101),
            Item("&Delete\tShift+Del", 103),
            Item("Object Properties \tShift+W", 40021),
            Item("Generate Mesh Normals", 40124),
            Item("Set Object Quality", 1219),
            Separator(),
            Item("Look At Camera\tShift+L", 40055),
            Item("Set Rotation\tShift+R", 40022),
            Item("Align To Scene\tShift+A", 40111),
            Separator(),
            Item("Find next light \tAlt+L", 40106),
            Item("Find next object \tAlt+O", 40107),
        }),
        Popup("&View", {
            Popup("&Camera", {
                Item("Main Camera\tF9", 40085, true),
                Item("Front\tF5", 40088),
                Item("Top\tF6", 40089),
                Item("Right\tF7", 40090),
                Item("Left\tF8", 40086),
                Separator(),
                // The relative views come from Shift and the keys; from the menu these
                // do what the plain entries do.
                Item("Front Of Selected Object\tShift+F5", 40088),
                Item("Top   -- | | --\tShift+F6", 40089),
                Item("Right -- | | --\tShift+F7", 40090),
                Item("Left   -- | | --\tShift+F8", 40086),
            }),
            // Lighting is toggled by position: it must stay the first entry.
            Popup("&Visual", {
                Item("&Lights On", 200, true),
                Separator(),
                Item("&Flat", 204),
                Item("&Gouraud", 205),
                Item("Ph&ong", 206, true),
                Separator(),
                Item("&Points", 201),
                Item("&Wireframe", 202),
                Item("&Solid", 203, true),
                Separator(),
                Item("&Dithered", 209, true),
                Item("&Texture Filtering", 210, true),
            }),
            Separator(),
            Item("Grid On/Off\t Alt+G", 40074, true),
            Item("Settings\tShift+G", 40075),
            Separator(),
            Item("&Bounding Boxes\tAlt+B", 105),
            Item("Hide Light Boxs\tAlt+C", 40001),
            Separator(),
            Item("Full Screen\tF12", 40069),
            Item("Scene Setup\tShift+S", 40019),
            Item("Fog Interpolation\tAlt+F", 40136),
            Separator(),
            Item("640x480", 40035),
            Item("800x600", 40036, true),
            Item("1024x768", 40037),
            Separator(),
            Item("16-Bit Color", 40065, true),
            Item("24-Bit Color", 40105),
            Item("32-Bit Color", 40064),
        }),
        Popup("&Movie", {
            Item("Add New Key\tQ", 40009),
            Item("Record Animation\tAlt+A", 40042),
            Item("Animate Camera\tAlt+S", 40109, true),
            Item("Copy Current Key To ...\tCtrl+V", 1097),
            Item("Align Object To His Path", 40125),
            Separator(),
            Item("Delete Current Key\tCtrl+Del", 40010),
            Item("Delete All Keys", 40062),
            Item("Delete Selected Object Anim", 40078),
            Item("Delete Camera Animation", 40108),
            Separator(),
            Item("First\tW/Home", 40014),
            Item("Previous\tE/Pg Up", 40012),
            Item("Next\tR/Pg Down", 40011),
            Item("Last\tT/End", 40013),
            Separator(),
            Item("Play Once\tU", 40068),
            Item("Play Looping\t I", 40066),
            Item("Play PingPong\tO", 40067),
            Item("Pause / Continue\tY", 40016),
            Separator(),
            Item("Properties", 40063),
        }),
        Popup("&Lights", {
            Item("Directional", 301),
            Item("&Parallel Point", 302),
            Item("P&oint", 303),
            Item("&Spot", 304),
            Item("Add Shadow Light", 40137),
            Separator(),
            Item("Light Properties \tShift+W", 40021),
            Item("Ambiental \tShift+S", 40019),
        }),
        Popup("&Help", {
            Item("Help", 1099),
            Item("Homepage of Morvalendrix", 40114),
            Item(MAKER_MAIL_ADDRESS, 40126),
            Separator(),
            Item("&About mrvx", 1),
        }),
    };
}

// Every entry of the key table carries this flag; the modifier entries OR their flag onto it.
constexpr uint8_t V = ui::AccelVirtKey;

// Each entry is flags, key and command, with the same command numbers as the menu. Several
// commands have two keys, such as Q and Insert for 40009, F12 and Escape for 40069, and Space and
// Shift+W for 40021.
std::vector<AccelDef> ViewerAccel() {
    // Each modifier is combined with V, so those keys are also read as virtual-key codes.
    const uint8_t shift = V | ui::AccelShift, ctrl = V | ui::AccelControl, alt = V | ui::AccelAlt;
    // F2, F3 and F10 are reached as offsets from KeyF1, which relies on the function-key codes
    // being consecutive.
    return {
        {V, ui::KeyF1, 1099},
        {V, ui::KeyF1 + 1, 40003},    // F2
        {V, ui::KeyF1 + 2, 40004},    // F3
        {V, ui::KeyF1 + 9, 40128},    // F10
        {V, ui::KeyF12, 40069},
        {V, ui::KeyEscape, 40069},
        {ctrl, 'Z', 40080},
        {ctrl, 'C', 101},
        {ctrl, 'V', 1097},
        {ctrl, ui::KeyDelete, 40010},
        {shift, ui::KeyDelete, 103},
        {shift, 'W', 40021},
        {V, ui::KeySpace, 40021},
        {shift, 'L', 40055},
        {shift, 'R', 40022},
        {shift, 'A', 40111},
        {shift, 'G', 40075},
        {shift, 'S', 40019},
        {alt, 'L', 40106},
        {alt, 'O', 40107},
        {alt, 'G', 40074},
        {alt, 'B', 105},
        {alt, 'C', 40001},
        {alt, 'F', 40136},
        {alt, 'A', 40042},
        {alt, 'S', 40109},
        {V, 'Q', 40009},
        {V, ui::KeyInsert, 40009},
        {V, 'T', 40013},
        {V, ui::KeyEnd, 40013},
        {V, 'R', 40011},
        {V, ui::KeyPageDown, 40011},
        {V, 'E', 40012},
        {V, ui::KeyPageUp, 40012},
        {V, 'W', 40014},
        {V, ui::KeyHome, 40014},
        {V, 'U', 40068},
        {V, 'I', 40066},
        {V, 'O', 40067},
        {V, 'Y', 40016},
    };
}

}  // namespace

// Builds both tables afresh and registers them under "ViewerMenu" and "ViewerAccel".
void RegisterMenus() {
    ui::RegisterMenuTemplate("ViewerMenu", ViewerMenu());
    ui::RegisterAccelTemplate("ViewerAccel", ViewerAccel());
}
