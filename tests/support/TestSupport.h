#pragma once
// Small helpers shared by the tests: temporary application folders, fixture paths,
// byte-level file access.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

namespace vemo::test {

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
