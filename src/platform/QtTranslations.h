#pragma once
// Qt's own standard texts (the buttons of message boxes and dialogs: "はい", "いいえ", "キャンセル")
// in Japanese, like every other text the operator reads.
#include <QString>

class QTranslator;

namespace vemo::platform {

// Loads Qt's Japanese translation (qtbase_ja) from `folder`, by default Qt's translations folder,
// and installs it in the running application (which owns it). Returns null, leaving Qt's English
// texts, when the file is missing or unreadable.
QTranslator* installQtTranslations(const QString& folder = {});

}  // namespace vemo::platform
