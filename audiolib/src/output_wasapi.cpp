// SPDX-License-Identifier: MIT
// The Windows output: WASAPI in shared mode, event driven. One render thread per open device waits for the engine's
// buffer event and fills what the engine has consumed since, in the engine's own mix format and rate.
#include "output.h"

#include <windows.h>

#include <audioclient.h>
#include <avrt.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace qlaudio {

namespace {

// PKEY_Device_FriendlyName: "Speakers (USB Headset)" on Windows, the sound server's description under Wine.
constexpr PROPERTYKEY kFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}},
                                       14};
constexpr REFERENCE_TIME kHundredNsPerSecond = 10000000;

template <typename T> void release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

std::string toUtf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string utf8(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// Every call comes on the library's backend thread (and the render thread on its own): each joins the
// multithreaded apartment once.
void joinApartment()
{
    thread_local const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    (void)joined;
}

struct Endpoint {
    std::wstring id;
    std::string name;
    bool isDefault = false;
};

bool isFloatFormat(const WAVEFORMATEX& format)
{
    if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        return true;
    if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return false;
    // The sub-format GUIDs of the plain formats begin with the format's tag.
    const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
    return extensible.SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT;
}

class WasapiOutput final : public Output {
public:
    int deviceCount() override
    {
        m_endpoints = listEndpoints();
        return static_cast<int>(m_endpoints.size());
    }

    std::string deviceName(int index) override
    {
        return index >= 0 && index < static_cast<int>(m_endpoints.size()) ? m_endpoints[index].name : "";
    }

    bool isDefault(int index) override
    {
        return index >= 0 && index < static_cast<int>(m_endpoints.size()) && m_endpoints[index].isDefault;
    }

    std::string driverName() override { return "wasapi"; }

    bool open(int index, uint32_t /*rate*/, uint32_t periodFrames, RenderFn render, void* user) override
    {
        close();
        if (index >= static_cast<int>(m_endpoints.size()))
            return false;
        const std::wstring id = index >= 0 ? m_endpoints[index].id : std::wstring();
        m_lost = false;
        m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::promise<bool> started;
        auto ready = started.get_future();
        m_thread = std::thread(
            [this, id, periodFrames, render, user, &started] { renderLoop(id, periodFrames, render, user, started); });
        if (ready.get())
            return true;
        close();
        return false;
    }

    void close() override
    {
        if (m_thread.joinable()) {
            SetEvent(m_stop);
            m_thread.join();
        }
        if (m_stop)
            CloseHandle(m_stop);
        m_stop = nullptr;
        m_period = 0;
    }

    bool lost() override { return m_lost.load(); }
    void restart() override {}
    uint32_t periodFrames() const override { return m_period; }
    uint32_t rate() const override { return m_rate; }

private:
    static std::vector<Endpoint> listEndpoints()
    {
        joinApartment();
        std::vector<Endpoint> endpoints;
        IMMDeviceEnumerator* enumerator = nullptr;
        IMMDeviceCollection* collection = nullptr;
        IMMDevice* defaultDevice = nullptr;
        std::wstring defaultId;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    reinterpret_cast<void**>(&enumerator))))
            return endpoints;
        if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &defaultDevice))) {
            LPWSTR id = nullptr;
            if (SUCCEEDED(defaultDevice->GetId(&id))) {
                defaultId = id;
                CoTaskMemFree(id);
            }
            release(defaultDevice);
        }
        UINT count = 0;
        if (SUCCEEDED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &collection)) &&
            SUCCEEDED(collection->GetCount(&count))) {
            for (UINT i = 0; i < count; ++i) {
                IMMDevice* device = nullptr;
                if (FAILED(collection->Item(i, &device)))
                    continue;
                Endpoint endpoint;
                LPWSTR id = nullptr;
                if (SUCCEEDED(device->GetId(&id))) {
                    endpoint.id = id;
                    CoTaskMemFree(id);
                }
                endpoint.name = friendlyName(device);
                endpoint.isDefault = !defaultId.empty() && endpoint.id == defaultId;
                endpoints.push_back(std::move(endpoint));
                release(device);
            }
        }
        release(collection);
        release(enumerator);
        arrangeAsTheServerNumbersThem(endpoints);
        return endpoints;
    }

    static std::string friendlyName(IMMDevice* device)
    {
        std::string name;
        IPropertyStore* properties = nullptr;
        if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, &properties))) {
            PROPVARIANT value;
            PropVariantInit(&value);
            if (SUCCEEDED(properties->GetValue(kFriendlyName, &value)) && value.vt == VT_LPWSTR)
                name = toUtf8(value.pwszVal);
            PropVariantClear(&value);
            release(properties);
        }
        return name;
    }

    // The default output comes first, then the others in the system's order, as the Linux build numbers the sound
    // server's outputs, so that number 1 is the same output on both. Under Wine the default is an endpoint of Wine's
    // own, "PulseAudio", that follows the server's default; the server's outputs follow under their own names, in an
    // order of Wine's, so a stored output is found again by its name.
    static void arrangeAsTheServerNumbersThem(std::vector<Endpoint>& endpoints)
    {
        std::stable_partition(endpoints.begin(), endpoints.end(), [](const Endpoint& e) { return e.isDefault; });
    }

    void renderLoop(const std::wstring& id, uint32_t periodFrames, RenderFn render, void* user,
                    std::promise<bool>& started)
    {
        joinApartment();
        IMMDeviceEnumerator* enumerator = nullptr;
        IMMDevice* device = nullptr;
        IAudioClient* client = nullptr;
        IAudioRenderClient* renderClient = nullptr;
        WAVEFORMATEX* format = nullptr;
        HANDLE bufferEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        UINT32 bufferFrames = 0;
        bool ok = SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                             __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator)));
        ok = ok && SUCCEEDED(id.empty() ? enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)
                                        : enumerator->GetDevice(id.c_str(), &device));
        ok = ok && SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                              reinterpret_cast<void**>(&client)));
        ok = ok && SUCCEEDED(client->GetMixFormat(&format));
        const bool floatSamples = ok && isFloatFormat(*format);
        ok = ok && (floatSamples || format->wBitsPerSample == 16);
        if (ok) {
            // Ask for two of our periods of buffer; the engine may grant more, never less than its own period.
            const REFERENCE_TIME wanted = 2 * static_cast<REFERENCE_TIME>(periodFrames ? periodFrames : 256) *
                                          kHundredNsPerSecond / format->nSamplesPerSec;
            ok = SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, wanted, 0,
                                              format, nullptr));
        }
        ok = ok && SUCCEEDED(client->SetEventHandle(bufferEvent)) && SUCCEEDED(client->GetBufferSize(&bufferFrames)) &&
             SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&renderClient)));
        if (ok) {
            REFERENCE_TIME enginePeriod = 0;
            client->GetDevicePeriod(&enginePeriod, nullptr);
            m_rate = format->nSamplesPerSec;
            m_period = static_cast<uint32_t>(enginePeriod * format->nSamplesPerSec / kHundredNsPerSecond);
            ok = SUCCEEDED(client->Start());
        }
        started.set_value(ok);

        if (ok) {
            DWORD taskIndex = 0;
            HANDLE task = AvSetMmThreadCharacteristicsW(L"Pro Audio", &taskIndex);
            const unsigned channels = format->nChannels;
            std::vector<float> stereo(2 * static_cast<size_t>(bufferFrames));
            const HANDLE waits[2] = {m_stop, bufferEvent};
            while (WaitForMultipleObjects(2, waits, FALSE, 2000) != WAIT_OBJECT_0) {
                UINT32 padding = 0;
                BYTE* data = nullptr;
                HRESULT result = client->GetCurrentPadding(&padding);
                const UINT32 frames = SUCCEEDED(result) ? bufferFrames - padding : 0;
                if (SUCCEEDED(result) && frames > 0)
                    result = renderClient->GetBuffer(frames, &data);
                if (result == AUDCLNT_E_DEVICE_INVALIDATED) {
                    m_lost = true;
                    break;
                }
                if (FAILED(result) || frames == 0)
                    continue;
                render(user, stereo.data(), nullptr, frames); // no board microphone on Windows
                writeMixFormat(stereo.data(), frames, channels, floatSamples, data);
                renderClient->ReleaseBuffer(frames, 0);
            }
            client->Stop();
            if (task)
                AvRevertMmThreadCharacteristics(task);
        }
        release(renderClient);
        release(client);
        release(device);
        release(enumerator);
        if (format)
            CoTaskMemFree(format);
        CloseHandle(bufferEvent);
    }

    // Left and right go to the first two channels of the engine's format, the others stay silent.
    static void writeMixFormat(const float* stereo, UINT32 frames, unsigned channels, bool floatSamples, BYTE* out)
    {
        for (UINT32 f = 0; f < frames; ++f) {
            const float left = stereo[2 * f];
            const float right = stereo[2 * f + 1];
            for (unsigned c = 0; c < channels; ++c) {
                const float value = channels == 1 ? 0.5f * (left + right) : c == 0 ? left : c == 1 ? right : 0.0f;
                if (floatSamples)
                    reinterpret_cast<float*>(out)[f * channels + c] = value;
                else
                    reinterpret_cast<int16_t*>(out)[f * channels + c] = static_cast<int16_t>(value * 32767.0f);
            }
        }
    }

    std::vector<Endpoint> m_endpoints;
    std::thread m_thread;
    HANDLE m_stop = nullptr;
    std::atomic<bool> m_lost{false};
    uint32_t m_period = 0;
    uint32_t m_rate = 0;
};

} // namespace

// Never destroyed. A program may end with its output open (the board never frees the library): Windows then ends
// the render thread before it runs this DLL's static destructors, and destroying a std::thread that was never joined
// calls std::terminate, which made every such exit an abort with status 3.
Output& chooseOutput()
{
    static WasapiOutput* output = new WasapiOutput;
    return *output;
}

} // namespace qlaudio
