// SPDX-License-Identifier: MIT
// Prints the output list as the program sees it, one device a line: number, default mark, name, driver. The numbering
// test runs it once per output (QLAUDIO_OUTPUT), since the library picks its output once per process.
#include "qlaudio.h"

#include <cstdio>

int main()
{
    QlDeviceInfo info{};
    for (uint32_t i = 1; BASS_GetDeviceInfo(i, &info); ++i)
        std::printf("%u\t%s\t%s\t%s\n", i, (info.flags & QLAUDIO_DEVICE_DEFAULT) ? "default" : "-", info.name,
                    info.driver);
    return 0;
}
