// SPDX-License-Identifier: MIT
// Told by Windows whenever endpoints come, go or change state, or the default of one direction changes.
#pragma once

#include <windows.h>

#include <mmdeviceapi.h>

#include <atomic>
#include <functional>
#include <utility>

namespace qlaudio {

// `changed` runs on a thread of the system's: it must not block, nor call back into the endpoint objects there (mark,
// signal, and let the owner's thread look). Made with one reference, which the enumerator's registration shares.
class EndpointWatch final : public IMMNotificationClient {
public:
    EndpointWatch(EDataFlow flow, std::function<void()> changed) : m_flow(flow), m_changed(std::move(changed)) {}

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return changed(); }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return changed(); }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return changed(); }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override
    {
        return flow == m_flow && role == eConsole ? changed() : S_OK;
    }
    // A renamed endpoint is seen at the next enumeration; a property change alone is too frequent to act on.
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    HRESULT changed()
    {
        m_changed();
        return S_OK;
    }

    std::atomic<ULONG> m_references{1};
    const EDataFlow m_flow;
    const std::function<void()> m_changed;
};

} // namespace qlaudio
