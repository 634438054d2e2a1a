#pragma once

#include <optional>

#include <QString>
#include <QStringList>

/// What the command line asks of the program.
enum class CommandLineRequest
{
    Run,     ///< open the window
    Help,    ///< print helpText() and exit
    Version, ///< print versionText() and exit
    Error,   ///< print the error and a hint at --help, and exit unsuccessfully
};

struct CommandLine
{
    CommandLineRequest request = CommandLineRequest::Run;
    QString error; ///< Turkish, for CommandLineRequest::Error only
    /// What the URL box starts with in place of the initial URL (a URL or a day, taken as typed
    /// into the box); nothing when the line gives none.
    std::optional<QString> start;
};

/// Looks for --help and --version only, so that they can be answered before the application
/// object connects to the display. `arguments` are the program's as given, its name first,
/// Qt's own options (-platform, -style, ...) included: any other option or argument is left to
/// readCommandLine(). Help wins over version. Returns Run when neither is asked for.
CommandLineRequest informationRequest(const QStringList &arguments);

/// Reads the program's whole command line once the application object has taken Qt's own
/// options out of it (QCoreApplication::arguments()): the options, and at most one argument, the
/// URL or day to start with. An unknown option or a second argument gives Error with a Turkish
/// message naming it.
CommandLine readCommandLine(const QStringList &arguments);

/// The Turkish usage text printed by --help: how to start `program`, its argument and its options.
QString helpText(const QString &program);

/// The line printed by --version: the program's name and version.
QString versionText();

/// Answers --help and --version on standard output from the program's arguments as main() gets
/// them, before the application object exists, so that they need no display. Returns the exit
/// status when it answered; none when the program goes on.
std::optional<int> answerInformationRequest(int argc, char *argv[]);

/// Checks `line`, read from the command line the application object left (readCommandLine of
/// QCoreApplication::arguments(), whose first is `program`). Returns the exit status after a
/// Turkish message on standard error when the program cannot run with it; none when it can.
std::optional<int> refuseBadCommandLine(const CommandLine &line, const QString &program);
