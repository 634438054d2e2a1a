// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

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
    Print,   ///< print the rates on standard output and exit, without a window (printRates)
    Error,   ///< print the error and a hint at --help, and exit unsuccessfully
};

/// How --print writes the rates.
enum class PrintFormat
{
    Text, ///< an aligned table (the default)
    Csv,  ///< the saved CSV file's records
    Json, ///< a JSON object
};

struct CommandLine
{
    CommandLineRequest request = CommandLineRequest::Run;
    QString error; ///< Turkish, for CommandLineRequest::Error only
    /// What the URL box starts with in place of the initial URL (a URL or a day, taken as typed
    /// into the box), or what --print prints; nothing when the line gives none.
    std::optional<QString> start;
    PrintFormat format = PrintFormat::Text; ///< for CommandLineRequest::Print
};

/// Looks for --help, --version and --print only, so that they can be answered before the
/// application object connects to the display. `arguments` are the program's as given, its name
/// first, Qt's own options (-platform, -style, ...) included: any other option or argument is
/// left to readCommandLine(). Help wins over version, version over print. Returns Run when none
/// is asked for.
CommandLineRequest informationRequest(const QStringList &arguments);

/// Reads the program's whole command line: the options, and at most one argument, the URL or day
/// to start with (or to print). For the window, that is once the application object has taken
/// Qt's own options out of it (QCoreApplication::arguments()). An unknown option, a second
/// argument, a format other than text, csv and json, and --format without --print give Error
/// with a Turkish message naming what is wrong.
CommandLine readCommandLine(const QStringList &arguments);

/// The Turkish usage text printed by --help: how to start `program`, its argument and its options.
QString helpText(const QString &program);

/// The line printed by --version: the program's name and version.
QString versionText();

/// Answers --help and --version on standard output from the program's arguments as main() gets
/// them, before the application object exists, so that they need no display. Returns the exit
/// status when it answered; none when the program goes on.
std::optional<int> answerInformationRequest(int argc, char *argv[]);

/// The program's arguments as main() gets them, its name first.
QStringList argumentsOf(int argc, char *argv[]);

/// The program's name for its messages: the file name of `program` (its first argument), or
/// "selvoran" when there is none.
QString programName(const QString &program);

/// Checks `line`, read from the command line the application object left (readCommandLine of
/// QCoreApplication::arguments(), whose first is `program`). Returns the exit status (2) after a
/// Turkish message on standard error when the program cannot run with it; none when it can.
std::optional<int> refuseBadCommandLine(const CommandLine &line, const QString &program);
