// SPDX-License-Identifier: MIT
#include "command_line.h"

#include "board_service.h"

#include <QCommandLineParser>

namespace remote {

namespace {

CommandLine invalid(QString why)
{
    CommandLine line;
    line.command = Command::Invalid;
    line.error = std::move(why);
    return line;
}

} // namespace

QString usageText()
{
    return QStringLiteral("Usage: qinglan-sfx [--shortcuts=auto|x11|portal|none]   start the sound board\n"
                          "       qinglan-sfx ACTION                             control the board that runs\n"
                          "\n"
                          "Actions:\n"
                          "  --play N|CAPTION  play sound button N (1 to 90), or the first button with that caption\n"
                          "  --stop            stop the effect that is playing\n"
                          "  --toggle          hide the window, or show it when hidden\n"
                          "  --show            show and raise the window\n"
                          "  --list            print the number and caption of every sound button\n"
                          "  --help            print this text\n"
                          "  --version         print the program's version\n"
                          "\n"
                          "Exit status: 0 done, 1 no board is running, 2 bad arguments.\n");
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption play(QStringLiteral("play"), QString(), QStringLiteral("N|CAPTION"));
    const QCommandLineOption stop(QStringLiteral("stop"));
    const QCommandLineOption toggle(QStringLiteral("toggle"));
    const QCommandLineOption show(QStringLiteral("show"));
    const QCommandLineOption list(QStringLiteral("list"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption shortcuts(QStringLiteral("shortcuts"), QString(), QStringLiteral("MODE"));
    parser.addOptions({play, stop, toggle, show, list, help, version, shortcuts});

    if (!parser.parse(arguments))
        return invalid(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return invalid(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    const std::pair<const QCommandLineOption*, Command> actions[] = {
        {&play, Command::Play}, {&stop, Command::Stop}, {&toggle, Command::Toggle},   {&show, Command::Show},
        {&list, Command::List}, {&help, Command::Help}, {&version, Command::Version},
    };
    CommandLine line;
    int given = 0;
    for (const auto& [option, command] : actions) {
        const qsizetype times =
            parser.values(*option).size() + (option->valueName().isEmpty() && parser.isSet(*option));
        if (times > 0) {
            line.command = command;
            given += static_cast<int>(times);
        }
    }
    if (given > 1)
        return invalid(QStringLiteral("Give one action at a time."));

    const QStringList shortcutValues = parser.values(shortcuts);
    if (shortcutValues.size() > 1)
        return invalid(QStringLiteral("Give --shortcuts once."));
    if (!shortcutValues.isEmpty()) {
        if (line.command != Command::StartBoard)
            return invalid(QStringLiteral("--shortcuts is for starting the board, not with an action."));
        line.shortcuts = shortcutValues.first();
        if (line.shortcuts.isEmpty())
            return invalid(QStringLiteral("--shortcuts needs a value: auto, x11, portal or none."));
    }

    if (line.command == Command::Play) {
        const QString target = parser.value(play).trimmed();
        bool number = false;
        const int button = target.toInt(&number);
        if (number) {
            if (button < kFirstButton || button > kLastButton)
                return invalid(invalidButtonMessage(button));
            line.button = button;
        } else if (target.isEmpty()) {
            return invalid(QStringLiteral("--play needs a button number (1 to 90) or a caption."));
        } else {
            line.caption = target;
        }
    }
    return line;
}

} // namespace remote
