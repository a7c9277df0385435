#pragma once
// Small helpers shared by the tests: temporary application folders, fixture paths,
// byte-level file access.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace vemo::test {

// Lets events run (libmpv's, timers', windows') until the condition holds or `ms` have passed;
// false when the time ran out first.
bool waitFor(const std::function<bool()>& condition, int ms = 8000);
// Lets events run for `ms` (for checks that something does NOT happen).
void runFor(int ms);

// The committed fixtures folder (tests/fixtures).
QString fixturePath(const QString& relative = {});

// A temporary application folder, removed when the object goes away.
class TempHome {
public:
    TempHome();
    QString path(const QString& relative = {}) const;
    // Creates the file (and its parent folders) with the given bytes.
    void write(const QString& relative, const QByteArray& bytes) const;
    void mkdir(const QString& relative) const;
    QByteArray read(const QString& relative) const;
    bool exists(const QString& relative) const;
    // Sets a file's modification time.
    void touch(const QString& relative, const QDateTime& when) const;

private:
    QTemporaryDir dir_;
};

}  // namespace vemo::test
