// The settings file system/setting.ini: any file whose bytes decode loads (created, reset or
// read), and what the store then saves loads back as the same entries; a file whose bytes do not
// decode is refused, and kept exactly as it was through a save.
#include <QFile>

#include "FuzzSupport.h"
#include "app/SettingsStore.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 65536)
        return 0;
    // The scratch folder is shared by all inputs of the process, so each input must write the
    // settings file anew before anything reads it.
    static const QString app = fuzz::scratch(QStringLiteral("settings"));
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = app::SettingsStore::filePath(app);
    fuzz::writeFile(path, bytes);

    // Peeked before load, because load may create or reset the file and peek has to see the input
    // bytes themselves.
    const app::SettingsStore peeked = app::SettingsStore::peek(app);
    app::SettingsStore store;
    const app::SettingsLoadOutcome outcome = store.load(app);
    if (!outcome.error.isEmpty()) {
        // A refusal is right only when the checked decoding fails too. The store must then keep
        // the file: save still returns ok, yet the bytes on disk have to equal the input.
        if (platform::decodeTextChecked(bytes).ok())
            fuzz::fail(QStringLiteral("a readable file was refused: ") + outcome.error);
        if (!store.keepsFile())
            fuzz::fail(QStringLiteral("a file that could not be read is not kept"));
        if (!store.save(app).ok())
            fuzz::fail(QStringLiteral("saving over a kept file failed"));
        QFile after(path);
        if (!after.open(QIODevice::ReadOnly) || after.readAll() != bytes)
            fuzz::fail(QStringLiteral("a file that could not be read was changed"));
        return 0;
    }
    if (store.entries().size() != app::SettingsStore::kEntries)
        fuzz::fail(QStringLiteral("%1 entries").arg(store.entries().size()));
    // After a reset the store no longer holds what the file said, so the two readings are compared
    // only without one.
    if (!outcome.reset && peeked.entries() != store.entries())
        fuzz::fail(QStringLiteral("peek and load read different entries"));
    // Converts each entry to a number, whatever text it holds. The results are not compared; the
    // calls only have to return.
    for (int n = 0; n < app::SettingsStore::kEntries; ++n)
        store.view().number(platform::SettingEntry(n));

    const Status saved = store.save(app);
    if (!saved.ok())
        fuzz::fail(QStringLiteral("save failed: ") + saved.message());
    // A fresh store, so the entries compared below can come only from the saved file, which must
    // load with no reset, creation or error.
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
