// SPDX-License-Identifier: MIT
#include "program_files.h"

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace playback {

std::filesystem::path libraryFilePath() { return programDirectory() / "bass.dll"; }

// A UTF-8 literal: a plain one would be read in the system's code page on Windows.
std::filesystem::path settingsFilePath() { return programDirectory() / u8"配置.ini"; }

bool isOwnLibrary(std::string_view fileBytes)
{
    // Export names are stored whole and ended by a zero byte, in PE's export name table and in ELF's string table.
    constexpr std::string_view kMarker{"qlaudio_live_streams\0", 21};
    const bool executable = fileBytes.starts_with("MZ") || fileBytes.starts_with("\x7f"
                                                                                 "ELF");
    return executable && fileBytes.find(kMarker) != std::string_view::npos;
}

namespace {

// Libraries are a few MiB; a larger file is nothing we wrote and is not read whole.
constexpr std::uintmax_t kLargestLibrary = std::uintmax_t{64} << 20;

enum class Found { Nothing, Ours, OurOtherBuild, Foreign };

Found lookAt(const std::filesystem::path& path, std::string_view ours)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return Found::Nothing;
    if (status.type() != std::filesystem::file_type::regular)
        return Found::Foreign; // a directory, a link: something of the user's
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kLargestLibrary)
        return Found::Foreign;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.eof() && in.fail())
        return Found::Foreign; // unreadable: left as it is, and the loader tells what it finds
    if (bytes == ours)
        return Found::Ours;
    return isOwnLibrary(bytes) ? Found::OurOtherBuild : Found::Foreign;
}

} // namespace

LibraryFileOutcome installLibraryFile(const std::filesystem::path& path, const assets::EmbeddedBlob* library)
{
    const std::int32_t length = assets::blobLength(library);
    if (length < 0)
        return LibraryFileOutcome::Failed;
    const std::string_view ours(reinterpret_cast<const char*>(assets::blobBytes(library)),
                                static_cast<std::size_t>(length));
    const Found found = lookAt(path, ours);
    switch (found) {
    case Found::Ours:
        return LibraryFileOutcome::Ready;
    case Found::Foreign:
        return LibraryFileOutcome::Foreign;
    case Found::Nothing:
    case Found::OurOtherBuild:
        break;
    }
    const bool replace = found == Found::OurOtherBuild;
    const WriteResult result =
        retryWhileBusy([&] { return placeLibraryFile(path, ours, replace); },
                       [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
    if (result == WriteResult::Written)
        return LibraryFileOutcome::Ready;
    if (replace)
        return LibraryFileOutcome::Kept;
    // Another instance may have put the file there meanwhile: as good as ours.
    if (lookAt(path, ours) == Found::Ours)
        return LibraryFileOutcome::Ready;
    return result == WriteResult::Denied ? LibraryFileOutcome::FolderNotWritable : LibraryFileOutcome::Failed;
}

} // namespace playback
