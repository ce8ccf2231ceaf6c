// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace qlaudio {

// One output as the sound system enumerates it: a stable ID (a Windows endpoint ID), what the user sees.
struct EndpointInfo {
    std::string id;
    std::string name;
};

// The outputs of a sound system that names each by a stable ID, numbered for the program: at the first enumeration the
// default first, then the others in the system's order, as the Linux build numbers the sound server's outputs; an
// output seen later gets the next number. A number keeps its output for the life of the process, so that a number the
// program listed opens that output (or fails while it is away), never another one that took its place.
class EndpointList {
public:
    struct Entry {
        std::string id;
        std::string name;
        bool present = false;
    };

    // A fresh enumeration: the active outputs in the system's order and the default's ID (empty: none).
    void update(const std::vector<EndpointInfo>& active, const std::string& defaultId);

    // Numbers handed out so far, from 0 here (the library numbers them from 1); absent outputs keep theirs.
    int count() const { return static_cast<int>(m_entries.size()); }
    // nullptr past the end.
    const Entry* at(int index) const;
    bool isDefault(int index) const;
    const std::string& defaultId() const { return m_defaultId; }
    bool isPresent(const std::string& id) const;

private:
    std::vector<Entry> m_entries;
    std::string m_defaultId;
};

// The output a stream opened for `pickedId` plays on now: the pick while it is present, else the system default, so
// that a click is heard somewhere and the pick is taken up again when it returns. An empty pick follows the default.
// Empty when there is no output at all.
std::string endpointToPlayOn(const EndpointList& endpoints, const std::string& pickedId);

} // namespace qlaudio
