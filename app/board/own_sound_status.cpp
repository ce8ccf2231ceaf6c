// SPDX-License-Identifier: MIT
#include "own_sound_status.h"

#include "button_sound.h"
#include "player.h"
#include "sound_board.h"

#include <utility>

namespace app {

OwnSoundStatus::OwnSoundStatus(const SoundBoard& board, Hooks hooks) : m_board(board), m_hooks(std::move(hooks)) {}

void OwnSoundStatus::refresh(int button, std::optional<bool> played)
{
    const auto own = m_board.buttonSounds ? m_board.buttonSounds->ownSound(button) : std::nullopt;
    const int wait = awaitAnswer(button);
    if (!own || played == true) {
        answered(button, wait);
        show(button, own, playback::SoundFileProblem::None);
        return;
    }
    // The answer comes on the checking thread, which may outlive this object: it holds its own copy of the hook that
    // brings it back, and that hook drops it once the window has gone.
    m_hooks.checkAside(*own,
                       [post = m_hooks.postToGuiThread, this, button, own, wait](playback::SoundFileProblem problem) {
                           post([this, button, own, wait, problem] {
                               if (answered(button, wait))
                                   show(button, own, problem);
                           });
                       });
    sayWhenSilent(button, wait);
}

void OwnSoundStatus::await(int button) { sayWhenSilent(button, awaitAnswer(button)); }

int OwnSoundStatus::awaitAnswer(int button) { return ++m_waits[button]; }

bool OwnSoundStatus::answered(int button, int wait)
{
    if (m_waits[button] != wait)
        return false;
    m_waits[button] = wait + 1; // no later "does not answer" replaces what this answer shows
    return true;
}

void OwnSoundStatus::sayWhenSilent(int button, int wait)
{
    m_hooks.startTimer(button, playback::Player::kFilePatience, [this, button, wait] {
        if (m_waits[button] == wait && m_board.buttonSounds)
            show(button, m_board.buttonSounds->ownSound(button), playback::SoundFileProblem::NotAnswering);
    });
}

void OwnSoundStatus::show(int button, const std::optional<std::filesystem::path>& own,
                          playback::SoundFileProblem problem)
{
    m_hooks.showTooltip(button, ownSoundTooltip(own, problem));
}

} // namespace app
