/* SPDX-License-Identifier: MIT */
/* A stand-in for the audio library file whose results encode their arguments, so a test can tell that a call went
 * through to it with the right values. */
#define QLAUDIO_BUILDING
#include "qlaudio.h"

#include <stdio.h>
#include <string.h>

int BASS_GetDeviceInfo(uint32_t device, QlDeviceInfo* info)
{
    if (device != 1 && device != 2)
        return 0;
    info->name = device == 1 ? "Fake One" : "Fake Two";
    return 1;
}

int BASS_Init(int32_t device, uint32_t freq, uint32_t flags, void* window, const void* guid)
{
    return device * 100000 + (int)freq + (int)flags + (window ? 1 : 0) + (guid ? 1 : 0);
}

int BASS_Free(void)
{
    return 42;
}

QlStream BASS_StreamCreateFile(int mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags)
{
    return (QlStream)(mem * 1000000 + (file ? 1 : 0) * 100000 + (int)offset * 1000 + (int)length + (int)flags);
}

int BASS_ChannelPlay(QlStream handle, int restart)
{
    return (int)handle * 10 + restart;
}

int BASS_ChannelStop(QlStream handle)
{
    return (int)handle + 1;
}

#ifndef QL_FAKE_PARTIAL
int BASS_StreamFree(QlStream handle)
{
    return (int)handle + 2;
}

int BASS_ChannelSetAttribute(QlStream handle, uint32_t attrib, float value)
{
    return (int)handle * 1000 + (int)attrib * 100 + (int)(value * 10.0f);
}
#endif

#ifdef QL_FAKE_MIC
/* The microphone's entry points: they record what they were given, and list two sources. */
static int g_micEnabled = -1;
static char g_micSource[64] = "unset";
static float g_micLevels = -1.0f;

int qlaudio_mic_supported(void) { return 1; }
void qlaudio_mic_set_enabled(int on) { g_micEnabled = on; }
void qlaudio_mic_set_source(const char* name)
{
    snprintf(g_micSource, sizeof g_micSource, "%s", name ? name : "(none)");
}
void qlaudio_mic_set_levels(float voice, float effects, int muted) { g_micLevels = voice * 100 + effects * 10 + muted; }
uint32_t qlaudio_mic_sources(char* buffer, uint32_t size)
{
    /* What was set comes back as a third source, so that the test sees each setter reach the library. */
    char list[256];
    int n = snprintf(list, sizeof list, "usb-headset\tUSB 耳机\nbuiltin\tBuilt-in Mic\nstate\t%d %s %g\n", g_micEnabled,
                     g_micSource, (double)g_micLevels);
    if (buffer && size > 0)
        snprintf(buffer, size, "%s", list);
    return (uint32_t)n;
}

/* The monitor's: an output named "Unplugged" is missing unless it is chosen by its ID too, any other one plays. */
static char g_monitor[64] = "";
static int g_monitorIdentified = 0;
void qlaudio_monitor_set(const char* name, const char* id)
{
    snprintf(g_monitor, sizeof g_monitor, "%s", name ? name : "");
    g_monitorIdentified = id && id[0];
}
uint32_t qlaudio_monitor_state(void)
{
    if (!g_monitor[0])
        return QLAUDIO_MONITOR_NONE;
    return strcmp(g_monitor, "Unplugged") == 0 && !g_monitorIdentified ? QLAUDIO_MONITOR_MISSING
                                                                       : QLAUDIO_MONITOR_PLAYING;
}
#endif
