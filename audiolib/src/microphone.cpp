// SPDX-License-Identifier: MIT
#include "microphone.h"

#include <algorithm>

namespace qlaudio {

// Tries each candidate in turn, checking by name that it is in `sources`, and returns the first
// one found.
std::string chooseRealSource(const std::vector<RealSource>& sources, const std::string& picked,
                             const std::string& defaultSource, const std::string& lastRealDefault)
{
    const auto exists = [&](const std::string& name) {
        return !name.empty() &&
               std::any_of(sources.begin(), sources.end(), [&](const RealSource& s) { return s.name == name; });
    };
    // A picked source that is gone returns empty instead of a fallback, so no other source takes
    // its place.
    if (!picked.empty())
        return exists(picked) ? picked : std::string();
    if (exists(defaultSource))
        return defaultSource;
    if (exists(lastRealDefault))
        return lastRealDefault;
    // On equal priority, max_element keeps the first, so the earlier entry wins; an empty list
    // yields end().
    const auto best = std::max_element(sources.begin(), sources.end(), [](const RealSource& a, const RealSource& b) {
        return a.priority < b.priority;
    });
    return best == sources.end() ? std::string() : best->name;
}

} // namespace qlaudio
