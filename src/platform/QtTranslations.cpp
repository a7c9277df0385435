/*
 * Gives Qt a Japanese translator for its own texts, with the application object as its parent.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vemo::platform {

QTranslator* installQtTranslations(const QString& folder)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ja"), from) || !QCoreApplication::installTranslator(translator)) {
        // The application is already its parent, so a translator left here after a failure would
        // stay until exit.
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace vemo::platform
