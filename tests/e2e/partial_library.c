/* SPDX-License-Identifier: MIT */
/* A library file that answers the device enumeration but lacks the rest, to prove the program names what is missing. */
#include <stdint.h>

__attribute__((visibility("default"))) int BASS_GetDeviceInfo(uint32_t device, void* info)
{
    (void)device;
    (void)info;
    return 0;
}
