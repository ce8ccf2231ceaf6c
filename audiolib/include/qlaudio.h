/* SPDX-License-Identifier: MIT */
/*
 * qlaudio: the program's audio output library. MP3 clips are decoded from memory where they lie, sound files are
 * streamed from disk, and both are played on one open output device. The eight entry points keep the names and argument
 * lists that the program has always imported, so the program loads this library by path and resolves them by name.
 *
 * Every function may be called from any thread at any time. Handles are never reused during the life of the process;
 * 0, stale and freed handles are accepted everywhere and do nothing.
 */
#ifndef QLAUDIO_H
#define QLAUDIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QLAUDIO_BUILDING) && defined(_WIN32)
#define QLAUDIO_API __declspec(dllexport)
#elif defined(QLAUDIO_BUILDING)
#define QLAUDIO_API __attribute__((visibility("default")))
#else
#define QLAUDIO_API
#endif

/** A stream handle; 0 means none. */
typedef uint32_t QlStream;

/** Description of one output device. The strings stay valid until the next BASS_GetDeviceInfo of the same device. */
typedef struct QlDeviceInfo {
    const char* name;   /**< human-readable name, UTF-8 (the sound server's description) */
    const char* driver; /**< audio driver in use, or with QLAUDIO_DEVICE_ID the output's stable ID */
    uint32_t flags;     /**< QLAUDIO_DEVICE_* bits */
} QlDeviceInfo;

#define QLAUDIO_DEVICE_ENABLED 1u
#define QLAUDIO_DEVICE_DEFAULT 2u
#define QLAUDIO_DEVICE_INIT 4u
/** driver holds the system's stable ID of the output (Windows: its endpoint ID), the same in every process. */
#define QLAUDIO_DEVICE_ID 8u

/** Attribute number of a stream's volume (0 silent .. 1 full). */
#define QLAUDIO_ATTRIB_VOLUME 2u

/** Non-zero when device exists; fills info. 0 is the silent device, 1.. the outputs in the sound server's order.
    On Windows an output keeps its number for the life of the process: while it is unplugged its number gives 0, and
    it is listed again under the same number when it returns; outputs that appear later take the next numbers. An
    output opened by number whose device goes away plays on the system default meanwhile and goes back to it when it
    returns (the Windows output). */
QLAUDIO_API int BASS_GetDeviceInfo(uint32_t device, QlDeviceInfo* info);
/** Opens device (-1 = system default, 0 = silent device) as the one output; non-zero on success. freq is the mixing
    rate to use when the output does not report a rate of its own. Fails while a device is open or being opened, and
    when the sound system does not answer within 2 s. */
QLAUDIO_API int BASS_Init(int32_t device, uint32_t freq, uint32_t flags, void* window, const void* guid);
/** Closes the open device and frees every stream at once. */
QLAUDIO_API int BASS_Free(void);
/** Creates a stream. mem 1: over an MP3 file image in memory at file + offset, length bytes, which must outlive the
    stream. mem 0: over the sound file whose path (UTF-8, zero-terminated) file is; offset and length are ignored.
    The file's format is told by its contents (WAV, FLAC, Ogg Vorbis, Opus, MP3, ...); its start is read before this
    returns and the rest is streamed from disk while it plays, off the audio thread. 0 on failure: no open device, a
    file that is missing or unreadable, data that is not audio. */
QLAUDIO_API QlStream BASS_StreamCreateFile(int mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags);
/** Starts playing; restart non-zero starts from the first frame. */
QLAUDIO_API int BASS_ChannelPlay(QlStream handle, int restart);
/** Stops playing; the stream stays allocated. */
QLAUDIO_API int BASS_ChannelStop(QlStream handle);
/** Stops and releases the stream. */
QLAUDIO_API int BASS_StreamFree(QlStream handle);
/** Sets an attribute; only QLAUDIO_ATTRIB_VOLUME is known. Takes effect at once. */
QLAUDIO_API int BASS_ChannelSetAttribute(QlStream handle, uint32_t attrib, float value);

/* The board's microphone: a source named "qinglan-sfx-mic" ("青岚音效 麦克风") that chat and streaming programs can
   record, carrying the user's real microphone and every effect at the moment it plays. Only a PipeWire server can
   carry it; it exists while a device is open and is switched on. On Windows, where no program makes a microphone
   without a driver, the open output itself (a virtual cable that the chat records) carries the real microphone with
   the effects, and nothing is captured while no real microphone is passed through or it is muted. The settings below
   are kept across device opens and may be given before the first. A program loads these functions only where the
   library has them. */

/** 1 when the sound system in use can carry the board's microphone (a PipeWire server answers, or Windows), else 0. */
QLAUDIO_API int qlaudio_mic_supported(void);
/** Makes (non-zero) or removes (0) the board's microphone; on unless switched off. Windows has nothing to make. */
QLAUDIO_API void qlaudio_mic_set_enabled(int on);
/** The real microphone passed through: NULL none (the effects only), "" the sound server's default source (never the
    board's own), else a source's node name (on Windows a capture endpoint's name), followed by name while it comes and
    goes. */
QLAUDIO_API void qlaudio_mic_set_source(const char* name);
/** Levels of the passed-through voice and of the effects in the microphone (1 = as played, before the stream's volume;
    negative or NaN values count as 0); muted non-zero silences the voice alone. */
QLAUDIO_API void qlaudio_mic_set_levels(float voice, float effects, int muted);
/** The sources the user can pass through, one "name<TAB>description" line each ending in a newline, UTF-8. Copies at
    most size - 1 bytes and a terminating zero into buffer (which may be NULL when size is 0) and returns the length
    of the whole list; empty while no PipeWire device is open. */
QLAUDIO_API uint32_t qlaudio_mic_sources(char* buffer, uint32_t size);

/* The monitor: every effect also played on a second output the user picks, to hear what goes to the picked output
   when that one is a chat's virtual cable. The same mix at the same volume, started in the same period where the sound
   system allows. The choice is kept across device opens and may be given before the first. A program loads these
   functions only where the library has them. */

#define QLAUDIO_MONITOR_NONE 0u    /**< no monitor chosen */
#define QLAUDIO_MONITOR_PLAYING 1u /**< the chosen output is there and gets the effects */
#define QLAUDIO_MONITOR_MISSING 2u /**< the chosen output is away; the effects play on the picked one alone */

/** The monitor output by the name BASS_GetDeviceInfo lists it under; NULL or "" for none. id, where the library gives
    the outputs' IDs (QLAUDIO_DEVICE_ID), is the chosen output's: the output with that ID is the monitor whatever its
    name now, else the one listed under name; NULL or "" where there is none. Followed while it comes and goes: while
    it is away nothing else takes its place (never the default, which may be the chat). The output that is open
    already plays the effects, so naming it as the monitor adds nothing. */
QLAUDIO_API void qlaudio_monitor_set(const char* name, const char* id);
/** One of QLAUDIO_MONITOR_*. Asking also takes up a chosen monitor that has come back. */
QLAUDIO_API uint32_t qlaudio_monitor_state(void);

/* Extra entry points for tests and benchmarks; the program itself never calls them. */

/** Streams created and not yet freed. */
QLAUDIO_API uint32_t qlaudio_live_streams(void);
/** Non-zero while the stream plays (started, not stopped, not at its end). */
QLAUDIO_API int qlaudio_channel_playing(QlStream handle);
/** Device frames the stream has mixed since it was created. */
QLAUDIO_API uint64_t qlaudio_channel_frames(QlStream handle);
/** CLOCK_MONOTONIC time in ns at which the stream's latest play handed its first non-zero sample to the device;
    0 before. */
QLAUDIO_API int64_t qlaudio_first_sound_ns(QlStream handle);
/** The same for the latest play's first frame of any value (when the stream started on the device). */
QLAUDIO_API int64_t qlaudio_start_ns(QlStream handle);
/** The same for the latest play's first sample above -40 dBFS (0.01 of full scale), after the volume. */
QLAUDIO_API int64_t qlaudio_first_audible_ns(QlStream handle);
/** Asks for a device period of this many frames at the next BASS_Init (0 = the default, 256). */
QLAUDIO_API void qlaudio_set_period(uint32_t frames);
/** Period in frames of the open device as the sound system granted it; 0 with no device or the silent one. */
QLAUDIO_API uint32_t qlaudio_period(void);
/** Rate the open device mixes at (the output's own rate where the sound system reports one); 0 with no device. */
QLAUDIO_API uint32_t qlaudio_rate(void);
/** Makes every later device open wait this many ms first, as a sound server that hangs would (0 = none). */
QLAUDIO_API void qlaudio_set_open_delay_for_test(uint32_t ms);
/** Devices the library holds open in the sound system right now, including any it is about to close again. */
QLAUDIO_API uint32_t qlaudio_open_devices(void);
/** Decodes a clip without any device, converted to rate (0 = the clip's own rate). Returns the sample frames produced
    and the clip's own rate and channels, or -1 when the data would be refused by BASS_StreamCreateFile. */
QLAUDIO_API int64_t qlaudio_decode(const void* file, uint64_t length, uint32_t rate, uint32_t* clip_rate,
                                   uint32_t* clip_channels);
/** As qlaudio_decode, and writes the first `capacity` of those frames to `stereo` as interleaved left/right floats
    (a mono clip on both sides), exactly as a play would hand them to the device at full volume. */
QLAUDIO_API int64_t qlaudio_decode_samples(const void* file, uint64_t length, uint32_t rate, float* stereo,
                                           uint64_t capacity);

#ifdef __cplusplus
}
#endif

#endif
