// The request files of the web front end. The first input byte says which of add_song.tmp and
// change_song.tmp exist; the rest, cut at the first zero byte, is their content. Two ticks of the
// real poller feed them into the real queue, which starts from a few waiting songs; the queue
// rules are checked after each tick. The field reader also runs on its own on the first line.
#include <QDir>
#include <QFile>

#include "FuzzShow.h"
#include "platform/TextCodec.h"
#include "show/Setlist.h"
#include "show/WebRequest.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size < 1 || size > 70000)
        return 0;
    static fuzz::FuzzShow s(fuzz::scratch(QStringLiteral("web")));
    static const bool loaded = [] {
        // An empty setlist switches the web reservations on.
        fuzz::writeFile(show::setlistPath(s.app), QByteArray());
        s.controller->Process_Load();
        if (!show::waitUntilLoaded(*s.controller))
            fuzz::fail(QStringLiteral("the show did not load"));
        return s.st().setlistLoaded;
    }();
    if (!loaded)
        fuzz::fail(QStringLiteral("the empty setlist did not switch web reservations on"));

    const uint8_t which = data[0];
    const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
    const qsizetype cut = rest.indexOf('\0');
    const QByteArray add = cut < 0 ? rest : rest.left(cut);
    const QByteArray change = cut < 0 ? QByteArray() : rest.mid(cut + 1);

    const QStringList lines = platform::splitLines(platform::decodeText(add));
    if (!lines.isEmpty()) {
        const QStringList fields = show::readRequestFields(lines.first());
        if (fields.isEmpty())
            fuzz::fail(QStringLiteral("a line gave no field"));
        const QString number = show::requestNumberText(fields.first());
        for (QChar c : number)
            if (!(c.isDigit() || c == u'-'))
                fuzz::fail(QStringLiteral("number text \"%1\"").arg(number));
        const QString name = show::cleanReserverName(fields.value(1));
        if (name.contains(u'\n') || name.contains(u'\r'))
            fuzz::fail(QStringLiteral("a reserver name keeps a line break"));
    }

    // The queue starts with three waiting songs and nothing selected.
    show::ShowState& st = s.st();
    st.queue.clear();
    st.selectedSlot = 0;
    for (const char* number : {"100005", "100000", "110000"}) {
        s.controller->setInputText(QString::fromLatin1(number));
        s.controller->Process_Input();
    }
    s.check("before the requests");

    const QString folder = s.app + QStringLiteral("/web/vemo/");
    QFile::remove(folder + show::kAddSongFile);
    QFile::remove(folder + show::kChangeSongFile);
    if (which & 1)
        fuzz::writeFile(folder + show::kAddSongFile, add);
    if (which & 2)
        fuzz::writeFile(folder + show::kChangeSongFile, change);
    for (int tick = 0; tick < 2; ++tick) {
        s.controller->webRequests().onOnlineCheckerTick();
        s.check("after a poller tick");
        if (!st.pendingReserver.isEmpty())
            fuzz::fail(QStringLiteral("the reserver name outlived its request"));
    }
    s.stopTimers();
    return 0;
}
