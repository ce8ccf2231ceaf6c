// SPDX-License-Identifier: MIT
// What the Windows output, its monitor and the capture need of WASAPI: text at the API's boundary, COM's apartment and
// references, and the mix written in the engine's format.
#pragma once

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <cstdint>
#include <string>

namespace qlaudio {

// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, without linking ksuser for one GUID.
inline constexpr GUID kFloatSubFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
inline constexpr REFERENCE_TIME kHundredNsPerSecond = 10000000;

template <typename T> void release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

inline std::string toUtf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string utf8(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

inline std::wstring toWide(const std::string& utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring wide(static_cast<size_t>(size - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), size);
    return wide;
}

// Every thread that calls in (the backend thread, the device threads) joins the multithreaded apartment once.
inline void joinApartment()
{
    thread_local const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    (void)joined;
}

inline bool isFloatFormat(const WAVEFORMATEX& format)
{
    if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        return true;
    if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return false;
    // The sub-format GUIDs of the plain formats begin with the format's tag.
    const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
    return extensible.SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT;
}

// The engine's mix format at another rate, in 32-bit float: what a stream asks the engine to convert to.
inline WAVEFORMATEXTENSIBLE floatFormatAt(const WAVEFORMATEX& mix, uint32_t rate)
{
    WAVEFORMATEXTENSIBLE converted{};
    converted.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    converted.Format.nChannels = mix.nChannels;
    converted.Format.nSamplesPerSec = rate;
    converted.Format.wBitsPerSample = 32;
    converted.Format.nBlockAlign = static_cast<WORD>(mix.nChannels * 4);
    converted.Format.nAvgBytesPerSec = rate * converted.Format.nBlockAlign;
    converted.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    converted.Samples.wValidBitsPerSample = 32;
    converted.dwChannelMask =
        mix.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(mix).dwChannelMask : 0;
    converted.SubFormat = kFloatSubFormat;
    return converted;
}

// PKEY_Device_FriendlyName: "Speakers (USB Headset)" on Windows, the sound server's description under Wine.
inline constexpr PROPERTYKEY kFriendlyName = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

inline std::string friendlyName(IMMDevice* device)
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

// Left and right go to the first two channels of the engine's format, the others stay silent.
inline void writeMixFormat(const float* stereo, UINT32 frames, unsigned channels, bool floatSamples, BYTE* out)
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

} // namespace qlaudio
