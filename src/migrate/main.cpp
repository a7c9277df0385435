// pord2vemo: the window, or "--pord DIR --yes [--home DIR]" for a run without dialogs.
#include <QApplication>
#include <cstdio>

#include "migrate/Pord2Vemo.h"
#include "migrate/ui/frm_pord2vemo.h"
#include "platform/AppFolder.h"
#include "platform/QtTranslations.h"

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

void printTo(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv)
{
    // Like vemo: the tool's own folder when the user may write there, else the user's vemo data
    // folder (an installed tool); --home overrides it.
    vemo::platform::setHomeFolder(vemo::platform::chooseHomeFolder(QString()));
    const QStringList args = argumentsOf(argc, argv);
    QStringList rest = args;
    const auto home = vemo::platform::takeHomeArgument(rest);
    if (!home || !rest.isEmpty()) {
        QCoreApplication app(argc, argv);
        return vemo::migrate::runCommandLine(args, [](const QString& t) { printTo(stdout, t); },
                                             [](const QString& t) { printTo(stderr, t); });
    }
    QApplication app(argc, argv);
    // Standard buttons in Japanese; without Qt's translation they stay in English.
    vemo::platform::installQtTranslations();
    if (!home->isEmpty())
        vemo::platform::setAppFolder(*home);
    vemo::migrate::frm_pord2vemo window;
    window.show();
    return app.exec();
}
