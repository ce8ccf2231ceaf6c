// SPDX-License-Identifier: MIT
// The board's microphone on a PipeWire server, and everything it puts in the user's sound setup:
// - the source itself, a null sink made by this client as an Audio/Source/Virtual node, which chat programs list as
//   a microphone (not a monitor) and which goes with the client, also when it is killed (object.linger=false);
// - its feed, a filter node of this client that adds the real microphone (at the voice level, silent while muted) and
//   the effects (at their own level) into the source. It sits in the output stream's node.group, so the effects
//   reach the source in the same graph cycle as they reach the output;
// - the links real microphone -> feed -> source. The feed's links into the source are passive, and the real
//   microphone is linked only while a program records from the board's source: until then nothing runs and the
//   real microphone stays asleep. (Passive links from the real microphone would keep it asleep too, but PipeWire
//   0.3.65 then leaves it out of the cycle once the feed joins the output's group: the voice would be lost whenever
//   an effect plays.)
// The real microphone is followed through the registry: picked by name, or the default source, relinked when it
// goes and comes back.
//
// Everything here runs with the loop lock held (public calls and loop events) except onProcess, which runs on the
// data thread and reads only the atomics and the tap.
#include "microphone_pipewire.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <spa/utils/json.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

namespace qlaudio {

std::string nameFromJson(const char* json)
{
    spa_json outer, object;
    spa_json_init(&outer, json, std::strlen(json));
    if (spa_json_enter_object(&outer, &object) <= 0)
        return {};
    char key[64];
    char value[1024];
    while (spa_json_get_string(&object, key, sizeof(key)) > 0) {
        if (std::strcmp(key, "name") == 0)
            return spa_json_get_string(&object, value, sizeof(value)) > 0 ? value : "";
        const char* skipped = nullptr;
        if (spa_json_next(&object, &skipped) <= 0)
            break;
    }
    return {};
}

namespace {

constexpr uint32_t kMaxFrames = 8192;
constexpr const char* kChannels[2] = {"FL", "FR"};

struct SourceNode {
    RealSource source;
};

struct Port {
    uint32_t node;
    bool output;
    std::string channel; // audio.channel: FL, FR, MONO, ...
};

struct Link {
    pw_proxy* proxy;
    uint32_t outPort;
    uint32_t inPort;
};

class PipeWireMicrophone final : public Microphone {
public:
    PipeWireMicrophone(pw_core* core, uint32_t rate, std::string group, MixTap& tap)
        : m_core(core), m_rate(rate), m_group(std::move(group)), m_tap(tap)
    {
        m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(m_registry, &m_registryListener, &kRegistryEvents, this);
    }

    ~PipeWireMicrophone() override
    {
        removeSource();
        if (m_metadata) {
            spa_hook_remove(&m_metadataListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_metadata));
        }
        spa_hook_remove(&m_registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
    }

    void apply(const MicSettings& settings) override
    {
        m_settings = settings;
        m_voiceGain.store(settings.muted || !settings.passthrough ? 0.0f : std::max(0.0f, settings.voiceLevel));
        m_effectsGain.store(std::max(0.0f, settings.effectsLevel));
        if (settings.enabled && !m_node)
            makeSource();
        else if (!settings.enabled && m_node)
            removeSource();
        reconcile();
    }

    std::vector<RealSource> realSources() const override
    {
        std::vector<RealSource> list;
        for (const auto& [id, node] : m_sources)
            list.push_back(node.source);
        return list;
    }

private:
    void makeSource()
    {
        pw_properties* props = pw_properties_new(
            "factory.name", "support.null-audio-sink", PW_KEY_NODE_NAME, kMicNodeName, PW_KEY_NODE_DESCRIPTION,
            kMicDescription, PW_KEY_MEDIA_CLASS, "Audio/Source/Virtual", PW_KEY_OBJECT_LINGER, "false",
            // The lowest priority: the session manager makes it the default source only when nothing else is left.
            PW_KEY_PRIORITY_SESSION, "0", "audio.position", "[ FL FR ]",
            // Never suspended: WirePlumber 0.4.13 crashes when a node it is about to suspend (idle for 5 s) is
            // removed before, as ours is when the board ends or the microphone is switched off after a recording;
            // and a suspended source drops the format of its ports, which the feed's passive links do not renew.
            "session.suspend-timeout-seconds", "0", nullptr);
        pw_properties_setf(props, "audio.rate", "%u", m_rate);
        m_node = static_cast<pw_proxy*>(
            pw_core_create_object(m_core, "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &props->dict, 0));
        pw_properties_free(props);
        if (m_node)
            pw_proxy_add_listener(m_node, &m_nodeListener, &kNodeProxyEvents, this);

        pw_properties* feedProps =
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Filter", PW_KEY_MEDIA_ROLE, "DSP",
                              PW_KEY_NODE_NAME, "qinglan-sfx-mic-feed", PW_KEY_NODE_DESCRIPTION, kMicDescription,
                              PW_KEY_NODE_AUTOCONNECT, "false", PW_KEY_NODE_GROUP, m_group.c_str(), nullptr);
        m_feed = pw_filter_new(m_core, "qinglan-sfx-mic-feed", feedProps);
        if (!m_feed)
            return;
        pw_filter_add_listener(m_feed, &m_feedListener, &kFilterEvents, this);
        for (int direction = 0; direction < 2; ++direction) {
            for (int c = 0; c < 2; ++c) {
                const bool in = direction == 0;
                pw_properties* portProps = pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio",
                                                             PW_KEY_AUDIO_CHANNEL, kChannels[c], nullptr);
                pw_properties_setf(portProps, PW_KEY_PORT_NAME, "%s_%s", in ? "input" : "output", kChannels[c]);
                void* port = pw_filter_add_port(m_feed, in ? PW_DIRECTION_INPUT : PW_DIRECTION_OUTPUT,
                                                PW_FILTER_PORT_FLAG_MAP_BUFFERS, sizeof(void*), portProps, nullptr, 0);
                (in ? m_feedIn : m_feedOut)[c] = port;
            }
        }
        pw_filter_connect(m_feed, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0);
    }

    void removeSource()
    {
        dropLinks(m_voiceLinks);
        dropLinks(m_feedLinks);
        if (m_feed) {
            spa_hook_remove(&m_feedListener);
            pw_filter_destroy(m_feed);
        }
        m_feed = nullptr;
        m_feedId = SPA_ID_INVALID;
        if (m_node) {
            spa_hook_remove(&m_nodeListener);
            pw_proxy_destroy(m_node);
        }
        m_node = nullptr;
        m_nodeId = SPA_ID_INVALID;
        m_linkedNode = SPA_ID_INVALID;
        m_consumers.clear();
    }

    static void dropLinks(std::vector<Link>& links)
    {
        for (const Link& link : links)
            pw_proxy_destroy(link.proxy);
        links.clear();
    }

    // The port of node with the channel, or SPA_ID_INVALID.
    uint32_t portOf(uint32_t node, bool output, const std::string& channel) const
    {
        for (const auto& [id, port] : m_ports) {
            if (port.node == node && port.output == output && port.channel == channel)
                return id;
        }
        return SPA_ID_INVALID;
    }

    // The real microphone's port that feeds channel c: the same channel, else its mono port, else its only port.
    uint32_t voicePortFor(uint32_t node, int c) const
    {
        uint32_t port = portOf(node, true, kChannels[c]);
        if (port == SPA_ID_INVALID)
            port = portOf(node, true, "MONO");
        if (port != SPA_ID_INVALID)
            return port;
        std::vector<uint32_t> outputs;
        for (const auto& [id, p] : m_ports) {
            if (p.node == node && p.output)
                outputs.push_back(id);
        }
        return outputs.size() == 1 ? outputs.front() : SPA_ID_INVALID;
    }

    void link(std::vector<Link>& links, uint32_t outNode, uint32_t outPort, uint32_t inNode, uint32_t inPort,
              bool passive)
    {
        for (const Link& l : links) {
            if (l.inPort == inPort)
                return;
        }
        pw_properties* props =
            pw_properties_new(PW_KEY_OBJECT_LINGER, "false", PW_KEY_LINK_PASSIVE, passive ? "true" : "false", nullptr);
        pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", outNode);
        pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", outPort);
        pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", inNode);
        pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", inPort);
        auto* proxy = static_cast<pw_proxy*>(
            pw_core_create_object(m_core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
        pw_properties_free(props);
        if (proxy)
            links.push_back({proxy, outPort, inPort});
    }

    // Brings the links in line with the settings and what the server has now; called after every change.
    void reconcile()
    {
        if (!m_node || m_nodeId == SPA_ID_INVALID || m_feedId == SPA_ID_INVALID)
            return;
        for (int c = 0; c < 2; ++c) {
            const uint32_t out = portOf(m_feedId, true, kChannels[c]);
            const uint32_t in = portOf(m_nodeId, false, kChannels[c]);
            if (out != SPA_ID_INVALID && in != SPA_ID_INVALID)
                link(m_feedLinks, m_feedId, out, m_nodeId, in, true);
        }

        const std::string chosen = m_settings.passthrough ? chooseRealSource(realSources(), m_settings.source,
                                                                             m_defaultSource, m_lastRealDefault)
                                                          : std::string();
        m_chosenNode = SPA_ID_INVALID;
        for (const auto& [id, s] : m_sources) {
            if (s.source.name == chosen)
                m_chosenNode = id;
        }
        m_chosen = chosen;
        // Linked while somebody records, and to the chosen microphone only.
        const uint32_t node = m_consumers.empty() ? SPA_ID_INVALID : m_chosenNode;
        if (node != m_linkedNode) {
            dropLinks(m_voiceLinks);
            m_linkedNode = node;
        }
        for (int c = 0; c < 2 && node != SPA_ID_INVALID; ++c) {
            const uint32_t out = voicePortFor(node, c);
            const uint32_t in = portOf(m_feedId, false, kChannels[c]);
            if (out != SPA_ID_INVALID && in != SPA_ID_INVALID)
                link(m_voiceLinks, node, out, m_feedId, in, false);
        }
    }

    // Loop thread events.

    static void onGlobal(void* data, uint32_t id, uint32_t /*permissions*/, const char* type, uint32_t /*version*/,
                         const spa_dict* props)
    {
        auto* self = static_cast<PipeWireMicrophone*>(data);
        if (!props)
            return;
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
            const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
            const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
            const char* description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
            const char* priority = spa_dict_lookup(props, PW_KEY_PRIORITY_SESSION);
            const bool source = mediaClass && (strcasecmp(mediaClass, "Audio/Source") == 0 ||
                                               strcasecmp(mediaClass, "Audio/Source/Virtual") == 0);
            if (!source || !name || std::strcmp(name, kMicNodeName) == 0)
                return;
            self->m_sources[id] = {{name, description ? description : name, priority ? std::atoi(priority) : 0}};
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
            const char* node = spa_dict_lookup(props, PW_KEY_NODE_ID);
            const char* direction = spa_dict_lookup(props, PW_KEY_PORT_DIRECTION);
            const char* channel = spa_dict_lookup(props, PW_KEY_AUDIO_CHANNEL);
            if (!node || !direction)
                return;
            self->m_ports[id] = {static_cast<uint32_t>(std::strtoul(node, nullptr, 10)),
                                 std::strcmp(direction, "out") == 0, channel ? channel : ""};
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
            // A link out of the board's source: somebody records it.
            const char* output = spa_dict_lookup(props, PW_KEY_LINK_OUTPUT_NODE);
            if (!output || self->m_nodeId == SPA_ID_INVALID || std::strtoul(output, nullptr, 10) != self->m_nodeId)
                return;
            self->m_consumers.insert(id);
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0 && !self->m_metadata) {
            const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
            if (name && std::strcmp(name, "default") == 0) {
                self->m_metadata = static_cast<pw_metadata*>(
                    pw_registry_bind(self->m_registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
                if (self->m_metadata)
                    pw_metadata_add_listener(self->m_metadata, &self->m_metadataListener, &kMetadataEvents, self);
            }
            return;
        } else {
            return;
        }
        self->reconcile();
    }

    static void onGlobalRemove(void* data, uint32_t id)
    {
        auto* self = static_cast<PipeWireMicrophone*>(data);
        for (auto* links : {&self->m_voiceLinks, &self->m_feedLinks}) {
            for (auto it = links->begin(); it != links->end();) {
                if (it->outPort == id || it->inPort == id) {
                    pw_proxy_destroy(it->proxy);
                    it = links->erase(it);
                } else {
                    ++it;
                }
            }
        }
        self->m_ports.erase(id);
        const bool consumer = self->m_consumers.erase(id) > 0;
        if (self->m_sources.erase(id) == 0 && !consumer)
            return;
        if (id == self->m_chosenNode && self->m_node)
            std::fprintf(stderr,
                         "qlaudio: the microphone \"%s\" went away; the board's microphone carries the effects only "
                         "until it is back\n",
                         self->m_chosen.c_str());
        if (id == self->m_linkedNode) {
            dropLinks(self->m_voiceLinks);
            self->m_linkedNode = SPA_ID_INVALID;
        }
        self->reconcile();
    }

    static int onMetadataProperty(void* data, uint32_t subject, const char* key, const char* /*type*/,
                                  const char* value)
    {
        auto* self = static_cast<PipeWireMicrophone*>(data);
        if (subject != PW_ID_CORE || (key && std::strcmp(key, "default.audio.source") != 0))
            return 0;
        self->m_defaultSource = key && value ? nameFromJson(value) : "";
        for (const auto& [id, s] : self->m_sources) {
            if (s.source.name == self->m_defaultSource)
                self->m_lastRealDefault = self->m_defaultSource;
        }
        self->reconcile();
        return 0;
    }

    static void onNodeBound(void* data, uint32_t globalId)
    {
        auto* self = static_cast<PipeWireMicrophone*>(data);
        self->m_nodeId = globalId;
        self->reconcile();
    }

    static void onFeedState(void* data, pw_filter_state /*old*/, pw_filter_state state, const char* error)
    {
        auto* self = static_cast<PipeWireMicrophone*>(data);
        if (state == PW_FILTER_STATE_ERROR)
            std::fprintf(stderr, "qlaudio: the board's microphone failed: %s\n", error ? error : "");
        const uint32_t id = pw_filter_get_node_id(self->m_feed);
        if (id != SPA_ID_INVALID && id != self->m_feedId) {
            self->m_feedId = id;
            self->reconcile();
        }
    }

    // Data thread: voice and effects into the source, one graph cycle at a time.
    static void onProcess(void* data, spa_io_position* position)
    {
        auto* self = static_cast<PipeWireMicrophone*>(data);
        if (!position)
            return;
        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(position->clock.duration, kMaxFrames));
        const float voice = self->m_voiceGain.load(std::memory_order_relaxed);
        const float effectsGain = self->m_effectsGain.load(std::memory_order_relaxed);
        const float* effects = self->m_tap.effectsFor(position->clock.nsec, frames);
        for (int c = 0; c < 2; ++c) {
            auto* out = static_cast<float*>(pw_filter_get_dsp_buffer(self->m_feedOut[c], frames));
            if (!out)
                continue;
            const auto* in = static_cast<const float*>(pw_filter_get_dsp_buffer(self->m_feedIn[c], frames));
            for (uint32_t i = 0; i < frames; ++i) {
                float sample = in ? in[i] * voice : 0.0f;
                if (effects)
                    sample += effects[2 * i + c] * effectsGain;
                out[i] = sample;
            }
        }
    }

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
    static inline const pw_proxy_events kNodeProxyEvents = [] {
        pw_proxy_events e{};
        e.version = PW_VERSION_PROXY_EVENTS;
        e.bound = &onNodeBound;
        return e;
    }();
    static inline const pw_filter_events kFilterEvents = [] {
        pw_filter_events e{};
        e.version = PW_VERSION_FILTER_EVENTS;
        e.state_changed = &onFeedState;
        e.process = &onProcess;
        return e;
    }();

    pw_core* m_core;
    const uint32_t m_rate;
    const std::string m_group;
    MixTap& m_tap;

    pw_registry* m_registry = nullptr;
    pw_metadata* m_metadata = nullptr;
    spa_hook m_registryListener{};
    spa_hook m_metadataListener{};
    spa_hook m_nodeListener{};
    spa_hook m_feedListener{};

    MicSettings m_settings;
    pw_proxy* m_node = nullptr;
    uint32_t m_nodeId = SPA_ID_INVALID;
    pw_filter* m_feed = nullptr;
    uint32_t m_feedId = SPA_ID_INVALID;
    void* m_feedIn[2] = {};
    void* m_feedOut[2] = {};
    std::vector<Link> m_feedLinks;
    std::vector<Link> m_voiceLinks;
    std::string m_chosen; // the real microphone by the settings, present or not
    uint32_t m_chosenNode = SPA_ID_INVALID;
    uint32_t m_linkedNode = SPA_ID_INVALID;
    std::set<uint32_t> m_consumers; // links out of the board's source

    std::map<uint32_t, SourceNode> m_sources; // by global id, in the order the server made them
    std::map<uint32_t, Port> m_ports;
    std::string m_defaultSource;
    std::string m_lastRealDefault;

    std::atomic<float> m_voiceGain{1.0f};
    std::atomic<float> m_effectsGain{1.0f};
};

} // namespace

std::unique_ptr<Microphone> makePipeWireMicrophone(pw_core* core, uint32_t rate, const std::string& group, MixTap& tap)
{
    return std::make_unique<PipeWireMicrophone>(core, rate, group, tap);
}

} // namespace qlaudio
