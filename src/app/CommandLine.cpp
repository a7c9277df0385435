/*
 * Turns the argument list into one CommandLine value and then acts on it. parseCommandLine takes
 * the leading options off the front in a fixed order, then expects nothing, a help or version
 * option, or a command name from the table. runHeadless switches on the resulting kind and returns
 * the exit status. A Run line keeps a pointer into the table, so the table must outlive it.
 */
#include "app/CommandLine.h"

#include "app/SettingsStore.h"
#include "platform/AppFolder.h"

namespace vemo::app {

CommandLine parseCommandLine(QStringList args, const std::vector<Command>& table)
{
    CommandLine line;
    auto home = platform::takeHomeArgument(args);
    if (!home) {
        line.kind = CommandLine::UsageError;
        line.error = home.message();
        return line;
    }
    line.home = *home;
    // --show-screen NAME|N: the show's screen for this run; the windows alone use it.
    while (!args.isEmpty() && (args.first() == QLatin1String("--show-screen") ||
                               args.first().startsWith(QLatin1String("--show-screen=")))) {
        // Both spellings end up in value: "--show-screen=2" leaves "2" after the 14-character
        // prefix is cut, while the bare "--show-screen" is shorter than that, gives an empty
        // string and takes the next argument instead. When the option is repeated, the last value
        // wins.
        const QString option = args.takeFirst();
        QString value = option.mid(QLatin1String("--show-screen=").size());
        if (option == QLatin1String("--show-screen"))
            value = args.isEmpty() ? QString() : args.takeFirst();
        // Catches a missing value as well as a blank one, such as "--show-screen=" or the bare
        // option at the end of the line.
        if (value.trimmed().isEmpty()) {
            line.kind = CommandLine::UsageError;
            line.error = QStringLiteral("--show-screen には画面の名前か番号が要ります");
            return line;
        }
        line.showScreen = value.trimmed();
    }
    // Whatever is left here is a command or another option, so "--show-screen 2 scan" is refused
    // even though scan exists.
    if (!line.showScreen.isEmpty() && !args.isEmpty()) {
        line.kind = CommandLine::UsageError;
        line.error = QStringLiteral("--show-screen はウィンドウを開くときにだけ使えます");
        return line;
    }
    // kind still has its initial value Gui, which is how a start without a command is recognised.
    if (args.isEmpty())
        return line;

    const QString first = args.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        line.kind = CommandLine::Help;
    } else if (first == QLatin1String("--version")) {
        line.kind = CommandLine::Version;
    } else if (first.startsWith(QLatin1Char('-'))) {
        // Must come after the known options, because they begin with a dash too.
        line.kind = CommandLine::UsageError;
        line.error = QStringLiteral("不明なオプション: ") + first;
        return line;
    } else {
        for (const Command& c : table) {
            if (c.name == first) {
                line.kind = CommandLine::Run;
                line.command = &c;
                // The command gets the rest unexamined: in "vemo scan --help" the --help is scan's
                // to interpret.
                line.args = args;
                return line;
            }
        }
        line.kind = CommandLine::UsageError;
        line.error = QStringLiteral("不明なコマンド: ") + first;
        return line;
    }
    // Only help and version reach this point. An extra argument overrides the kind set above, so
    // "--version x" is a usage error and prints no version.
    if (!args.isEmpty()) {
        line.kind = CommandLine::UsageError;
        line.error = QStringLiteral("余分な引数: ") + args.join(QLatin1Char(' '));
    }
    return line;
}

QString helpText(const std::vector<Command>& table, const QString& folderInUse)
{
    QString text = QStringLiteral(
        "使い方: vemo [--home DIR] [--show-screen 画面] | [--home DIR] [コマンド [引数...]]\n"
        "\n"
        "コマンドを付けずに起動するとメインウィンドウを開きます。\n"
        "\n"
        "オプション:\n"
        "  --home DIR   アプリケーションフォルダを DIR にします\n"
        "               (movies, system, web はこの中。既定はプログラムファイルのあるフォルダ、\n"
        "               そこに書き込めないとき (インストールしたとき) は $XDG_DATA_HOME/vemo、\n"
        "               XDG_DATA_HOME がなければ ~/.local/share/vemo)\n"
        "  --show-screen 画面\n"
        "               この起動のあいだ、ショーをこの画面に出します (名前 HDMI-1 などか、\n"
        "               1 から数えた番号。システム構成の「表示画面」より優先。既定は自動:\n"
        "               画面が二つ以上あればメインウィンドウのない画面)\n"
        "  --help       この説明を表示します\n"
        "  --version    プログラムのバージョンを表示します\n");
    if (!folderInUse.isEmpty())
        text += QStringLiteral("\n使用中のフォルダ: ") + folderInUse + QLatin1Char('\n');
    if (!table.empty()) {
        text += QStringLiteral("\nコマンド:\n");
        for (const Command& c : table)
            text += QStringLiteral("  vemo ") + c.usage + QLatin1Char('\n');
    }
    text += QStringLiteral("\n終了コード: 0 成功、1 コマンドが報告した失敗、2 使い方の誤り\n");
    return text;
}

int runHeadless(const CommandLine& line, const std::vector<Command>& table, QTextStream& out,
                QTextStream& err)
{
    switch (line.kind) {
    case CommandLine::Help:
        out << helpText(table, platform::describeHomeFolder(platform::chooseHomeFolder(line.home)));
        out.flush();
        return kExitOk;
    case CommandLine::Version:
        out << kProgramVersion << '\n';
        out.flush();
        return kExitOk;
    case CommandLine::UsageError:
        err << "vemo: " << line.error << '\n'
            << QStringLiteral("詳しくは vemo --help を見てください。\n");
        err.flush();
        return kExitUsage;
    case CommandLine::Run:
        // Commands in the table open their own streams on stdout and stderr, so text still
        // buffered here would otherwise appear after theirs.
        out.flush();
        err.flush();
        return line.command->run(line.args);
    case CommandLine::Gui:
        // Opening windows is not done here; a Gui line passed in by mistake yields the usage
        // status without any output.
        break;
    }
    return kExitUsage;
}

}  // namespace vemo::app
