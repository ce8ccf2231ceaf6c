// SPDX-License-Identifier: MIT
#pragma once

#include "file_retry.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace app {

// The box shown when the program's folder takes no new file and the audio library is not there yet (UTF-8): names
// the folder and the two ways out.
std::string folderNotWritableMessage(const std::filesystem::path& folder);

// Tells the user of a settings file that could not be written, once per file and run: a pick that cannot be saved
// is made again and again, and one box is enough. The change still holds while the board runs, and the file keeps
// what it held. Safe from any thread.
class WriteFailureNotice {
public:
    // The text to show for this failure (UTF-8), or nothing when this file was already told about.
    std::optional<std::string> message(const std::filesystem::path& file, playback::WriteResult why);

private:
    std::mutex m_mutex;
    std::set<std::filesystem::path> m_told;
};

} // namespace app
