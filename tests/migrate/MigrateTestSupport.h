#pragma once
// Small pord libraries in temporary folders, and dialogs that answer from a script.
#include <QStringList>

#include "migrate/Pord2Vemo.h"
#include "platform/TextCodec.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace vemo::migrate::test {

struct Song {
    QString number;
    QString title;
    bool withVideo = true;
};

// Writes db/musiclist.txt in CP932 (records of three lines) and src/<number> for the songs that
// have their video (the file holds "video <number>" so a moved file can be recognised).
inline void writePord(const vemo::test::TempHome& pord, const QList<Song>& songs)
{
    QString list;
    for (const Song& s : songs) {
        list += s.number + "\r\n" + s.title + "\r\n" + "0\r\n";
        if (s.withVideo)
            pord.write("src/" + s.number, "video " + s.number.toUtf8());
    }
    pord.write("db/musiclist.txt", platform::encodeCp932(list));
}

// The migration's dialogs: Yes to the warning, and the pord folder (textWhenNoneLeft) whenever it
// is asked for.
struct ScriptedDialogs : vemo::test::RecordingDialogs {
    ScriptedDialogs() { answerWhenNoneLeft = true; }
    // The answer the folder's input box started from.
    QString folderDefault() const { return of(Kind::TextInput).value(0).defaultAnswer; }
};

// err.txt as its lines (the file is CP932 or UTF-8 with BOM, lines ended by CR LF).
inline QStringList reportLines(const vemo::test::TempHome& tool)
{
    const QByteArray bytes = tool.read("err.txt");
    QString text = platform::decodeText(bytes);
    if (!text.isEmpty() && !text.endsWith("\r\n"))
        return {"<no final CR LF>"};
    text.chop(2);
    return text.isEmpty() && bytes.isEmpty() ? QStringList{} : text.split("\r\n");
}

}  // namespace vemo::migrate::test
