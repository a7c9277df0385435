/*
 * Runs the scan and build-db commands and turns their outcome into an exit code. Both check the
 * arguments first, then the movies folder, then load a SongCatalogue. Scan prints it as
 * tab-separated rows, while build-db writes it to the database and reports the song count. Errors
 * go to err through failure or usageError, whose return value becomes the command's result.
 */
#include "catalogue/CatalogueCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <cstring>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"

namespace vemo::catalogue {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int usageError(QTextStream& err, const QString& command, const QStringList& args)
{
    err << "vemo " << command << ": " << QStringLiteral("余分な引数: ") << args.join(u' ') << '\n'
        << QStringLiteral("詳しくは vemo --help を見てください。\n");
    err.flush();
    return kExitUsage;
}


// The library root must exist: a wrong --home would otherwise look like an empty library.
bool libraryMissing(const QString& appFolder, QTextStream& err)
{
    // A plain file named movies counts as missing too. The message is already printed when this
    // returns true.
    const QString movies = appFolder + QLatin1String("/movies");
    if (QFileInfo(movies).isDir())
        return false;
    failure(err, QStringLiteral("moviesフォルダがありません: ") + QDir::toNativeSeparators(movies));
    return true;
}

// Writes into a text whose room was made beforehand: no capacity checks per piece.
struct Writer {
    char16_t* at;
    void put(QStringView s)
    {
        std::memcpy(at, s.utf16(), size_t(s.size()) * sizeof(char16_t));
        at += s.size();
    }
    void put(char16_t c) { *at++ = c; }
    void sixDigits(int number)
    {
        // Fills from the right, so 42 becomes 000042. The number must lie between 0 and 999999;
        // higher digits would be lost.
        for (int i = 5; i >= 0; --i, number /= 10)
            at[i] = char16_t(u'0' + number % 10);
        at += 6;
    }
};

}  // namespace

// Rows are collected in one large buffer that is sent when the next row does not fit, so the
// writer needs just one length check per row.
void writeCatalogueListing(const SongCatalogue& catalogue, QTextStream& out)
{
    QString chunk(1 << 16, Qt::Uninitialized);
    char16_t* begin = reinterpret_cast<char16_t*>(chunk.data());
    Writer w{begin};
    // A stream on a device that takes UTF-8 gets the bytes directly, without the copy into the
    // stream's own buffer.
    QIODevice* device = out.encoding() == QStringConverter::Utf8 ? out.device() : nullptr;
    // Text already waiting in the stream must reach the device before the direct writes, or the
    // output would be out of order.
    if (device)
        out.flush();
    QStringEncoder utf8(QStringConverter::Utf8);
    QByteArray bytes;
    auto send = [&](QStringView text) {
        if (!device) {
            out << text;
            return;
        }
        // requiredSpace is an upper bound; the returned end pointer tells how many bytes were
        // really produced.
        bytes.resize(utf8.requiredSpace(text.size()));
        char* end = utf8.appendToBuffer(bytes.data(), text);
        device->write(bytes.constData(), end - bytes.constData());
    };
    const QStringList& folders = catalogue.movieFolders();
    for (int n : catalogue.occupiedNumbers()) {
        const SongCatalogue::SongView song = catalogue.view(n);
        // Numbers 100000 to 109999 belong to folder 0, and 230045 to folder 13. Below 100000 the
        // slot is negative; there, and past the last folder, the column stays empty but is still
        // written.
        const int slot = n / 10000 - 10;
        const QStringView folder = slot >= 0 && slot < folders.size() ? QStringView(folders.at(slot)) : QStringView();
        // Six digits, the five texts, and 8 more characters: six tabs, the a/f mark and the line
        // feed. A new column must be counted here, because Writer does not check its room.
        const qsizetype length = 6 + folder.size() + song.fileName.size() + song.title.size() +
                                 song.tag.size() + song.detail.size() + 8;
        // With 65500 of 65536 characters used, a row of 40 exceeds the 36 left, so the collected
        // rows go out first.
        if (length > chunk.size() - (w.at - begin)) {
            send(QStringView(begin, w.at - begin));
            if (length > chunk.size())
                chunk.resize(length);
            // Resizing may move the buffer, so both pointers are taken afresh.
            w.at = begin = reinterpret_cast<char16_t*>(chunk.data());
        }
        w.sixDigits(n);
        for (QStringView field : {folder, song.fileName, song.title, song.tag, song.detail}) {
            w.put(u'\t');
            w.put(field);
        }
        w.put(u'\t');
        w.put(catalogue.isAutoNumber(n) ? u'a' : u'f');
        w.put(u'\n');
    }
    // The last rows are still in the buffer after the loop.
    send(QStringView(begin, w.at - begin));
    out.flush();
}

int runScanCommand(const QStringList& args, const QString& appFolder, int numberingMode,
                   QTextStream& out, QTextStream& err)
{
    // The option must be the sole argument; repeating it or adding another is a usage error.
    const bool fromDb = args == QStringList{QStringLiteral("--from-db")};
    if (!args.isEmpty() && !fromDb)
        return usageError(err, QStringLiteral("scan"), args);
    if (libraryMissing(appFolder, err))
        return kExitFailure;

    SongCatalogue catalogue;
    Status loaded;
    if (fromDb) {
        // Tested separately so that the message can name the command that creates the database.
        if (!catalogueDatabaseExists(appFolder))
            return failure(err, QStringLiteral("run.dbがありません: %1\r\n先に vemo build-db で作成してください")
                                    .arg(QDir::toNativeSeparators(catalogueDatabasePath(appFolder))));
        loaded = load_database(catalogue, appFolder, numberingMode);
    } else {
        loaded = load_file(catalogue, appFolder, numberingMode);
    }
    if (!loaded)
        return failure(err, loaded.message());
    // Nothing is written to out before loading has succeeded, so a failed scan prints no partial
    // list.
    writeCatalogueListing(catalogue, out);
    return kExitOk;
}

int runBuildDbCommand(const QStringList& args, const QString& appFolder, int numberingMode,
                      QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty())
        return usageError(err, QStringLiteral("build-db"), args);
    if (libraryMissing(appFolder, err))
        return kExitFailure;
    SongCatalogue catalogue;
    // The catalogue comes from the files, not from an existing database, and a failed scan returns
    // before anything is written.
    if (Status scanned = load_file(catalogue, appFolder, numberingMode); !scanned)
        return failure(err, scanned.message());
    if (Status written = writeCatalogueDatabase(catalogue, appFolder); !written)
        return failure(err, written.message());
    // The path is inserted last, so a percent sign and digit in a folder name are not taken for a
    // placeholder.
    out << QStringLiteral("%1 曲を書き込みました: %2\n")
               .arg(catalogue.count())
               .arg(QDir::toNativeSeparators(catalogueDatabasePath(appFolder)));
    out.flush();
    return kExitOk;
}

// Returns the exit code so that callers can report and leave in one statement. The message is
// taken by value because it is edited.
int failure(QTextStream& err, QString message)
{
    // The messages are written for message boxes (CR LF); a terminal gets LF.
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    err << message << '\n';
    err.flush();
    return kExitFailure;
}

}  // namespace vemo::catalogue
