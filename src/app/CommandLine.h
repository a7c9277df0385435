#pragma once
// The command line of vemo:
//   vemo [--home DIR] [--show-screen NAME|N]  opens the main window (the show on that screen)
//   vemo [--home DIR] --help | --version
//   vemo [--home DIR] <command> [args]  runs a headless command of the command table
// Exit status: 0 ok, 1 a failure the command reported, 2 a usage error.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace vemo::app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Command {
    QString name;   // what follows "vemo" on the command line, e.g. "scan"
    QString usage;  // one help line after "vemo ": arguments and what the command does
    // Runs with a QCoreApplication and the application folder set; gets the arguments after
    // the command name and returns the exit status.
    std::function<int(const QStringList& args)> run;
};

// The headless commands of the program, in the order the help lists them (Cli.cpp).
const std::vector<Command>& commandTable();

struct CommandLine {
    enum Kind { Gui, Help, Version, Run, UsageError };
    Kind kind = Gui;
    QString home;                     // --home DIR, empty when absent
    QString showScreen;               // Gui: --show-screen NAME|N, empty when absent
    const Command* command = nullptr; // Run: the command to run
    QStringList args;                 // Run: its arguments
    QString error;                    // UsageError: what was wrong
};

// args without the program name.
CommandLine parseCommandLine(QStringList args, const std::vector<Command>& table);
// folderInUse: the line that says which folder the files live in (none when empty).
QString helpText(const std::vector<Command>& table, const QString& folderInUse = {});

// Prints the help, the version or the usage error, or runs the command; returns the exit status.
// The application folder must already be set.
int runHeadless(const CommandLine& line, const std::vector<Command>& table, QTextStream& out,
                QTextStream& err);

}  // namespace vemo::app
