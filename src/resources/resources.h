// Menus, accelerator tables and dialog templates of the program, as data.
#pragma once

// Hands every template to the ui layer; safe to call more than once.
void RegisterResources();
// "ViewerMenu" and "ViewerAccel" (called by RegisterResources).
void RegisterMenus();

// The maker's address: the text of command 40126 and its mail link.
constexpr const char* MAKER_MAIL_ADDRESS = "morvalendrix@example.org";

// Control ids shared by the templates and their dialog procedures.
enum : int {
    IDC_MESSAGE_TEXT = 1080,
    IDC_ABOUT_WEB = 1184,
    IDC_ABOUT_VERSION = 1186,
    IDC_ABOUT_RELEASED = 1187,
    IDC_ABOUT_PICTURE = 169,
    IDC_ABOUT_LOGO = 170,
    IDC_COPY_KEY_TO = 1097,        // "COPYTOKEY": the destination key, typed 0-based
    // "FOG"
    IDC_FOG_LIST = 1247,
    IDC_FOG_ADD = 40009,
    IDC_FOG_DELETE = 1250,
    IDC_FOG_KEY = 1257,
    IDC_FOG_BEGIN = 1003,
    IDC_FOG_END = 1004,
    IDC_FOG_HAS_COLOR = 1283,
    IDC_FOG_CHOOSE_COLOR = 1282,
    IDC_FOG_SWATCH = 1010,
    IDC_FOG_ANIMATE = 1281,
    IDC_FOG_OPEN = 1284,
    IDC_FOG_CLOSED = 1285,
};
