// The outside converters: 3DS scenes and JPEG pictures turned into files the program reads.
#include "app/helpers.h"
#include "media/media.h"

// The converter's dialog comes with the converters; until then the command says so.
int ConverterCommand(ui::Window, uint32_t command) {
    if (command != 40043) return 0;
    ShowNotAvailable();
    return 1;
}
