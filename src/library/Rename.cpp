/*
 * Turns the name typed by the operator into a rename on disk. renameRequest gathers the old name
 * as text and as bytes, and renameSongFile takes that request with the answer, puts the answer
 * through refuseRenameAnswer, builds the new name's bytes, looks for a name that shows alike and
 * then moves the file. Nothing on disk changes before that move, so each earlier return leaves the
 * file as it was. Failures come back as message text in the outcome, with paths in their shown
 * form.
 */
#include "library/Rename.h"

#include <QFileInfo>

#include "catalogue/SongCatalogue.h"
#include "library/MusicInfo.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/TextCodec.h"

namespace vemo::library {

RenameRequest renameRequest(const catalogue::SongCatalogue& catalogue, const QString& appFolder, int number)
{
    RenameRequest r;
    r.folder = catalogue.folder(number);
    r.fileName = catalogue.fileName(number);
    r.fileBytes = catalogue.fileBytes(number);
    // The operator edits a readable text, never escapes.
    const QString readable = platform::readableFileName(r.fileBytes).text;
    // "song.mp4" has 8 characters, so the cut is at 4 and gives "song" and ".mp4". A name shorter
    // than four characters is cut at 0: the base is empty and the whole name counts as extension.
    const qsizetype cut = std::max<qsizetype>(0, readable.size() - 4);
    r.base = readable.left(cut);
    r.extension = readable.mid(cut);
    r.path = catalogue.path(appFolder, number);
    r.prompt = QStringLiteral("「ファイル」名を入力してください。ファイル拡張子は自動付与されます\r\nBeforeName > ")
        + platform::nativePath(appFolder + QStringLiteral("/movies/") + r.folder + u'/' + r.fileName);
    return r;
}

std::optional<QString> refuseRenameAnswer(const QString& answer)
{
    if (answer.contains(u'/') || answer.contains(u'\\'))
        return QStringLiteral("ファイル名に「/」や「\\」は使えません。\r\nファイルはフォルダの外へ移せません。");
    if (answer == u"." || answer == u"..")
        return QStringLiteral("「%1」はファイル名に使えません。").arg(answer);
    if (answer.startsWith(u'.'))
        return QStringLiteral("「.」で始まるファイル名は隠しファイルになり、楽曲一覧から消えるため使えません。");
    if (answer.contains(QChar(0)))
        return QStringLiteral("ファイル名に使えない文字が含まれています。");
    return std::nullopt;
}

RenameOutcome renameSongFile(const RenameRequest& request, const QString& answer)
{
    // Tested before the refusal, so that a file whose old name already begins with a dot can be
    // confirmed unchanged without a message.
    if (answer.isEmpty() || answer == request.base)
        return {RenameOutcome::Unchanged, {}};
    if (auto why = refuseRenameAnswer(answer))
        return {RenameOutcome::Refused, *why};
    const QByteArray newBytes = platform::editedFileName(request.fileBytes, answer + request.extension);
    const QString newName = platform::displayFileName(newBytes);
    // The folder as the bytes of the old path up to its last '/', the new name as its own bytes.
    const QByteArray oldPath = platform::fileSystemPath(request.path);
    const QByteArray folder = oldPath.left(oldPath.lastIndexOf('/'));
    const QString target = platform::pathText(folder + '/' + newBytes);
    const QString shownFolder = platform::displayFileName(folder);
    const QString shownTarget = shownFolder + u'/' + newName;
    const QString shownOld = shownFolder + u'/' + request.fileName;
    // A name that would show like another file of the folder (one in UTF-8, one in CP932 bytes) is
    // refused as the same name would be: the operator could not tell the two apart.
    if (auto names = platform::FileNameSet::read(platform::pathText(folder))) {
        QList<QByteArray> alike = names->namesShownAs(newName);
        // The file's own entry is no clash: the new name may show just like the old one.
        alike.removeAll(request.fileBytes);
        if (!alike.isEmpty())
            return {RenameOutcome::Failed,
                    QStringLiteral("同じ名前のファイルが既にあるため、ファイル名を変更できません。\r\n")
                        + platform::nativePath(shownTarget)};
    }
    // The look through the folder is skipped when it cannot be read, and another program may add a
    // file after it, so the move itself must also refuse an existing target.
    const Status moved = platform::renameNoReplace(request.path, target);
    if (moved)
        return {RenameOutcome::Renamed, renameReport(request.folder, request.fileName, newName)};
    switch (moved.error().codeAs<platform::MoveStatus>()) {
    case platform::MoveStatus::TargetExists:
        return {RenameOutcome::Failed,
                QStringLiteral("同じ名前のファイルが既にあるため、ファイル名を変更できません。\r\n")
                    + platform::nativePath(shownTarget)};
    case platform::MoveStatus::SourceMissing:
        return {RenameOutcome::Failed, QStringLiteral("ファイルが見つからないため、ファイル名を変更できません。\r\n")
                                           + platform::nativePath(shownOld)};
    // Leaves the switch for the general message below, which adds the system's own reason.
    case platform::MoveStatus::Failed:
        break;
    }
    return {RenameOutcome::Failed, QStringLiteral("ファイル名を変更できません。\r\n") + platform::nativePath(shownTarget)
                                       + QStringLiteral("\r\n(") + moved.message() + u')'};
}

}  // namespace vemo::library
