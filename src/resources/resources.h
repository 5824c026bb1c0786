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
};
