// The runtime-size slot that the package writer patches in a copy of this executable.
#include "platform/sys/sys.h"

extern "C" {
__attribute__((section(".mrvx_stamp"), used, aligned(4)))
const unsigned char MrvxRuntimeStamp[16] = {'M', 'R', 'V', 'X', '-', 'R', 'U', 'N', 'T', 'I', 'M', 'E', 0, 0, 0, 0};
}
