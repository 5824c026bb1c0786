/* The interface between the program and its texture plug-ins (".plg") and texture loaders
   (".plo"): shared objects exporting C functions by these names, plain C data only, so a
   plug-in can be written in C or C++ and built apart from the program. */
#ifndef MRVX_PLUGIN_ABI_H
#define MRVX_PLUGIN_ABI_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
/* The record a plug-in reads and writes (76 bytes; it is stored in scene files). */
typedef struct MrvxPluginRecord {
    int32_t width, height;     /* texture size, set by the plug-in (or the picture's size) */
    char texture_name[60];     /* the object's texture file; zero-terminated unless all 60 are used */
    int32_t back_image;        /* 1: the plug-in wants the object's picture */
    int32_t plugin_id;         /* slots with the same positive id and settings are merged */
} MrvxPluginRecord;
#pragma pack(pop)

/* ".plg" entry points. Modes of InitPlug: 1 preview ("Show"), 2 configuration ("Config"),
   -1 set-up again after the program gave the settings a slot of their own, 0 set-up while
   a scene is loaded. */
typedef int (*MrvxVerFn)(void);
typedef int (*MrvxGetPlugDataSizeFn)(void);
typedef int (*MrvxInitPlugFn)(void* window, MrvxPluginRecord* record, void* data, int32_t size, int32_t mode);
/* Called once per rendered frame while an object shows the texture: draw record->width x
   record->height pixels, 0xAARRGGBB words, top row first, rows of pitch bytes. back is the
   object's picture in the same layout (pitch back_pitch) when back_image is 1, else null.
   time_ms is the scene's media clock. The result is ignored. */
typedef int (*MrvxRenderPlugFn)(MrvxPluginRecord* record, void* data, int32_t size, uint32_t* pixels, int32_t pitch,
                                const uint32_t* back, int32_t back_pitch, uint32_t time_ms);

/* ".plo" entry points. GetSupportedExtensions: 100 bytes, 10 entries of 10 characters,
   extensions with their dot; an entry "@" ends the list. InitTex reads the file and hands
   the picture over through display->NewPicture(argument, width, height), which returns
   width x height words (0x00RRGGBB, top row first) to fill, or null. Result 1 when read. */
typedef const char* (*MrvxGetSupportedExtensionsFn)(void);
typedef struct MrvxDisplay {
    int32_t size; /* sizeof(MrvxDisplay) */
    uint32_t* (*NewPicture)(void* argument, int32_t width, int32_t height);
} MrvxDisplay;
typedef int (*MrvxInitTexFn)(int32_t index, const char* path, void* argument, const MrvxDisplay* display, void* window);

#ifdef __cplusplus
}
#endif
#endif
