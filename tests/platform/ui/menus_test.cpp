// Menus by command and accelerator tables.
#include <utility>
#include <vector>

#include "ui_fixture.h"

using namespace ui;

namespace {

// With empty text and command 0, this makes the separator used in the template.
MenuItemDef Item(const char* text, uint32_t command, bool checked = false) {
    MenuItemDef d;
    d.text = text;
    d.command = command;
    d.checked = checked;
    return d;
}

// A popup carries no command, so its command stays 0.
MenuItemDef Popup(const char* text, std::vector<MenuItemDef> items) {
    MenuItemDef d;
    d.text = text;
    d.items = std::move(items);
    return d;
}

class Menus : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Command 200 appears twice, unchecked under File and checked under View, and 300 sits
        // inside a popup within a popup, so the lookup's order and depth can both be tested.
        RegisterMenuTemplate("TestMenu", {
            Popup("&File", {Item("&Open", 100), Item("", 0), Item("&Grid", 200)}),
            Popup("&View", {Popup("&More", {Item("&Deep", 300)}), Item("Grid &again", 200, true)}),
        });
    }
};

TEST_F(Menus, ChecksFindTheFirstItemWithTheCommandAtAnyDepth) {
    Menu m = LoadMenu("TestMenu");
    ASSERT_NE(m, 0u);
    EXPECT_EQ(IsMenuItemChecked(m, 200), 0);   // the first Grid, not the checked second
    // CheckMenuItem returns the state before the change: 0 the first time and 1 when the item is
    // checked again.
    EXPECT_EQ(CheckMenuItem(m, 200, true), 0);
    EXPECT_EQ(CheckMenuItem(m, 200, true), 1);
    // bar refers to the loaded menu's own items, so the reads further down show what the later
    // calls changed.
    const auto& bar = *MenuItems(m);
    EXPECT_TRUE(bar[0].items[2].checked);
    EXPECT_TRUE(bar[1].items[1].checked);   // untouched
    // Unchecking returns 1, the previous state, and acts only on the first match, so the second
    // Grid stays checked.
    EXPECT_EQ(CheckMenuItem(m, 200, false), 1);
    EXPECT_TRUE(bar[1].items[1].checked);

    EXPECT_EQ(CheckMenuItem(m, 300, true), 0);   // inside a nested popup
    EXPECT_EQ(IsMenuItemChecked(m, 300), 1);

    for (uint32_t missing : {999u, 0u}) {   // 0 is what popups and separators carry
        EXPECT_EQ(CheckMenuItem(m, missing, true), -1) << missing;
        EXPECT_EQ(IsMenuItemChecked(m, missing), -1) << missing;
        EXPECT_EQ(EnableMenuItem(m, missing, false), -1) << missing;
    }
    // A handle that LoadMenu never gave out is reported as -1, like a missing command.
    EXPECT_EQ(CheckMenuItem(m + 100, 100, true), -1);   // no such menu
}

TEST_F(Menus, EnableReportsThePreviousStateAndLoadGivesAFreshCopy) {
    Menu m = LoadMenu("TestMenu");
    // EnableMenuItem returns the previous enabled state, and items start enabled, so the first
    // disable returns 1.
    EXPECT_EQ(EnableMenuItem(m, 100, false), 1);
    EXPECT_EQ(EnableMenuItem(m, 100, true), 0);
    EXPECT_EQ(EnableMenuItem(m, 100, false), 1);
    EXPECT_TRUE((*MenuItems(m))[0].items[0].grayed);
    CheckMenuItem(m, 300, true);

    // Each load builds a new menu from the template, so changes to m do not appear in fresh.
    Menu fresh = LoadMenu("TestMenu");
    EXPECT_NE(fresh, m);
    EXPECT_FALSE((*MenuItems(fresh))[0].items[0].grayed);
    EXPECT_EQ(IsMenuItemChecked(fresh, 300), 0);
    EXPECT_EQ(LoadMenu("NoSuchMenu"), 0u);

    // A class with no procedure is enough for a window that only holds a menu.
    RegisterWindowClass("Plain", nullptr);
    Window w = CreateWindow("Plain", "", {});
    SetMenu(w, m);
    EXPECT_EQ(GetMenu(w), m);
}

// Collects the wparam of each command message that CommandProc receives.
std::vector<uintptr_t> g_commands;
intptr_t CommandProc(Window, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == MsgCommand) g_commands.push_back(wparam);
    return 0;
}

TEST_F(Menus, AcceleratorsNeedTheExactModifiers) {
    // Each entry holds flags, a key and a command, and the entry with flags 0 matches a typed '+'
    // character, not a key press.
    RegisterAccelTemplate("TestAccel", {
        {AccelVirtKey | AccelControl, 'S', 10},
        {AccelVirtKey | AccelControl | AccelShift, 'S', 11},
        {AccelVirtKey, KeyF1, 12},
        {0, '+', 13},   // a character, not a key
    });
    Accel table = LoadAccelerators("TestAccel");
    ASSERT_NE(table, 0u);
    EXPECT_EQ(LoadAccelerators("Nothing"), 0u);
    RegisterWindowClass("Cmd", CommandProc);
    Window target = CreateWindow("Cmd", "", {});

    struct Case {
        std::vector<int> held;
        uint32_t kind;
        uintptr_t key;
        int command;   // -1: not translated
    };
    // The held modifiers must match exactly: Ctrl+Alt+S does not fire Ctrl+S, Shift+F1 does not
    // fire F1, key-up is never translated, and a typed 'S' does not match a virtual-key entry.
    const Case cases[] = {
        {{KeyControl}, MsgKeyDown, 'S', 10},
        {{KeyControl, KeyShift}, MsgKeyDown, 'S', 11},
        {{}, MsgKeyDown, 'S', -1},
        {{KeyControl, KeyAlt}, MsgKeyDown, 'S', -1},
        {{KeyControl}, MsgKeyUp, 'S', -1},
        {{}, MsgKeyDown, KeyF1, 12},
        {{KeyShift}, MsgKeyDown, KeyF1, -1},
        {{}, MsgChar, '+', 13},
        {{}, MsgKeyDown, '+', -1},
        {{}, MsgChar, 'S', -1},
    };
    for (const Case& c : cases) {
        // Key state carries over from one case to the next, so all three modifiers are released
        // before the case's own are pressed.
        for (int k : {KeyShift, KeyControl, KeyAlt}) SetKeyState(k, false);
        for (int k : c.held) SetKeyState(k, true);
        g_commands.clear();
        Message m{target, c.kind, c.key, 0, 0};
        bool translated = TranslateAccelerator(target, table, m);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " key " << c.key);
        EXPECT_EQ(translated, c.command >= 0);
        if (c.command >= 0) {
            // The command is sent once, with the command in the packed wparam and 1 as its second
            // half.
            EXPECT_EQ(g_commands, std::vector<uintptr_t>{MakeWParam(uint32_t(c.command), 1)});
        } else {
            EXPECT_TRUE(g_commands.empty());
        }
    }
}

}  // namespace
