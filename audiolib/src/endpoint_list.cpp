// SPDX-License-Identifier: MIT
#include "endpoint_list.h"

#include <algorithm>

namespace qlaudio {

// Clears every entry's presence, then sets it again for each active ID it finds. Unknown IDs are
// appended, so an index never changes. Example: entries A,B with active C,A and default C leave B
// absent and make C index 2, not index 0, because the list was not empty.
void EndpointList::update(const std::vector<EndpointInfo>& active, const std::string& defaultId)
{
    m_defaultId = defaultId;
    // An entry missing from this enumeration stays listed as absent and keeps its number.
    for (Entry& entry : m_entries)
        entry.present = false;
    std::vector<EndpointInfo> arriving;
    for (const EndpointInfo& endpoint : active) {
        auto known =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.id == endpoint.id; });
        if (known == m_entries.end()) {
            arriving.push_back(endpoint);
            continue;
        }
        known->present = true;
        known->name = endpoint.name; // renamed in Sound settings
    }
    // Only the first enumeration puts the default first: later numbers must not move.
    if (m_entries.empty())
        std::stable_partition(arriving.begin(), arriving.end(),
                              [&](const EndpointInfo& e) { return e.id == defaultId; });
    for (EndpointInfo& endpoint : arriving)
        m_entries.push_back({std::move(endpoint.id), std::move(endpoint.name), true});
}

const EndpointList::Entry* EndpointList::at(int index) const
{
    return index >= 0 && index < count() ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

bool EndpointList::isDefault(int index) const
{
    const Entry* entry = at(index);
    // An absent entry is never the default, even when its ID matches.
    return entry && entry->present && !m_defaultId.empty() && entry->id == m_defaultId;
}

bool EndpointList::isPresent(const std::string& id) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.present && e.id == id; });
}

std::string endpointToPlayOn(const EndpointList& endpoints, const std::string& pickedId)
{
    if (!pickedId.empty() && endpoints.isPresent(pickedId))
        return pickedId;
    // The default is used only while it is present. The result is empty when neither the pick nor
    // the default is present.
    return endpoints.isPresent(endpoints.defaultId()) ? endpoints.defaultId() : std::string();
}

} // namespace qlaudio
