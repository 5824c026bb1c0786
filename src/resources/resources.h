// Menus, accelerator tables and dialog templates of the program, as data.
#pragma once

// Hands every template to the ui layer; safe to call more than once.
void RegisterResources();

// Control ids shared by the templates and their dialog procedures.
enum : int {
    IDC_MESSAGE_TEXT = 1080,
};
