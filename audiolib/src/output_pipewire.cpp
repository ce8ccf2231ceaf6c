// SPDX-License-Identifier: MIT
// The output on a PipeWire server: one pw_stream on a pw_thread_loop, mixed in the stream's real-time process
// callback. After a few seconds in which no stream played, the stream is made inactive so that neither this program
// nor the server wakes for silence (and a real device may suspend); a play makes it active again.
//
// The monitor is a second pw_stream on the sink the user chose, in the same node.group: the server runs both in the
// same graph cycle, and whichever of them runs first renders the cycle's mix for both. It follows its sink through the
// registry: made when the sink appears, destroyed when it goes, never moved elsewhere.
//
// Threads and locks:
// - the caller (the library's backend thread) takes the loop lock (LoopLock) around every pw_* call and every read of
//   the members marked "loop lock" below;
// - the loop thread runs the registry, metadata, core and stream events, and the idle/wake events, holding the lock;
// - the data thread runs onProcess only, which touches nothing but the render function and the atomics.
#include "microphone_pipewire.h"
#include "output.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qlaudio {

namespace {

// How long one call waits for the server: under the library's own 2 s, so that a hung server fails the call here
// first and the backend thread is free again by the time the caller gives up.
constexpr int64_t kAnswerLimitNs = 1500 * SPA_NSEC_PER_MSEC;
// How long the stream keeps running after the last stream stopped playing.
constexpr uint32_t kIdleSeconds = 3;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kStride = kChannels * sizeof(float);
constexpr uint32_t kMaxFrames = 8192;

// The loop lock, held for the scope. Everything that touches PipeWire from outside the loop thread sits in one.
class LoopLock {
public:
    explicit LoopLock(pw_thread_loop* loop) : m_loop(loop) { pw_thread_loop_lock(m_loop); }
    ~LoopLock() { pw_thread_loop_unlock(m_loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pw_thread_loop* m_loop;
};

struct Sink {
    uint32_t id;
    std::string name;        // node.name, what target.object and the default metadata name
    std::string description; // what the user sees
};

class PipeWireOutput final : public Output, private MixTap {
public:
    // True when a server answers; the connection stays for the calls that follow.
    bool answers() { return ensureConnected(); }

    int deviceCount() override
    {
        if (!ensureConnected())
            return 0;
        LoopLock lock(m_loop);
        return static_cast<int>(m_sinks.size());
    }

    std::string deviceName(int index) override
    {
        if (!ensureConnected())
            return {};
        LoopLock lock(m_loop);
        return listedName(index);
    }

    bool isDefault(int index) override
    {
        if (!ensureConnected())
            return false;
        LoopLock lock(m_loop);
        return index >= 0 && static_cast<size_t>(index) < m_sinks.size() && m_sinks[index].name == m_defaultSink;
    }

    std::string driverName() override { return "pipewire"; }

    bool open(int index, uint32_t rate, uint32_t periodFrames, RenderFn render, void* user) override
    {
        close();
        if (!ensureConnected())
            return false;
        LoopLock lock(m_loop);
        const Sink* sink = nullptr;
        if (index >= 0) {
            if (static_cast<size_t>(index) >= m_sinks.size())
                return false;
            sink = &m_sinks[index];
        } else {
            for (const Sink& s : m_sinks) {
                if (s.name == m_defaultSink)
                    sink = &s;
            }
        }
        timespec deadline{};
        pw_thread_loop_get_time(m_loop, &deadline, kAnswerLimitNs);
        // Mixing at the sink's own rate spares the server a resampling; a sink that does not tell gets the asked one.
        const uint32_t sinkRate = sink ? rateOf(sink->id, deadline) : 0;
        m_rate = sinkRate >= 8000 && sinkRate <= 192000 ? sinkRate : rate;
        m_period = periodFrames;
        m_render = render;
        m_user = user;
        m_targetId = index >= 0 ? sink->id : SPA_ID_INVALID;
        m_outputSink = sink ? sink->name : std::string();
        m_outputSinkId = sink ? sink->id : SPA_ID_INVALID;
        m_lost = false;
        m_state = PW_STREAM_STATE_CONNECTING;
        m_quietFrames = 0;
        m_idleSignalled = false;
        m_active = true;

        pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                 PW_KEY_MEDIA_ROLE, "Game", nullptr);
        // One period of latency at the sink's rate: the server runs its cycle at our period.
        pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/%u", m_period, m_rate);
        // The board's microphone joins this group, so that both are scheduled in the same graph cycle.
        pw_properties_set(props, PW_KEY_NODE_GROUP, group().c_str());
        if (sink && index >= 0) {
            // A picked output stays that output: when it goes away the stream is lost, not moved elsewhere.
            pw_properties_set(props, PW_KEY_TARGET_OBJECT, sink->name.c_str());
            pw_properties_set(props, PW_KEY_NODE_DONT_RECONNECT, "true");
        }
        m_stream = pw_stream_new(m_core, "qlaudio", props);
        if (!m_stream)
            return false;
        pw_stream_add_listener(m_stream, &m_streamListener, &kStreamEvents, this);

        uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = m_rate;
        info.channels = kChannels;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                        PW_STREAM_FLAG_RT_PROCESS);
        if (pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) != 0) {
            closeLocked();
            return false;
        }
        // Linked and running, or at least connected when the server takes its time to link it.
        while (m_state != PW_STREAM_STATE_STREAMING && m_state != PW_STREAM_STATE_ERROR && !m_coreDead) {
            if (pw_thread_loop_timed_wait_full(m_loop, &deadline) != 0)
                break;
        }
        if (m_state != PW_STREAM_STATE_STREAMING && m_state != PW_STREAM_STATE_PAUSED) {
            closeLocked();
            return false;
        }
        m_microphone = makePipeWireMicrophone(m_core, m_rate, group(), *this);
        m_microphone->apply(m_micSettings);
        reconcileMonitor();
        return true;
    }

    // The sinks have no IDs of their own that outlive them: the name alone picks.
    void setMonitor(const std::string& name, const std::string& /*id*/) override
    {
        if (!m_loop) {
            m_monitorName = name;
            return;
        }
        LoopLock lock(m_loop);
        m_monitorName = name;
        reconcileMonitor();
    }

    MonitorState monitorState() override
    {
        if (m_monitorName.empty())
            return MonitorState::None;
        if (!ensureConnected())
            return MonitorState::Missing;
        LoopLock lock(m_loop);
        return monitorSink() ? MonitorState::Playing : MonitorState::Missing;
    }

    bool carriesMicrophone() override { return true; }

    void setMicrophone(const MicSettings& settings) override
    {
        m_micSettings = settings;
        if (!m_loop)
            return;
        LoopLock lock(m_loop);
        if (m_microphone)
            m_microphone->apply(settings);
    }

    std::vector<RealSource> realSources() override
    {
        if (!m_loop)
            return {};
        LoopLock lock(m_loop);
        return m_microphone ? m_microphone->realSources() : std::vector<RealSource>{};
    }

    void close() override
    {
        if (!m_loop)
            return;
        LoopLock lock(m_loop);
        closeLocked();
    }

    bool lost() override
    {
        if (!m_loop)
            return false;
        LoopLock lock(m_loop);
        return m_stream && (m_lost || m_coreDead);
    }

    void restart() override { disconnect(); }

    uint32_t periodFrames() const override { return m_period; }
    uint32_t rate() const override { return m_rate; }

    // Any thread, under the library's lock: a stream was asked to play.
    void wake() override
    {
        m_playSeq.fetch_add(1);
        if (m_active.load())
            return;
        std::lock_guard guard(m_eventMutex);
        if (m_loop && m_wakeEvent)
            pw_loop_signal_event(pw_thread_loop_get_loop(m_loop), m_wakeEvent);
    }

private:
    // Backend thread.
    bool ensureConnected()
    {
        if (m_loop) {
            {
                LoopLock lock(m_loop);
                if (!m_coreDead)
                    return true;
            }
            // The server went away: start afresh, so that a restarted server is found again.
            disconnect();
        }
        static std::once_flag initialised;
        std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
        pw_thread_loop* loop = pw_thread_loop_new("qlaudio-pw", nullptr);
        if (!loop)
            return false;
        // The real-time client set-up: the data thread that runs onProcess gets a real-time priority where the system
        // grants one, as the sound server's own threads have.
        m_context = pw_context_new(pw_thread_loop_get_loop(loop),
                                   pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        if (!m_context || pw_thread_loop_start(loop) != 0) {
            if (m_context)
                pw_context_destroy(m_context);
            m_context = nullptr;
            pw_thread_loop_destroy(loop);
            return false;
        }
        {
            std::lock_guard guard(m_eventMutex);
            m_loop = loop;
        }
        bool ready = false;
        {
            LoopLock lock(m_loop);
            m_coreDead = false;
            m_core = pw_context_connect(m_context, nullptr, 0);
            if (m_core) {
                pw_core_add_listener(m_core, &m_coreListener, &kCoreEvents, this);
                m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
                pw_registry_add_listener(m_registry, &m_registryListener, &kRegistryEvents, this);
                std::lock_guard guard(m_eventMutex);
                m_idleEvent = pw_loop_add_event(pw_thread_loop_get_loop(m_loop), &PipeWireOutput::onIdle, this);
                m_wakeEvent = pw_loop_add_event(pw_thread_loop_get_loop(m_loop), &PipeWireOutput::onWake, this);
            }
            timespec deadline{};
            pw_thread_loop_get_time(m_loop, &deadline, kAnswerLimitNs);
            // The first round trip brings every object and binds the default metadata, the second its values.
            ready = m_core && roundTrip(deadline) && roundTrip(deadline);
            if (ready)
                putDefaultFirst();
        }
        if (!ready)
            disconnect();
        return ready;
    }

    // Backend thread; tears everything down so that the next call connects afresh.
    void disconnect()
    {
        if (!m_loop)
            return;
        {
            LoopLock lock(m_loop);
            closeLocked();
            std::lock_guard guard(m_eventMutex);
            if (m_idleEvent)
                pw_loop_destroy_source(pw_thread_loop_get_loop(m_loop), m_idleEvent);
            if (m_wakeEvent)
                pw_loop_destroy_source(pw_thread_loop_get_loop(m_loop), m_wakeEvent);
            m_idleEvent = m_wakeEvent = nullptr;
            if (m_metadata) {
                spa_hook_remove(&m_metadataListener);
                pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_metadata));
            }
            m_metadata = nullptr;
            if (m_registry) {
                spa_hook_remove(&m_registryListener);
                pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
            }
            m_registry = nullptr;
            if (m_core) {
                spa_hook_remove(&m_coreListener);
                pw_core_disconnect(m_core);
            }
            m_core = nullptr;
            m_sinks.clear();
            m_defaultSink.clear();
        }
        pw_thread_loop_stop(m_loop);
        pw_context_destroy(m_context);
        m_context = nullptr;
        pw_thread_loop* loop = nullptr;
        {
            std::lock_guard guard(m_eventMutex);
            loop = std::exchange(m_loop, nullptr);
        }
        pw_thread_loop_destroy(loop);
    }

    // Loop lock held. Waits for the server to answer everything sent so far.
    bool roundTrip(timespec& deadline)
    {
        const int seq = pw_core_sync(m_core, PW_ID_CORE, 0);
        while (m_doneSeq != seq && !m_coreDead) {
            if (pw_thread_loop_timed_wait_full(m_loop, &deadline) != 0)
                return false;
        }
        return !m_coreDead;
    }

    // Loop lock held. The rate the sink's format offers first, or 0.
    uint32_t rateOf(uint32_t id, timespec& deadline)
    {
        auto* node =
            static_cast<pw_node*>(pw_registry_bind(m_registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
        if (!node)
            return 0;
        spa_hook listener{};
        m_sinkRate = 0;
        pw_node_add_listener(node, &listener, &kNodeEvents, this);
        pw_node_enum_params(node, 0, SPA_PARAM_EnumFormat, 0, 1, nullptr);
        roundTrip(deadline);
        spa_hook_remove(&listener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(node));
        return m_sinkRate;
    }

    // Loop lock held. The server's default sink heads the list, the others follow in the order they appeared: the
    // numbering the SDL output gives the same sinks, so that a stored device number picks the same output with either.
    void putDefaultFirst()
    {
        for (size_t i = 1; i < m_sinks.size(); ++i) {
            if (m_sinks[i].name == m_defaultSink) {
                Sink first = std::move(m_sinks[i]);
                m_sinks.erase(m_sinks.begin() + static_cast<long>(i));
                m_sinks.insert(m_sinks.begin(), std::move(first));
                break;
            }
        }
    }

    // Loop lock held. A second sink with the same description is told apart by its number, "Name (2)".
    std::string listedName(int index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= m_sinks.size())
            return {};
        const std::string& description = m_sinks[index].description;
        int same = 0;
        for (int i = 0; i < index; ++i)
            same += m_sinks[i].description == description;
        return same == 0 ? description : description + " (" + std::to_string(same + 1) + ")";
    }

    // Loop lock held.
    void closeLocked()
    {
        // The microphone and the monitor first: they read the mix that the stream renders.
        m_microphone.reset();
        destroyMonitor();
        if (!m_stream)
            return;
        spa_hook_remove(&m_streamListener);
        // Returns once the data thread has left onProcess for good.
        pw_stream_destroy(m_stream);
        m_stream = nullptr;
        m_position.store(nullptr);
        m_active = true;
        m_streamRunning = false;
    }

    static std::string group() { return "qinglan-sfx-" + std::to_string(getpid()); }

    // Loop lock held. The sink listed under the monitor's name, or nullptr.
    const Sink* monitorSink() const
    {
        for (size_t i = 0; i < m_sinks.size(); ++i) {
            if (listedName(static_cast<int>(i)) == m_monitorName)
                return &m_sinks[i];
        }
        return nullptr;
    }

    // Loop lock held. Makes the monitor's stream while the output's runs and the chosen sink is there (and is not the
    // output's own, which plays the effects already), destroys it otherwise.
    void reconcileMonitor()
    {
        const Sink* sink = m_monitorName.empty() || !m_stream ? nullptr : monitorSink();
        const std::string& outputSink = m_outputSink.empty() ? m_defaultSink : m_outputSink;
        if (sink && sink->name == outputSink)
            sink = nullptr;
        if (m_monitorStream && (!sink || sink->id != m_monitorSinkId))
            destroyMonitor();
        if (m_monitorStream || !sink)
            return;
        pw_properties* props =
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
                              PW_KEY_NODE_NAME, "qlaudio-monitor", PW_KEY_TARGET_OBJECT, sink->name.c_str(),
                              PW_KEY_NODE_DONT_RECONNECT, "true", PW_KEY_NODE_GROUP, group().c_str(), nullptr);
        pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/%u", m_period, m_rate);
        m_monitorStream = pw_stream_new(m_core, "qlaudio-monitor", props);
        if (!m_monitorStream)
            return;
        m_monitorSinkId = sink->id;
        pw_stream_add_listener(m_monitorStream, &m_monitorListener, &kMonitorEvents, this);
        uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = m_rate;
        info.channels = kChannels;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        // An idle output's monitor idles with it.
        auto flags = PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS;
        if (!m_active.load())
            flags |= PW_STREAM_FLAG_INACTIVE;
        if (pw_stream_connect(m_monitorStream, PW_DIRECTION_OUTPUT, PW_ID_ANY, static_cast<pw_stream_flags>(flags),
                              params, 1) != 0)
            destroyMonitor();
    }

    // Loop lock held.
    void destroyMonitor()
    {
        if (!m_monitorStream)
            return;
        spa_hook_remove(&m_monitorListener);
        // Returns once the data thread has left onMonitorProcess for good.
        pw_stream_destroy(m_monitorStream);
        m_monitorStream = nullptr;
        m_monitorSinkId = SPA_ID_INVALID;
        m_monitorPosition.store(nullptr);
    }

    // Data thread (the stream's and the microphone feed's process run there one after the other). The first of them
    // in a graph cycle renders the cycle's mix for both.
    void renderCycle(uint64_t cycleNs, uint32_t frames)
    {
        if (m_mixRendered && cycleNs == m_mixCycleNs)
            return;
        // The cycle before stays for the monitor (below).
        std::swap(m_mix, m_lastMix);
        std::swap(m_mixFrames, m_lastMixFrames);
        m_mixPlaying = m_render(m_user, m_mix.get(), m_unscaled.get(), frames);
        m_mixFrames = frames;
        m_mixCycleNs = cycleNs;
        m_mixRendered = true;
    }

    const float* effectsFor(uint64_t cycleNs, uint32_t frames) override
    {
        // An idle output renders nothing: the microphone carries the voice alone until a play wakes the output. Nor
        // does a waking one before its stream has taken a cycle: a cycle rendered here first would be lost to the
        // output.
        if (!m_active.load() || !m_stream || !m_streamRunning.load())
            return nullptr;
        renderCycle(cycleNs, frames);
        return m_unscaled.get();
    }

    // Loop thread events.

    static void onCoreDone(void* data, uint32_t id, int seq)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        if (id == PW_ID_CORE) {
            self->m_doneSeq = seq;
            pw_thread_loop_signal(self->m_loop, false);
        }
    }

    static void onCoreError(void* data, uint32_t id, int /*seq*/, int res, const char* message)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        if (id == PW_ID_CORE && res == -EPIPE) {
            if (!self->m_coreDead)
                std::fprintf(stderr, "qlaudio: PipeWire server gone (%s)\n", message ? message : "");
            self->m_coreDead = true;
            pw_thread_loop_signal(self->m_loop, false);
        }
    }

    static void onGlobal(void* data, uint32_t id, uint32_t /*permissions*/, const char* type, uint32_t /*version*/,
                         const spa_dict* props)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        if (!props)
            return;
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
            const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
            const char* description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
            const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
            if (mediaClass && strcasecmp(mediaClass, "Audio/Sink") == 0 && description && name) {
                self->m_sinks.push_back({id, name, description});
                self->reconcileMonitor();
            }
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0 && !self->m_metadata) {
            const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
            if (name && std::strcmp(name, "default") == 0) {
                self->m_metadata = static_cast<pw_metadata*>(
                    pw_registry_bind(self->m_registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
                if (self->m_metadata)
                    pw_metadata_add_listener(self->m_metadata, &self->m_metadataListener, &kMetadataEvents, self);
            }
        }
    }

    static void onGlobalRemove(void* data, uint32_t id)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        for (auto it = self->m_sinks.begin(); it != self->m_sinks.end(); ++it) {
            if (it->id == id) {
                self->m_sinks.erase(it);
                self->reconcileMonitor();
                break;
            }
        }
        if (id == self->m_targetId && self->m_stream) {
            std::fprintf(stderr, "qlaudio: the PipeWire sink went away\n");
            self->m_lost = true;
        }
    }

    static int onMetadataProperty(void* data, uint32_t subject, const char* key, const char* /*type*/,
                                  const char* value)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        if (subject == PW_ID_CORE && (!key || std::strcmp(key, "default.audio.sink") == 0))
            self->m_defaultSink = key && value ? nameFromJson(value) : "";
        return 0;
    }

    static void onNodeParam(void* data, int /*seq*/, uint32_t id, uint32_t /*index*/, uint32_t /*next*/,
                            const spa_pod* param)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        if (id != SPA_PARAM_EnumFormat || !param || self->m_sinkRate)
            return;
        const spa_pod_prop* prop = spa_pod_find_prop(param, nullptr, SPA_FORMAT_AUDIO_rate);
        if (!prop)
            return;
        uint32_t count = 0, choice = 0;
        const spa_pod* value = spa_pod_get_values(&prop->value, &count, &choice);
        int32_t rate = 0;
        if (count > 0 && spa_pod_get_int(value, &rate) == 0 && rate > 0)
            self->m_sinkRate = static_cast<uint32_t>(rate);
    }

    static void onStreamState(void* data, pw_stream_state old, pw_stream_state state, const char* error)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        self->m_state = state;
        // Only a stream that fails or is dropped is told, and each such change once: connecting, running, idling and
        // waking are the normal course and a quiet program says nothing about them.
        const bool failed = state == PW_STREAM_STATE_ERROR ||
                            (state == PW_STREAM_STATE_UNCONNECTED && old != PW_STREAM_STATE_UNCONNECTED);
        if (failed && self->m_loggedChanges.insert({old, state}).second)
            std::fprintf(stderr, "qlaudio: PipeWire stream %s -> %s%s%s\n", pw_stream_state_as_string(old),
                         pw_stream_state_as_string(state), error ? ": " : "", error ? error : "");
        if (failed)
            self->m_lost = true;
        pw_thread_loop_signal(self->m_loop, false);
    }

    // Nothing played for the idle time: the stream stops, unless a play came meanwhile (which then keeps it or, if
    // its wake event already passed, sees m_active false and wakes it again).
    static void onIdle(void* data, uint64_t /*count*/)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        if (!self->m_stream)
            return;
        self->m_active.store(false);
        if (self->m_playSeq.load() != self->m_idleSeq.load()) {
            self->m_active.store(true);
            self->m_resetQuiet.store(true);
            self->m_idleSignalled.store(false);
            return;
        }
        pw_stream_set_active(self->m_stream, false);
        if (self->m_monitorStream)
            pw_stream_set_active(self->m_monitorStream, false);
    }

    static void onWake(void* data, uint64_t /*count*/)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        if (!self->m_stream)
            return;
        self->m_resetQuiet.store(true);
        self->m_idleSignalled.store(false);
        if (!self->m_active.load()) {
            // The inactive stream runs no cycle, so this stays until it runs its first one.
            self->m_streamRunning.store(false);
            self->m_active.store(true);
            pw_stream_set_active(self->m_stream, true);
            if (self->m_monitorStream)
                pw_stream_set_active(self->m_monitorStream, true);
        }
    }

    static void onIoChanged(void* data, uint32_t id, void* area, uint32_t size)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        if (id == SPA_IO_Position)
            self->m_position.store(area && size >= sizeof(spa_io_position) ? static_cast<spa_io_position*>(area)
                                                                           : nullptr);
    }

    // Data thread: mixes one period and nothing else.
    static void onProcess(void* data)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->m_stream);
        if (!b)
            return;
        spa_data& d = b->buffer->datas[0];
        if (!d.data) {
            pw_stream_queue_buffer(self->m_stream, b);
            return;
        }
        uint32_t frames = std::min(d.maxsize / kStride, kMaxFrames);
        if (b->requested > 0 && b->requested < frames)
            frames = static_cast<uint32_t>(b->requested);
        const uint64_t seq = self->m_playSeq.load();
        const spa_io_position* position = self->m_position.load();
        // From here on the stream takes every cycle's mix; a call without a buffer took none.
        self->m_streamRunning.store(true);
        // Without the graph's position every call is a cycle of its own.
        self->renderCycle(position ? position->clock.nsec : ++self->m_ownCycle, frames);
        std::copy(self->m_mix.get(), self->m_mix.get() + frames * kChannels, static_cast<float*>(d.data));
        const bool playing = self->m_mixPlaying;
        d.chunk->offset = 0;
        d.chunk->stride = kStride;
        d.chunk->size = frames * kStride;
        pw_stream_queue_buffer(self->m_stream, b);

        if (self->m_resetQuiet.exchange(false) || playing)
            self->m_quietFrames = 0;
        else
            self->m_quietFrames += frames;
        if (self->m_quietFrames >= uint64_t{kIdleSeconds} * self->m_rate && !self->m_idleSignalled.exchange(true)) {
            self->m_idleSeq.store(seq);
            pw_loop_signal_event(pw_thread_loop_get_loop(self->m_loop), self->m_idleEvent);
        }
    }

    static void onMonitorIoChanged(void* data, uint32_t id, void* area, uint32_t size)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        if (id == SPA_IO_Position)
            self->m_monitorPosition.store(area && size >= sizeof(spa_io_position) ? static_cast<spa_io_position*>(area)
                                                                                  : nullptr);
    }

    // Data thread: the cycle's mix, rendered here when the monitor runs first. Silence until the output's stream has
    // taken a cycle (a cycle rendered here first would be lost to the output), and without the graph's position, which
    // tells the cycle apart. Where the output's own sink drives the graph it plays each cycle's buffer a cycle later
    // than the sinks it drives: the monitor then takes the cycle before, so that both play the same sound at once.
    static void onMonitorProcess(void* data)
    {
        auto* self = static_cast<PipeWireOutput*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->m_monitorStream);
        if (!b)
            return;
        spa_data& d = b->buffer->datas[0];
        if (!d.data) {
            pw_stream_queue_buffer(self->m_monitorStream, b);
            return;
        }
        uint32_t frames = std::min(d.maxsize / kStride, kMaxFrames);
        if (b->requested > 0 && b->requested < frames)
            frames = static_cast<uint32_t>(b->requested);
        auto* out = static_cast<float*>(d.data);
        const spa_io_position* position = self->m_monitorPosition.load();
        uint32_t mixed = 0;
        if (position && self->m_active.load() && self->m_streamRunning.load()) {
            self->renderCycle(position->clock.nsec, frames);
            const bool outputDrives = position->clock.id == self->m_outputSinkId;
            const float* mix = outputDrives ? self->m_lastMix.get() : self->m_mix.get();
            mixed = std::min(frames, outputDrives ? self->m_lastMixFrames : self->m_mixFrames);
            std::copy(mix, mix + mixed * kChannels, out);
        }
        std::fill(out + mixed * kChannels, out + frames * kChannels, 0.0f);
        d.chunk->offset = 0;
        d.chunk->stride = kStride;
        d.chunk->size = frames * kStride;
        pw_stream_queue_buffer(self->m_monitorStream, b);
    }

    // Listener tables, each with the events it answers and the rest left empty.
    static inline const pw_core_events kCoreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = &onCoreDone;
        e.error = &onCoreError;
        return e;
    }();
    static inline const pw_registry_events kRegistryEvents = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = &onGlobal;
        e.global_remove = &onGlobalRemove;
        return e;
    }();
    static inline const pw_metadata_events kMetadataEvents = [] {
        pw_metadata_events e{};
        e.version = PW_VERSION_METADATA_EVENTS;
        e.property = &onMetadataProperty;
        return e;
    }();
    static inline const pw_node_events kNodeEvents = [] {
        pw_node_events e{};
        e.version = PW_VERSION_NODE_EVENTS;
        e.param = &onNodeParam;
        return e;
    }();
    static inline const pw_stream_events kStreamEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &onStreamState;
        e.process = &onProcess;
        e.io_changed = &onIoChanged;
        return e;
    }();
    static inline const pw_stream_events kMonitorEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.process = &onMonitorProcess;
        e.io_changed = &onMonitorIoChanged;
        return e;
    }();

    // Set and cleared by the backend thread; m_eventMutex guards it (and the events) against wake() from callers.
    pw_thread_loop* m_loop = nullptr;
    std::mutex m_eventMutex;
    spa_source* m_idleEvent = nullptr;
    spa_source* m_wakeEvent = nullptr;

    // Loop lock.
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_registry* m_registry = nullptr;
    pw_metadata* m_metadata = nullptr;
    spa_hook m_coreListener{};
    spa_hook m_registryListener{};
    spa_hook m_metadataListener{};
    spa_hook m_streamListener{};
    pw_stream* m_stream = nullptr;
    std::vector<Sink> m_sinks;
    std::string m_defaultSink;
    int m_doneSeq = -1;
    bool m_coreDead = false;
    bool m_lost = false;
    uint32_t m_targetId = SPA_ID_INVALID;
    std::string m_outputSink; // node name of the picked sink; empty when the stream follows the default
    uint32_t m_sinkRate = 0;
    pw_stream_state m_state = PW_STREAM_STATE_UNCONNECTED;
    std::set<std::pair<pw_stream_state, pw_stream_state>> m_loggedChanges;

    // Fixed while the stream exists.
    uint32_t m_outputSinkId = SPA_ID_INVALID; // the sink it was opened on (the default's where it follows that)
    uint32_t m_period = 0;
    uint32_t m_rate = 0;
    RenderFn m_render = nullptr;
    void* m_user = nullptr;

    // The monitor, made and destroyed with the loop lock held; its name is kept across opens.
    std::string m_monitorName;
    pw_stream* m_monitorStream = nullptr;
    spa_hook m_monitorListener{};
    uint32_t m_monitorSinkId = SPA_ID_INVALID;
    std::atomic<spa_io_position*> m_monitorPosition{nullptr};

    // The board's microphone, made with the stream; its settings outlive it.
    std::unique_ptr<Microphone> m_microphone;
    MicSettings m_micSettings;

    // The cycle's mix, data thread only.
    std::atomic<spa_io_position*> m_position{nullptr};
    std::unique_ptr<float[]> m_mix{new float[kMaxFrames * kChannels]()};
    std::unique_ptr<float[]> m_lastMix{new float[kMaxFrames * kChannels]()};
    std::unique_ptr<float[]> m_unscaled{new float[kMaxFrames * kChannels]};
    uint64_t m_mixCycleNs = 0;
    uint32_t m_mixFrames = 0;
    uint32_t m_lastMixFrames = 0;
    uint64_t m_ownCycle = 0;
    bool m_mixRendered = false;
    bool m_mixPlaying = false;

    // Idle handling, shared between the data thread, the loop thread and callers.
    uint64_t m_quietFrames = 0; // data thread only
    std::atomic<bool> m_resetQuiet{false};
    std::atomic<bool> m_idleSignalled{false};
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_streamRunning{false}; // the stream took a cycle's mix since it was made or last made active
    std::atomic<uint64_t> m_playSeq{0};
    std::atomic<uint64_t> m_idleSeq{0};
};

// Never destroyed, like the library itself: its loop and data threads may still run while the process exits.
PipeWireOutput& instance()
{
    static PipeWireOutput* output = new PipeWireOutput;
    return *output;
}

} // namespace

Output& pipewireOutput() { return instance(); }

bool pipewireServerAnswers() { return instance().answers(); }

} // namespace qlaudio
