#pragma once
// Giving a song's file a new name inside its folder. The operator types the name without the
// extension; the last four characters of the old name (dot and extension) are kept.
#include <QByteArray>
#include <QString>
#include <optional>


namespace vemo::catalogue {
class SongCatalogue;
}

namespace vemo::library {

// What the input box shows for song `number`, and where the file lies.
struct RenameRequest {
    QString folder;
    QString fileName;
    QString base;       // all but the last four characters of the name's readable text
    QString extension;  // the last four characters, dot included
    QString path;       // full path of the file (platform::pathText: by its bytes)
    QByteArray fileBytes;  // the name's bytes on disk
    QString prompt;     // the input box's prompt
};

inline constexpr char16_t kRenameTitle[] = u"ファイル名変更";

RenameRequest renameRequest(const catalogue::SongCatalogue& catalogue, const QString& appFolder, int number);

// Why an answer is not a plain file name, or nothing when it is one. An empty answer (cancel)
// is not refused here: it simply stops the rename.
std::optional<QString> refuseRenameAnswer(const QString& answer);

struct RenameOutcome {
    enum Kind {
        Unchanged,  // empty answer (cancelled) or the old name again: nothing to do
        Refused,    // not a plain file name: text is the message; nothing changed
        Failed,     // the file system refused: text is the message with the reason; nothing changed
        Renamed     // text is the rename report for the information label
    };
    Kind kind = Unchanged;
    QString text;
};

// Renames the file to answer + extension in the same folder, never replacing an existing file.
// The answer is an edit of the readable text of the name (platform::readableFileName, U+FFFD for
// bytes that are neither UTF-8 nor CP932): what it leaves as it was keeps its old bytes.
RenameOutcome renameSongFile(const RenameRequest& request, const QString& answer);

}  // namespace vemo::library
