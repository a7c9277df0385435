// The settings file system/setting.ini: any file loads (created, reset or read), and what the
// store then saves loads back as the same entries.
#include "FuzzSupport.h"
#include "app/SettingsStore.h"
#include "platform/TextFile.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 65536)
        return 0;
    static const QString app = fuzz::scratch(QStringLiteral("settings"));
    fuzz::writeFile(app::SettingsStore::filePath(app), fuzz::bytesOf(data, size));

    const app::SettingsStore peeked = app::SettingsStore::peek(app);
    app::SettingsStore store;
    const app::SettingsLoadOutcome outcome = store.load(app);
    if (!outcome.error.isEmpty())
        fuzz::fail(QStringLiteral("a readable file was refused: ") + outcome.error);
    if (store.entries().size() != app::SettingsStore::kEntries)
        fuzz::fail(QStringLiteral("%1 entries").arg(store.entries().size()));
    if (!outcome.reset && peeked.entries() != store.entries())
        fuzz::fail(QStringLiteral("peek and load read different entries"));
    for (int n = 0; n < app::SettingsStore::kEntries; ++n)
        store.intEntry(n);

    const Status saved = store.save(app);
    if (!saved.ok())
        fuzz::fail(QStringLiteral("save failed: ") + saved.error());
    app::SettingsStore again;
    const app::SettingsLoadOutcome second = again.load(app);
    if (second.reset || second.created || !second.error.isEmpty())
        fuzz::fail(QStringLiteral("the saved file was not taken as it is"));
    const QStringList expected = store.entries();
    if (again.entries() != expected)
        fuzz::fail(QStringLiteral("entries changed through save and load: [%1] -> [%2]")
                       .arg(expected.join(u'|'), again.entries().join(u'|')));
    return 0;
}
