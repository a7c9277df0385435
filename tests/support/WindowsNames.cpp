#include "support/WindowsNames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TextCodec.h"

namespace vemo::test {

namespace {

// The parts of names that the CP932 library holds in CP932 bytes.
const QStringList kCp932Parts{QStringLiteral("アニメ"), QStringLiteral("オープニング.mp4"),
                              QStringLiteral("bad\\xFD.mp4"), QStringLiteral("[110005]固定.mp4"),
                              QStringLiteral("[120001]夏.mp4")};

struct Entry {
    QString path;      // as shown, under movies/
    int minutes;       // modification time after a fixed moment
    const char* clip;  // fixture clip to copy, or nullptr for an empty file
};

const Entry kEntries[] = {
    {QStringLiteral("Mix/a.mp4"), 30, nullptr},
    {QStringLiteral("アニメ/オープニング.mp4"), 10, "media/clip1s.mp4"},
    {QStringLiteral("アニメ/bad\\xFD.mp4"), 20, nullptr},
    {QStringLiteral("アニメ/[110005]固定.mp4"), 0, nullptr},
    {QStringLiteral("ポップ/[120001]夏.mp4"), 5, nullptr},
    {QStringLiteral("ポップ/秋.mp4"), 40, nullptr},
};

// The bytes of one part of a name: CP932 (the escape "\xFD" stands for the byte itself).
QByteArray cp932Part(const QString& part)
{
    QString text = part;
    text.replace(QStringLiteral("\\xFD"), QStringLiteral("\x01"));
    QByteArray bytes = platform::encodeCp932(text);
    bytes.replace('\x01', '\xFD');
    return bytes;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

QByteArray WindowsNamedLibrary::bytesOf(const QString& relative) const
{
    QByteArray out = QFile::encodeName(home_);
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        out.append('/');
        // Mix, ポップ, a.mp4 and 秋.mp4 stay UTF-8 in both libraries.
        const bool isCp932 = cp932_ && kCp932Parts.contains(part);
        out.append(isCp932 ? cp932Part(part) : part.toUtf8());
    }
    return out;
}

bool WindowsNamedLibrary::existsAsBytes(const QByteArray& path) const
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

WindowsNamedLibrary::WindowsNamedLibrary(const TempHome& home, bool cp932) : home_(home.path()), cp932_(cp932)
{
    const auto base = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)).toSecsSinceEpoch();
    ::mkdir(bytesOf(QStringLiteral("movies")).constData(), 0755);
    for (const Entry& e : kEntries) {
        const QString relative = QStringLiteral("movies/") + e.path;
        const QByteArray folder = bytesOf(relative.section(QLatin1Char('/'), 0, 1));
        ::mkdir(folder.constData(), 0755);
        const QByteArray file = bytesOf(relative);
        QByteArray content;
        if (e.clip) {
            QFile clip(fixturePath(QString::fromLatin1(e.clip)));
            if (!clip.open(QIODevice::ReadOnly))
                ADD_FAILURE() << "no fixture clip " << e.clip;
            content = clip.readAll();
        }
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size()) {
            ADD_FAILURE() << "cannot write " << file.toStdString();
        }
        if (fd >= 0)
            ::close(fd);
        const struct timespec times[2] = {{base + e.minutes * 60, 0}, {base + e.minutes * 60, 0}};
        ::utimensat(AT_FDCWD, file.constData(), times, 0);
    }
}

WindowsNamedLibrary::~WindowsNamedLibrary()
{
    ::nftw(bytesOf(QStringLiteral("movies")).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

QStringList WindowsNamedLibrary::expectedSongs()
{
    // Update-time order: the fixed numbers first, then the oldest file first. The folders keep
    // their slots: Mix 10, アニメ 11, ポップ 12.
    return {QStringLiteral("100000 a"), QStringLiteral("110000 オープニング"), QStringLiteral("110001 bad\\xFD"),
            QStringLiteral("110005 固定"), QStringLiteral("120000 秋"), QStringLiteral("120001 夏")};
}

}  // namespace vemo::test
