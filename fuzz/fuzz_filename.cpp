// The file-name grammar and the scan that applies it: song file names are outside input (whatever
// an operator copies into the library). Each input is up to four names, one per line: each is
// parsed on its own, then all become files of one library folder beside a fixed folder, and the
// library is scanned in both numbering orders.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "FuzzSupport.h"
#include "catalogue/CatalogueScan.h"
#include "catalogue/RegExpTest.h"
#include "catalogue/SongCatalogue.h"
#include "catalogue/SongFileName.h"

using namespace vemo;
using namespace vemo::catalogue;

namespace {

// A name the file system takes as a plain file name.
bool storable(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.startsWith(u'.'))
        return false;
    if (name.contains(u'/') || name.contains(QChar(0)))
        return false;
    return QFile::encodeName(name).size() <= 255;
}

void checkParse(const QString& name)
{
    const SongFileName p = parseSongFileName(name);
    if (p.title.size() > name.size())
        fuzz::fail(QStringLiteral("title longer than the name: %1").arg(name));
    if (p.hasFixedNumber()) {
        const QString digits = p.numberText();
        bool ok = digits.size() == 6;
        for (QChar c : digits)
            ok = ok && c >= u'0' && c <= u'9';
        if (!ok || p.number() != digits.toInt())
            fuzz::fail(QStringLiteral("fixed number \"%1\" of %2 is not six digits").arg(p.fixedNumber, name));
    }
    // The title by the plain rule: each marked part removed wherever it stands (exact case), then
    // the last four characters (dot and extension) cut off, a surrogate pair being one character.
    QString title = name;
    title.remove(u'[' + p.fixedNumber + u']');
    title.remove(QStringLiteral("【") + p.tag + QStringLiteral("】"));
    title.remove(QStringLiteral("｛") + p.detail + QStringLiteral("｝"));
    for (int cut = 0; cut < 4 && !title.isEmpty(); ++cut) {
        const qsizetype n = title.size();
        title.chop(n >= 2 && title.at(n - 1).isLowSurrogate() && title.at(n - 2).isHighSurrogate() ? 2 : 1);
    }
    if (p.title != title)
        fuzz::fail(QStringLiteral("title \"%1\" of %2, the plain rule gives \"%3\"").arg(p.title, name, title));
    // The marked parts are what the shared test finds, without the outer brackets.
    const std::pair<const char16_t*, const QString*> parts[] = {
        {kFixedNumberPattern, &p.fixedNumber}, {kTagPattern, &p.tag}, {kDetailPattern, &p.detail}};
    for (const auto& [pattern, value] : parts) {
        const QString match = TestRegExp(QString::fromUtf16(pattern), name);
        if (*value != match.mid(1, match.size() - 2))
            fuzz::fail(QStringLiteral("part \"%1\" of %2 differs from the test's match \"%3\"")
                           .arg(*value, name, match));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QStringList names = text.split(u'\n').mid(0, 4);
    for (const QString& name : names)
        checkParse(name);

    const QString app = fuzz::scratch(QStringLiteral("filename"));
    fuzz::resetFolder(app + QStringLiteral("/movies/A"));
    fuzz::writeFile(app + QStringLiteral("/movies/B/[110000]Fixed.mp4"), "v");
    QSet<QString> files{QStringLiteral("[110000]Fixed.mp4")};
    for (const QString& name : names) {
        if (!storable(name) || files.contains(name))
            continue;
        QFile f(app + QStringLiteral("/movies/A/") + name);
        if (f.open(QIODevice::WriteOnly)) {
            files.insert(name);
            f.close();
        }
    }

    static SongCatalogue catalogue;
    for (int mode : {kUpdateTimeOrder, kNameOrder}) {
        const Status scanned = load_file(catalogue, app, mode, {});
        if (!scanned.ok()) {
            if (scanned.error().is(ScanFailure::None) || scanned.message().isEmpty())
                fuzz::fail(QStringLiteral("a failed scan without its kind or message"));
            continue;
        }
        if (catalogue.count() > files.size())
            fuzz::fail(QStringLiteral("%1 songs from %2 files").arg(catalogue.count()).arg(files.size()));
        // Every song is at a number the files can give: a fixed number, or one of the first
        // automatic numbers of the two blocks. (Walking all 900001 slots would cost more than
        // the scan.)
        QSet<int> candidates;
        for (const QString& file : files) {
            const SongFileName p = parseSongFileName(file);
            if (p.hasFixedNumber())
                candidates.insert(p.number());
        }
        for (int k = 0; k < int(files.size()); ++k)
            candidates << 100000 + k << 110000 + k;
        int found = 0;
        for (int n : candidates) {
            if (!catalogue.occupied(n))
                continue;
            ++found;
            if (n < kFirstSongNumber || n > kLastSongNumber)
                fuzz::fail(QStringLiteral("song number %1 out of range after a complete scan").arg(n));
            if (!QFileInfo(catalogue.path(app, n)).isFile())
                fuzz::fail(QStringLiteral("song %1 names no file: %2").arg(n).arg(catalogue.path(app, n)));
        }
        if (found != catalogue.count())
            fuzz::fail(QStringLiteral("%1 songs, %2 of them at numbers the files give").arg(catalogue.count()).arg(found));
    }
    return 0;
}
