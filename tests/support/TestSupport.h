#pragma once
// Small helpers shared by the tests: temporary application folders, fixture paths,
// byte-level file access.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <functional>

class QProcess;

namespace vemo::test {

// Lets events run (libmpv's, timers', windows') until the condition holds or `ms` have passed;
// false when the time ran out first.
bool waitFor(const std::function<bool()>& condition, int ms = 8000);
// Lets events run for `ms` (for checks that something does NOT happen).
void runFor(int ms);
// Ends a process a test started: SIGTERM, then SIGKILL when it still runs after `graceMs`; waits
// for its end. Nothing when it is not running.
void endProcess(QProcess& process, int graceMs = 5000);

// The committed fixtures folder (tests/fixtures).
QString fixturePath(const QString& relative = {});
// A fixture file's bytes (a test failure and no bytes when it cannot be read).
QByteArray fixtureBytes(const QString& relative);

// A temporary application folder, removed when the object goes away.
class TempHome {
public:
    TempHome();
    QString path(const QString& relative = {}) const;
    // Creates the file (and its parent folders) with the given bytes.
    void write(const QString& relative, const QByteArray& bytes) const;
    // Creates the file with a fixture's bytes.
    void writeFixture(const QString& relative, const QString& fixture) const;
    void mkdir(const QString& relative) const;
    QByteArray read(const QString& relative) const;
    bool exists(const QString& relative) const;
    // Sets a file's modification time.
    void touch(const QString& relative, const QDateTime& when) const;

private:
    QTemporaryDir dir_;
};

// The moment the song files of a test library are dated from.
inline const QDateTime kSongFilesBase(QDate(2020, 1, 2), QTime(3, 4, 5));
// An empty song file under the home's movies/ (path: "folder/file name"), modified `minutes`
// after `base`.
void addSongFile(const TempHome& home, const QString& path, int minutes = 0,
                 const QDateTime& base = kSongFilesBase);

}  // namespace vemo::test
