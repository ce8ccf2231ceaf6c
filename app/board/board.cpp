// SPDX-License-Identifier: MIT
#include "board.h"

#include "clip_catalogue.h"
#include "contact_info.h"
#include "output_devices.h"
#include "player.h"
#include "program_files.h"
#include "asset_store.h"
#include "window_description.h"

namespace app {

// This always plays the built-in clip, with the button's number used as the clip id.
// playButtonSound decides whether the user's own file plays instead.
void playButtonClip(Board& board, int clipId) { board.player->playClip(assets::clipBlob(clipId)); }

void stopPlayback(Board& board) { board.player->stopPlayback(); }

void applySliderVolume(Board& board, int sliderPosition) { board.player->applyVolume(sliderPosition); }

void installLibraryFile(const Board& board)
{
    // The file is written only when it is missing, but it is marked hidden on every call, so a
    // file that already exists is hidden as well.
    playback::writeLibraryFileIfMissing(board.libraryFile, assets::audioLibraryFile());
    playback::markLibraryFileHidden(board.libraryFile);
}

void listOutputs(Board& board, playback::DeviceListView& list) { playback::fillDeviceList(*board.audio, list); }

void openStoredOutput(Board& board, playback::DeviceListView& list)
{
    playback::openStartupDevice(*board.audio, list, board.settingsFile);
}

int setStartupVolume(Board& board)
{
    board.player->setCurrentVolume(kStartupVolume);
    // kStartupVolume is scaled to the slider's range and then truncated by the cast. For example,
    // a volume of 0.5 with a maximum of 100 gives position 50.
    return static_cast<int>(kStartupVolume * kSliderMaximum);
}

void switchOutput(Board& board, playback::DeviceListView& list)
{
    playback::switchDevice(*board.audio, list, board.settingsFile);
}

void closeOutput(Board& board) { board.audio->free(); }

std::string libraryFailureMessage(const std::string& libraryFile, const std::string& function)
{
    // This names both the library file and the missing function, and says the program will exit.
    return "无法从音频库文件“" + libraryFile + "”载入函数“" + function + "”，程序将退出。";
}

std::string contactText()
{
    // The first row is the prefix plus the messenger account, followed by CRLF and then the second
    // row.
    return std::string(contact::kContactLine1Prefix) + contact::kMessengerAccount + "\r\n" + contact::kContactLine2;
}

} // namespace app
