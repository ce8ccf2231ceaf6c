// SPDX-License-Identifier: MIT
#include "gnome_registration.h"

#include "clip_catalogue.h"
#include "ini_file.h"
#include "program_files.h"

#include <cstdlib>

namespace app {

namespace {

constexpr const char* kAnswerSection = "桌面快捷键";
constexpr const char* kAnswerKey = "GNOME";
constexpr const char* kButtonSection = "快捷键"; // the sound buttons' own shortcuts (own_shortcuts.h)

} // namespace

RegistrationAnswer storedRegistrationAnswer(const std::filesystem::path& settingsFile)
{
    // Any other text, including the empty value of a key never written, reads as None, so the
    // offer is made again.
    const std::string value = playback::readIniValue(settingsFile, kAnswerSection, kAnswerKey);
    if (value == "是")
        return RegistrationAnswer::Yes;
    if (value == "否")
        return RegistrationAnswer::No;
    return RegistrationAnswer::None;
}

void storeRegistrationAnswer(const std::filesystem::path& settingsFile, bool yes)
{
    playback::writeIniValue(settingsFile, kAnswerSection, kAnswerKey, yes ? "是" : "否");
}

std::map<int, std::string> storedButtonCombinations(const std::filesystem::path& settingsFile)
{
    std::map<int, std::string> combinations;
    // Buttons 1 to kClipCount are read as 按钮1, 按钮2 and so on; a button whose value is empty is
    // left out of the map rather than stored empty.
    for (int button = 1; button <= assets::kClipCount; ++button) {
        std::string text = playback::readIniValue(settingsFile, kButtonSection, "按钮" + std::to_string(button));
        if (!text.empty())
            combinations.emplace(button, std::move(text));
    }
    return combinations;
}

std::string commandLinePath()
{
    // The board runs inside the command line's own process (the front end loads it), so this names the command line.
    std::error_code error;
    // canonical resolves the /proc/self/exe link to the running executable's real path; if that
    // fails, the program directory joined with qinglan-sfx is used instead.
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    return error ? (playback::programDirectory() / "qinglan-sfx").string() : self.string();
}

std::string notGnomeReason()
{
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // An unset variable and a value that isGnomeDesktop rejects both yield a reason; when unset,
    // nothing follows the "=" in the message.
    if (!desktop || !hotkeys::gnome::isGnomeDesktop(desktop))
        return std::string("this is not a GNOME session (XDG_CURRENT_DESKTOP=") + (desktop ? desktop : "") + ")";
    return {};
}

void reportRegistration(const hotkeys::gnome::Registration& registration, std::FILE* out, std::FILE* err)
{
    for (const std::string& line : registration.refused)
        std::fprintf(err, "qinglan-sfx: not registered: %s\n", line.c_str());
    std::fprintf(out, "%zu GNOME custom shortcuts registered (Settings → Keyboard → Custom Shortcuts)\n",
                 registration.written.size());
}

int runRegistrationCommand(bool registering, std::FILE* out, std::FILE* err)
{
    // The GSettings store is created only inside a GNOME session; its unavailableReason then takes
    // the reason's place, empty when the store is usable.
    std::string reason = notGnomeReason();
    std::unique_ptr<hotkeys::gnome::ShortcutSettings> settings;
    if (reason.empty()) {
        settings = hotkeys::gnome::createGioShortcutSettings();
        reason = settings->unavailableReason();
    }
    if (!reason.empty()) {
        std::fprintf(err, "qinglan-sfx: cannot %s GNOME shortcuts: %s\n", registering ? "register" : "remove",
                     reason.c_str());
        // Returning here leaves the settings file untouched, so a failed command does not change
        // the stored answer.
        return 1;
    }
    const std::filesystem::path settingsFile = playback::settingsFilePath();
    if (registering) {
        // Registration takes the stored button combinations and the stored mute key from the same
        // section; removal needs neither.
        const auto shortcuts = hotkeys::gnome::boardShortcuts(
            storedButtonCombinations(settingsFile), playback::readIniValue(settingsFile, kButtonSection, "麦克风静音"));
        reportRegistration(hotkeys::gnome::registerShortcuts(*settings, shortcuts, commandLinePath()), out, err);
    } else {
        // The count removed is printed even when it is zero, and the answer is still stored as no.
        const int removed = hotkeys::gnome::unregisterShortcuts(*settings);
        std::fprintf(out, "%d GNOME custom shortcuts removed\n", removed);
    }
    // The board asks no more, and follows the choice on its next start.
    storeRegistrationAnswer(settingsFile, registering);
    return 0;
}

} // namespace app
