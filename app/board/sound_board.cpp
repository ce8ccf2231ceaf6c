// SPDX-License-Identifier: MIT
#include "sound_board.h"

#include "asset_store.h"
#include "button_sound.h"
#include "clip_catalogue.h"
#include "contact_info.h"
#include "monitor_output.h"
#include "output_devices.h"
#include "player.h"
#include "program_files.h"
#include "window_description.h"

namespace app {

// The start-up steps run before the sound is asked for, so that the press plays on an output they
// have opened; once isStarted reports true, this is only playButtonSound.
void pressSoundButton(SoundBoard& board, int button)
{
    if (!isStarted(board))
        finishStartup(board);
    playButtonSound(board, button);
}

// The clip's data comes from the asset store by its id; the player does the cut-off and restart.
void playButtonClip(SoundBoard& board, int clipId) { board.player->playClip(assets::clipBlob(clipId)); }

void stopPlayback(SoundBoard& board) { board.player->stopPlayback(); }

void applySliderVolume(SoundBoard& board, int sliderPosition) { board.player->applyVolume(sliderPosition); }

// The library file is marked hidden whatever outcome the install reports, so a file already there
// is hidden too. The outcome is returned unchanged for the front end to act on.
playback::LibraryFileOutcome installLibraryFile(const SoundBoard& board)
{
    const playback::LibraryFileOutcome outcome =
        playback::installLibraryFile(board.libraryFile, assets::audioLibraryFile());
    playback::markLibraryFileHidden(board.libraryFile);
    return outcome;
}

void listOutputs(SoundBoard& board, playback::DeviceListView& list) { playback::fillDeviceList(*board.audio, list); }

void openStoredOutput(SoundBoard& board, playback::DeviceListView& list)
{
    // The monitor first, so that it starts with the output.
    if (board.monitor)
        board.monitor->start();
    playback::openStartupDevice(*board.audio, list, board.settingsFile);
}

// Returns 50 for a volume of 1.0: the volume times the slider's maximum, cut to an int. This keeps
// the slider at its far end, in step with the volume the player was just given.
int setStartupVolume(SoundBoard& board)
{
    board.player->setCurrentVolume(kStartupVolume);
    return static_cast<int>(kStartupVolume * kSliderMaximum);
}

void switchOutput(SoundBoard& board, playback::DeviceListView& list)
{
    playback::switchDevice(*board.audio, list, board.settingsFile);
}

void closeOutput(SoundBoard& board) { board.audio->free(); }

// The file name and the function name go in as given, each between quote marks, with nothing
// escaped.
std::string libraryFailureMessage(const std::string& libraryFile, const std::string& function)
{
    return "无法从音频库文件“" + libraryFile + "”载入函数“" + function + "”，程序将退出。";
}

} // namespace app
