// SPDX-License-Identifier: MIT
#include "button_sounds.h"

#include "ini_file.h"

#include <condition_variable>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace playback {

std::string buttonSoundKey(int button) { return "按钮" + std::to_string(button); }

namespace {

// The checks in progress, by file, with whoever waits for each one's answer. Process-wide, as the disks are.
struct ChecksAside {
    std::mutex mutex;
    std::map<std::filesystem::path, std::vector<std::function<void(SoundFileProblem)>>> waiting;
};

ChecksAside& checksAside()
{
    static auto* checks = new ChecksAside; // never destroyed: a check may still hang while the process exits
    return *checks;
}

} // namespace

void checkSoundFileAside(const std::filesystem::path& file, std::function<void(SoundFileProblem)> answer)
{
    ChecksAside& checks = checksAside();
    {
        std::lock_guard lock(checks.mutex);
        auto& waiting = checks.waiting[file];
        waiting.push_back(std::move(answer));
        if (waiting.size() > 1)
            return; // its check runs already
    }
    // Captures the process-wide table by reference, which is never destroyed, and the file by
    // copy, since the detached thread can outlive this call and its caller's path.
    auto finish = [&checks, file](SoundFileProblem problem) {
        std::vector<std::function<void(SoundFileProblem)>> answers;
        {
            std::lock_guard lock(checks.mutex);
            // Taking the answers and erasing the entry under one lock means a call arriving after
            // this point starts a fresh check. The answers then run outside the lock, so an answer
            // that calls checkSoundFileAside again cannot deadlock on the mutex.
            answers = std::move(checks.waiting[file]);
            checks.waiting.erase(file);
        }
        for (const auto& answer : answers)
            if (answer)
                answer(problem);
    };
    try {
        std::thread([file, finish] { finish(checkSoundFile(file)); }).detach();
    } catch (const std::system_error&) {
        // No thread could be started: every waiter gathered so far hears Unreadable on this
        // thread, and the entry is cleared.
        finish(SoundFileProblem::Unreadable);
    }
}

SoundFileProblem checkSoundFileWithin(const std::filesystem::path& file, std::chrono::milliseconds patience)
{
    struct Answer {
        std::mutex mutex;
        std::condition_variable given;
        std::optional<SoundFileProblem> problem;
    };
    // Shared because the callback may run after this function has returned on timeout, and it
    // still needs the answer state to exist.
    auto answer = std::make_shared<Answer>();
    checkSoundFileAside(file, [answer](SoundFileProblem problem) {
        std::lock_guard lock(answer->mutex);
        answer->problem = problem;
        answer->given.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    // The predicate covers an answer that arrives before the wait begins, including the
    // synchronous Unreadable path, and any spurious wake-up.
    answer->given.wait_for(lock, patience, [&] { return answer->problem.has_value(); });
    // With patience 2000 ms and a hung disk this gives NotAnswering, while the check keeps
    // running; a later call for the same file joins that check.
    return answer->problem.value_or(SoundFileProblem::NotAnswering);
}

std::string soundFileProblemText(SoundFileProblem problem)
{
    switch (problem) {
    case SoundFileProblem::None:
        return {};
    case SoundFileProblem::Missing:
        return "找不到这个文件";
    case SoundFileProblem::Unreadable:
        return "无法读取这个文件";
    case SoundFileProblem::NotAudio:
        return "这不是可以播放的音频文件";
    case SoundFileProblem::NotAnswering:
        return "文件所在的磁盘没有响应";
    }
    return {};
}

ButtonSounds::ButtonSounds(std::filesystem::path settingsFile) : m_settingsFile(std::move(settingsFile)) {}

void ButtonSounds::load(int buttonCount)
{
    std::map<int, std::filesystem::path> sounds;
    for (int button = 1; button <= buttonCount; ++button) {
        const std::string path = readIniValue(m_settingsFile, kButtonSoundsSection, buttonSoundKey(button));
        if (!path.empty())
            sounds.emplace(button, pathFromUtf8(path));
    }
    // The map is built without the lock, so slow file reads block no reader. The swap drops every
    // button above buttonCount.
    std::lock_guard lock(m_mutex);
    m_sounds = std::move(sounds);
}

std::optional<std::filesystem::path> ButtonSounds::ownSound(int button) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sounds.find(button);
    return it == m_sounds.end() ? std::nullopt : std::optional(it->second);
}

SoundFileProblem ButtonSounds::choose(int button, const std::filesystem::path& file)
{
    std::error_code error; // an empty path, or no current folder: the check below then finds no file
    // With /home/u as the current folder, "sounds/./x.wav" becomes "/home/u/sounds/x.wav".
    const std::filesystem::path absolute = std::filesystem::absolute(file, error).lexically_normal();
    // Runs before m_mutex is taken, so waiting up to kChoosePatience holds up no other member.
    const SoundFileProblem problem = checkSoundFileWithin(absolute, kChoosePatience);
    if (problem != SoundFileProblem::None)
        return problem;
    std::lock_guard lock(m_mutex);
    // Stored as UTF-8 bytes so that load's pathFromUtf8 gives back the same path.
    writeIniValue(m_settingsFile, kButtonSoundsSection, buttonSoundKey(button), utf8Path(absolute),
                  ValueEncoding::Utf8);
    m_sounds[button] = absolute;
    return SoundFileProblem::None;
}

void ButtonSounds::restore(int button)
{
    std::lock_guard lock(m_mutex);
    // A button with no stored entry leaves the file untouched.
    removeIniValue(m_settingsFile, kButtonSoundsSection, buttonSoundKey(button));
    m_sounds.erase(button);
}

} // namespace playback
