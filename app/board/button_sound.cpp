// SPDX-License-Identifier: MIT
#include "button_sound.h"

#include "player.h"
#include "sound_board.h"

namespace app {

namespace {

// Only the last path component is kept, as UTF-8 text, for tooltips.
std::string fileName(const std::filesystem::path& path) { return playback::utf8Path(path.filename()); }

} // namespace

void playButtonSound(SoundBoard& board, int button)
{
    const auto own = board.buttonSounds ? board.buttonSounds->ownSound(button) : std::nullopt;
    // If there is no buttonSounds or this button has no sound of its own, the built-in clip plays.
    if (!own) {
        playButtonClip(board, button);
        return;
    }
    // ownSoundAsked runs before playback begins. The completion copies ownSoundPlayed as it is
    // now, so a hook set later is not the one called, and an empty one is skipped.
    if (board.ownSoundAsked)
        board.ownSoundAsked(button);
    // The answer goes to the callback as it is now, whatever becomes of the board meanwhile.
    board.player->playFile(playback::utf8Path(*own), [played = board.ownSoundPlayed, button](bool opened) {
        if (played)
            played(button, opened);
    });
}

std::string ownSoundRefusal(const std::string& fileName, playback::SoundFileProblem problem)
{
    return "“" + fileName + "”：" + playback::soundFileProblemText(problem) + "。按钮的音效没有更换。";
}

std::string ownSoundTooltip(const std::optional<std::filesystem::path>& ownSound, playback::SoundFileProblem problem)
{
    if (!ownSound)
        return {};
    // A playable file shows only its name. Otherwise a second line gives the problem and says the
    // button is silent for now.
    if (problem == playback::SoundFileProblem::None)
        return fileName(*ownSound);
    return fileName(*ownSound) + "\n" + playback::soundFileProblemText(problem) + "，这个按钮暂时不发声";
}

} // namespace app
