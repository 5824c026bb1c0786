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
    // "SCMNG" and the buttons standing in for its menu "PROJ"
    IDC_SCMNG_LIST = 1153,
    IDC_SCMNG_PATH = 1097,
    IDC_SCMNG_ADD = 1009,
    IDC_SCMNG_DELETE = 1010,
    IDC_SCMNG_UP = 1259,
    IDC_SCMNG_DOWN = 1260,
    IDC_SCMNG_LOAD_SCENE = 1261,
    IDC_SCMNG_RUN = 1262,
    IDC_SCMNG_FROM_SELECTED = 1265,
    IDC_SCMNG_MAKE = 40110,
    IDC_SCMNG_FIRST = 1264,
    IDC_SCMNG_LOOP = 1266,
    IDC_SCMNG_PINGPONG = 1263,
    IDC_SCMNG_FADE_LAST = 1269,
    IDC_SCMNG_FADE_FIRST = 1268,
    IDC_PROJ_NEW = 40129,
    IDC_PROJ_SAVE = 40130,
    IDC_PROJ_LOAD = 40133,
    // "FILELIST"
    IDC_FILES_OBJECTS = 1153,
    IDC_FILES_TEXTURES = 1154,
    IDC_FILES_OBJECT_TEXTURES = 1155,
    IDC_FILES_TARGET = 1097,
    IDC_FILES_COPY = 1191,
    IDC_FILES_SIZE = 1207,
    IDC_FILES_TITLE = 1208,
    IDC_FILES_PROGRESS = 1209,
    // "CONVERT"
    IDC_CONVERT_INPUT = 1057,
    IDC_CONVERT_BROWSE = 1058,
    IDC_CONVERT_OUTPUT = 1059,
    IDC_CONVERT_LOAD = 1119,
    IDC_CONVERT_STATUS = 1124,
    // "MAKEIT"
    IDC_MAKE_OUTPUT = 1097,
    IDC_MAKE_BROWSE_OUTPUT = 1008,
    IDC_MAKE_INFO = 1098,
    IDC_MAKE_BROWSE_INFO = 1009,
    IDC_MAKE_TITLE = 1140,
    // "SSETUP"
    IDC_SETUP_640 = 40035,
    IDC_SETUP_800 = 40036,
    IDC_SETUP_1024 = 40037,
    IDC_SETUP_16BIT = 40113,
    IDC_SETUP_24BIT = 40116,
    IDC_SETUP_32BIT = 40112,
    IDC_SETUP_SOUND = 40114,
    IDC_SETUP_FPS = 40115,
    IDC_SETUP_USE_PLAYER = 1242,
    IDC_SETUP_PLAYER = 1238,
    IDC_SETUP_BROWSE_PLAYER = 1237,
    IDC_SETUP_MUSIC = 1236,
    IDC_SETUP_BROWSE_MUSIC = 1239,
    IDC_SETUP_ABOUT_AUTHOR = 1224,
    IDC_SETUP_WEB = 1223,
    IDC_SETUP_USE_PASSWORD = 1198,
    IDC_SETUP_DRIVERS = 1245,
    // "ENTERPASS"
    IDC_PASSWORD_TEXT = 1097,
};
