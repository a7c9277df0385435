#include "library/Rename.h"

#include <QFileInfo>

#include "catalogue/SongCatalogue.h"
#include "library/MusicInfo.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"

namespace vemo::library {

RenameRequest renameRequest(const catalogue::SongCatalogue& catalogue, const QString& appFolder, int number)
{
    RenameRequest r;
    r.folder = catalogue.folder(number);
    r.fileName = catalogue.fileName(number);
    const qsizetype cut = std::max<qsizetype>(0, r.fileName.size() - 4);
    r.base = r.fileName.left(cut);
    r.extension = r.fileName.mid(cut);
    r.path = catalogue.path(appFolder, number);
    r.prompt = QStringLiteral("「ファイル」名を入力してください。ファイル拡張子は自動付与されます\r\nBeforeName > ")
        + platform::nativePath(r.path);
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
    if (answer.isEmpty() || answer + request.extension == request.fileName)
        return {RenameOutcome::Unchanged, {}};
    if (auto why = refuseRenameAnswer(answer))
        return {RenameOutcome::Refused, *why};
    const QString newName = answer + request.extension;
    const QString target = QFileInfo(request.path).absolutePath() + u'/' + newName;
    const Status moved = platform::renameNoReplace(request.path, target);
    if (moved)
        return {RenameOutcome::Renamed, renameReport(request.folder, request.fileName, newName)};
    switch (moved.error().codeAs<platform::MoveStatus>()) {
    case platform::MoveStatus::TargetExists:
        return {RenameOutcome::Failed,
                QStringLiteral("同じ名前のファイルが既にあるため、ファイル名を変更できません。\r\n")
                    + platform::nativePath(target)};
    case platform::MoveStatus::SourceMissing:
        return {RenameOutcome::Failed, QStringLiteral("ファイルが見つからないため、ファイル名を変更できません。\r\n")
                                           + platform::nativePath(request.path)};
    case platform::MoveStatus::Failed:
        break;
    }
    return {RenameOutcome::Failed, QStringLiteral("ファイル名を変更できません。\r\n") + platform::nativePath(target)
                                       + QStringLiteral("\r\n(") + moved.message() + u')'};
}

}  // namespace vemo::library
