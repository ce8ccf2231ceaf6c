// SPDX-License-Identifier: MIT
#pragma once

#include "gnome_shortcut_rules.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

// The board's shortcuts as GNOME custom shortcuts, as the command line and the board both do it: plain C++, so the
// program's front end runs it without loading the board.
namespace app {

// The user's answer to the offer, in 配置.ini: [桌面快捷键] GNOME=是 or 否; none until asked.
enum class RegistrationAnswer { None, Yes, No };
RegistrationAnswer storedRegistrationAnswer(const std::filesystem::path& settingsFile);
void storeRegistrationAnswer(const std::filesystem::path& settingsFile, bool yes);

// The sound buttons' own combinations as stored ([快捷键] 按钮7=Ctrl+Alt+K), by button.
std::map<int, std::string> storedButtonCombinations(const std::filesystem::path& settingsFile);

// The absolute path of the program's command line, which GNOME runs with the action.
std::string commandLinePath();

// Whether this is a GNOME session, or one line saying why not.
std::string notGnomeReason();

// Writes the shortcuts through settings and tells err, one line each, which keys were refused and by what; out gets
// one line of what was done.
void reportRegistration(const hotkeys::gnome::Registration& registration, std::FILE* out, std::FILE* err);

// --register-shortcuts (registering) or --unregister-shortcuts: exit 0 done, 1 not GNOME or no GSettings store.
int runRegistrationCommand(bool registering, std::FILE* out, std::FILE* err);

} // namespace app
