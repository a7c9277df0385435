// The command line of pord2vemo: the same run as the window's button, answered by arguments.
#include "migrate/Pord2Vemo.h"

#include "platform/AppFolder.h"

namespace vemo::migrate {

namespace {

// The dialogs of a run answered by the arguments: texts are printed, the warning is answered
// Yes (--yes) and the folder question with --pord.
class PrintingDialogs : public platform::Dialogs {
public:
    // The print function is kept by reference, not copied, so it must outlive this object;
    // runCommandLine passes its own parameter, which does.
    PrintingDialogs(QString pordFolder, const std::function<void(const QString&)>& print)
        : pordFolder_(std::move(pordFolder)), print_(print)
    {
    }
    bool askYesNo(const QString&, const QString& warning, platform::MessageIcon, platform::Preselect) override
    {
        // The warning is still printed, so the output shows what was agreed to. The answer can be
        // fixed because runCommandLine builds this object only after it has seen --yes.
        print_(warning);
        return true;  // --yes
    }
    QString askText(const QString&, const QString& prompt, const QString&) override
    {
        print_(prompt + QStringLiteral(": ") + pordFolder_);
        return pordFolder_;
    }
    void message(const QString&, const QString& text, platform::MessageIcon) override { print_(text); }

private:
    QString pordFolder_;
    const std::function<void(const QString&)>& print_;
};

}  // namespace

QString usageText()
{
    return QStringLiteral(
        "usage: pord2vemo                                 open the window\n"
        "       pord2vemo --pord DIR --yes [--home DIR]   migrate without dialogs\n"
        "\n"
        "Moves the videos of the pord library in DIR (DIR/db/musiclist.txt, DIR/src/<number>)\n"
        "to change_pord2vemo/<first two digits>/<title>.flv in the tool's folder (or in the\n"
        "folder given with --home). Songs that cannot be moved are listed in err.txt there.\n"
        "--yes confirms the warning the window would ask. Exit status: 0 every song moved,\n"
        "1 a failure was reported, 2 a usage error.");
}

int runCommandLine(QStringList args, const std::function<void(const QString&)>& print,
                   const std::function<void(const QString&)>& printError)
{
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        print(usageText());
        return 0;
    }
    // Takes --home and its folder out of args; the loop below would refuse them as unknown.
    auto home = platform::takeHomeArgument(args);
    if (!home) {
        printError(home.message());
        printError(usageText());
        return 2;
    }
    QString pordFolder;
    bool yes = false;
    // A --pord that comes last or has an empty value matches no branch but the final one and ends
    // with status 2. When --pord is repeated, the last value counts.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--yes") || a == QLatin1String("-y")) {
            yes = true;
        } else if (a == QLatin1String("--pord") && i + 1 < args.size() && !args.at(i + 1).isEmpty()) {
            pordFolder = args.at(++i);
        } else if (a.startsWith(QLatin1String("--pord=")) && a.size() > 7) {
            // 7 is the length of "--pord=": the argument "--pord=/a" has 9 characters and gives
            // "/a".
            pordFolder = a.mid(7);
        } else {
            printError(QStringLiteral("unknown or incomplete argument: ") + a);
            printError(usageText());
            return 2;
        }
    }
    if (pordFolder.isEmpty()) {
        printError(QStringLiteral("--pord DIR is needed"));
        printError(usageText());
        return 2;
    }
    if (!yes) {
        printError(QStringLiteral("--yes is needed: the videos are moved, not copied"));
        printError(usageText());
        return 2;
    }
    // Set only after the arguments have passed, so a usage error leaves the application folder as
    // it was, and before the run, which gets the folder from appFolder().
    if (!home->isEmpty())
        platform::setAppFolder(*home);

    PrintingDialogs dialogs(pordFolder, print);
    const RunResult run = runUpdateNow(dialogs, platform::appFolder());
    // Every other outcome, whatever its reason, gives 1; 2 stays reserved for usage errors.
    return run.outcome == RunOutcome::Succeeded ? 0 : 1;
}

}  // namespace vemo::migrate
