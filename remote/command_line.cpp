// SPDX-License-Identifier: MIT
#include "command_line.h"

#include "bus_names.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace remote {

namespace {

// Every parse error returns this shape: command Invalid with the reason and every other field left
// at its default, so a caller need only look at command.
CommandLine invalid(std::string why)
{
    CommandLine line;
    line.command = Command::Invalid;
    line.error = std::move(why);
    return line;
}

// Whether a space (ASCII or Unicode) starts at text[at]; its length in bytes in *length.
bool isSpaceAt(std::string_view text, std::size_t at, std::size_t* length)
{
    // The ASCII range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and
    // carriage return. at must lie inside text, because text[at] is read before anything else.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == ' ' || (byte >= '\t' && byte <= '\r')) {
        *length = 1;
        return true;
    }
    // The UTF-8 spaces beyond ASCII a caption may be typed with: no-break, en/em..., ideographic and the like.
    static constexpr std::string_view kWide[] = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
        "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
        "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    // substr stops at the end of text, so a wide space cut short by the end compares unequal
    // instead of reading past it. The first entry that matches sets *length.
    for (std::string_view space : kWide) {
        if (text.substr(at, space.size()) == space) {
            *length = space.size();
            return true;
        }
    }
    return false;
}

// Leading spaces come off one at a time from the front. For the back, each pass tries the last 1,
// 2 and 3 bytes and removes them only when a space starts there whose length is exactly that many
// bytes, so the tail bytes of a longer character are never taken for a space. For example, "  7
// \t" becomes "7".
std::string trimmed(std::string_view text)
{
    std::size_t length = 0;
    while (!text.empty() && isSpaceAt(text, 0, &length))
        text.remove_prefix(length);
    bool trailing = true;
    while (!text.empty() && trailing) {
        trailing = false;
        for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            if (isSpaceAt(text, text.size() - back, &length) && length == back) {
                text.remove_suffix(back);
                trailing = true;
                break;
            }
        }
    }
    return std::string(text);
}

// A whole decimal int, with an optional sign; false for anything else, including numbers too large for an int.
bool toInt(const std::string& text, int* value)
{
    // strtol would skip leading whitespace itself, so it is refused here. Trailing whitespace
    // fails the end check below. A leading '+' or '-' is accepted.
    if (text.empty() || text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))
        return false;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // Refused: an overflow that strtol reports through errno; anything left after the digits
    // ("3x", or no digits at all, where end stays at the start); and a long that does not fit an
    // int where long is wider.
    if (errno != 0 || end != text.c_str() + text.size() || number < INT_MIN || number > INT_MAX)
        return false;
    *value = static_cast<int>(number);
    return true;
}

// A caption without the function key named at its end ("段子笑声" for "段子笑声F5"); as it is when it names none.
std::string_view withoutKeyHint(std::string_view caption)
{
    // Tries F1 to F24 as the suffix. A longer key is not shadowed by a shorter one: "…F12" ends in
    // "12", not "F1", so only key 12 matches it. A caption that is nothing but the hint, such as
    // "F5", fails the size check and is kept whole.
    for (int key = 1; key <= 24; ++key) {
        std::string hint = "F"; // appended: GCC 12 warns falsely (-Wrestrict) on "F" + std::string&&
        hint += std::to_string(key);
        if (caption.size() > hint.size() && caption.ends_with(hint))
            return caption.substr(0, caption.size() - hint.size());
    }
    return caption;
}

// One slot per option; the slots index the values array of parseCommandLine, and kSlots is its
// size. "help" and "h" share kHelp, so both count as the same action.
enum Slot {
    kPlay,
    kStop,
    kToggle,
    kShow,
    kList,
    kHelp,
    kVersion,
    kShortcuts,
    kRegister,
    kUnregister,
    kMic,
    kMute,
    kUnmute,
    kToggleMute,
    kSlots
};

// takesValue decides whether the option consumes a value, either inline after '=' or as the next
// argument, or must be given bare.
struct Option {
    std::string_view name;
    Slot slot;
    bool takesValue;
};

// clang-format off
constexpr Option kOptions[] = {
    {"play", kPlay, true},  {"stop", kStop, false},       {"toggle", kToggle, false},
    {"show", kShow, false}, {"list", kList, false},       {"help", kHelp, false},
    {"h", kHelp, false},    {"version", kVersion, false}, {"shortcuts", kShortcuts, true},
    {"register-shortcuts", kRegister, false}, {"unregister-shortcuts", kUnregister, false},
    // The board's microphone.
    {"mic", kMic, true},
    {"mute", kMute, false},
    {"unmute", kUnmute, false},
    {"toggle-mute", kToggleMute, false},
};
// clang-format on

} // namespace

// The Linux text adds --shortcuts, --mic and the two GNOME shortcut actions. The Windows text
// leaves those out and words --mute for the picked output instead. The action list, --toggle-mute,
// --help and --version are shared.
std::string usageText(Platform platform)
{
    const bool forLinux = platform == Platform::Linux;
    std::string text = forLinux ? "Usage: qinglan-sfx [--shortcuts=auto|x11|portal|none]   start the sound board\n"
                                  "       qinglan-sfx ACTION                             control the board that runs\n"
                                : "Usage: qinglan-sfx          start the sound board, or show the one that runs\n"
                                  "       qinglan-sfx ACTION   control the board that runs\n";
    text += "\n"
            "Actions:\n"
            "  --play N|CAPTION  play sound button N (1 to 90), or the first button with that caption\n"
            "                    (the key at its end, as in F5, may be left out)\n"
            "  --stop            stop the effect that is playing\n"
            "  --toggle          hide the window, or show it when hidden\n"
            "  --show            show and raise the window\n"
            "  --list            print the number and caption of every sound button\n";
    if (forLinux) {
        text += "  --mic=on|off      switch the board's microphone (青岚音效 麦克风) on or off\n"
                "  --mute, --unmute  mute or unmute the real microphone in the board's microphone\n";
    } else {
        text += "  --mute, --unmute  mute or unmute the real microphone passed into the picked output\n";
    }
    text += "  --toggle-mute     mute it when unmuted, unmute it when muted\n";
    text += "  --help            print this text\n"
            "  --version         print the program's version\n"
            "\n";
    if (forLinux) {
        text += "GNOME without the global-shortcuts portal (before GNOME 48):\n"
                "  --register-shortcuts    make the board's shortcuts GNOME custom shortcuts\n"
                "  --unregister-shortcuts  remove the custom shortcuts the board made\n"
                "\n"
                "Exit status: 0 done, 1 no board is running (or not GNOME), 2 bad arguments.\n";
    } else {
        text += "Exit status: 0 done, 1 no board is running (or it does not answer), 2 bad arguments.\n";
    }
    return text;
}

std::string noBoardText()
{
    return "no sound board is running in this session; start qinglan-sfx without arguments first.";
}

std::string noCaptionText(const std::string& caption)
{
    return "No sound button has the caption '" + caption + "' (--list shows them).";
}

// One tab-separated line per button, each ending in a newline. With a desktop key, the own-file
// column is written even when empty, so the key stays in the fourth column: {3, "x", "", "F5"}
// gives "3\tx\t\tF5\n".
std::string buttonListText(const std::vector<ListedButton>& buttons)
{
    std::string text;
    for (const ListedButton& button : buttons) {
        text += std::to_string(button.number) + "\t" + button.caption;
        if (button.desktopKey)
            text += "\t" + button.ownFile + "\t" + *button.desktopKey;
        else if (!button.ownFile.empty())
            text += "\t" + button.ownFile;
        text += "\n";
    }
    return text;
}

std::string invalidButtonText(int button)
{
    return "There is no sound button " + std::to_string(button) + ": the buttons are numbered " +
           std::to_string(kFirstButton) + " to " + std::to_string(kLastButton) + ".";
}

// Two passes: every button is compared whole before any is compared without its key hint, so an
// exact caption on a later button wins over a hint match on an earlier one. Within a pass, the
// first button in the vector wins.
int buttonWithCaption(const std::vector<ButtonCaption>& buttons, const std::string& caption)
{
    for (const bool whole : {true, false}) {
        for (const ButtonCaption& button : buttons) {
            if ((whole ? std::string_view(button.caption) : withoutKeyHint(button.caption)) == caption)
                return button.number;
        }
    }
    return 0;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    std::vector<std::string> values[kSlots]; // one entry per time an option is given: its value, or "" for a flag
    std::vector<std::string> positional;
    bool optionsEnded = false;
    // Starts at 1 because arguments[0] is the program name. Anything shorter than two bytes or not
    // starting with '-' is kept as positional and rejected after the loop; this includes a lone
    // "-" and everything after "--".
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name(argument);
        // One dash or two make no difference: "-h", "--h", "-play=3" and "--play=3" all name their
        // option. "---x" leaves "-x", which names none.
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool inlineValue = equals != std::string_view::npos;
        const std::string_view value = inlineValue ? name.substr(equals + 1) : std::string_view();
        if (inlineValue)
            name = name.substr(0, equals);

        const Option* option = nullptr;
        // The names are distinct, so keeping the last match keeps the only one. There is no prefix
        // matching, so "--pl" is unknown.
        for (const Option& candidate : kOptions)
            option = candidate.name == name ? &candidate : option;
        if (option == nullptr)
            return invalid("Unknown option '" + std::string(name) + "'.");
        // A value in the next argument is taken whatever it looks like: "--play --stop" plays a
        // button captioned "--stop". An empty inline value, as in "--play=", is stored as given
        // and judged later.
        if (option->takesValue) {
            if (inlineValue)
                values[option->slot].emplace_back(value);
            else if (i + 1 < arguments.size())
                values[option->slot].push_back(arguments[++i]);
            else
                return invalid("Missing value after '" + argument + "'.");
        } else {
            // The message quotes the argument only up to '=', so "--stop=1" reports '--stop'.
            if (inlineValue)
                return invalid("Unexpected value after '" + argument.substr(0, argument.find('=')) + "'.");
            // A flag records an empty entry, so counting entries counts repeats: "--stop --stop"
            // counts as two actions.
            values[option->slot].emplace_back();
        }
    }
    // This is reported only once every option has parsed, so an unknown option or a missing value
    // anywhere wins over a stray argument.
    if (!positional.empty())
        return invalid("Unexpected argument '" + positional.front() + "'.");

    // clang-format off
    constexpr std::pair<Slot, Command> kActions[] = {
        {kPlay, Command::Play}, {kStop, Command::Stop}, {kToggle, Command::Toggle},   {kShow, Command::Show},
        {kList, Command::List}, {kHelp, Command::Help}, {kVersion, Command::Version},
        {kRegister, Command::RegisterShortcuts}, {kUnregister, Command::UnregisterShortcuts},
        {kMic, Command::Microphone}, {kMute, Command::Mute}, {kUnmute, Command::Unmute},
        {kToggleMute, Command::ToggleMute},
    };
    // clang-format on
    CommandLine line;
    // given adds up the entries of every action slot. --shortcuts is no action and never adds to
    // it. With exactly one entry, line.command is that action; with none, it stays StartBoard.
    std::size_t given = 0;
    for (const auto& [slot, command] : kActions) {
        if (!values[slot].empty()) {
            line.command = command;
            given += values[slot].size();
        }
    }
    if (given > 1)
        return invalid("Give one action at a time.");

    // Checked after the action count, so --shortcuts is valid only with no action and only once.
    // "--shortcuts=" is refused as empty.
    const std::vector<std::string>& shortcutValues = values[kShortcuts];
    if (shortcutValues.size() > 1)
        return invalid("Give --shortcuts once.");
    if (!shortcutValues.empty()) {
        if (line.command != Command::StartBoard)
            return invalid("--shortcuts is for starting the board, not with an action.");
        line.shortcuts = shortcutValues.front();
        if (line.shortcuts.empty())
            return invalid("--shortcuts needs a value: auto, x11, portal or none.");
    }

    // values[kMic] is not empty here, because the command was set only from a non-empty slot. The
    // value is trimmed first, so "--mic= on " counts as on. The comparison is case-sensitive, so
    // "ON" is refused.
    if (line.command == Command::Microphone) {
        const std::string state = trimmed(values[kMic].front());
        if (state != "on" && state != "off")
            return invalid("--mic needs on or off.");
        line.micOn = state == "on";
    }

    // A whole number selects by number and must lie in range, so "--play 0" gets the range
    // message. Anything else that is not blank is a caption; that includes "3x" and numbers too
    // large for an int, which toInt refuses. Only input that is empty after trimming is an error.
    if (line.command == Command::Play) {
        const std::string target = trimmed(values[kPlay].front());
        int button = 0;
        if (toInt(target, &button)) {
            if (button < kFirstButton || button > kLastButton)
                return invalid(invalidButtonText(button));
            line.button = button;
        } else if (target.empty()) {
            return invalid("--play needs a button number (1 to 90) or a caption.");
        } else {
            line.caption = target;
        }
    }
    return line;
}

} // namespace remote
