/*
 * Lets a test wait on Qt's event loop, end a child process and reach files below a fixtures folder
 * or a temporary one. Callers pass relative names; fixturePath and TempHome::path turn them into
 * full paths for the other methods. Fixtures that can't be read and files that can't be opened for
 * writing are recorded as non-fatal gtest failures, so the test carries on after them, whereas
 * TempHome::read stays silent.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace vemo::test {

bool waitFor(const std::function<bool()>& condition, int ms)
{
    QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so one that already holds succeeds even with
    // `ms` 0, and one fulfilled by the last round of events still counts.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // processEvents returns early when nothing is pending; the short sleep then keeps the loop
        // from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void runFor(int ms) { waitFor([] { return false; }, ms); }

void endProcess(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString fixturePath(const QString& relative)
{
    QString base = qEnvironmentVariable("VEMO_FIXTURES");
    // A variable that is set but empty counts as unset: the folder compiled in is used.
    if (base.isEmpty())
        base = QStringLiteral(VEMO_TEST_FIXTURES);
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}

QByteArray fixtureBytes(const QString& relative)
{
    QFile f(fixturePath(relative));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the fixture " << relative.toStdString();
        return {};
    }
    return f.readAll();
}

TempHome::TempHome()
{
    if (!dir_.isValid())
        ADD_FAILURE() << "cannot create a temporary folder";
}

QString TempHome::path(const QString& relative) const
{
    return relative.isEmpty() ? dir_.path() : dir_.path() + QLatin1Char('/') + relative;
}

void TempHome::write(const QString& relative, const QByteArray& bytes) const
{
    const QString p = path(relative);
    // QFile creates a missing file but not its folders.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << p.toStdString();
        return;
    }
    f.write(bytes);
}

void TempHome::writeFixture(const QString& relative, const QString& fixture) const
{
    QFile f(fixturePath(fixture));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the fixture " << fixture.toStdString();
        return;
    }
    write(relative, f.readAll());
}

void TempHome::mkdir(const QString& relative) const { QDir().mkpath(path(relative)); }

QByteArray TempHome::read(const QString& relative) const
{
    QFile f(path(relative));
    // A missing file and an empty one both read as no bytes; exists() tells them apart.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TempHome::exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

void TempHome::touch(const QString& relative, const QDateTime& when) const
{
    QFile f(path(relative));
    // ReadWrite without Truncate keeps the content, and setFileTime needs the file open.
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(when, QFileDevice::FileModificationTime))
        ADD_FAILURE() << "cannot set the time of " << relative.toStdString();
}

void addSongFile(const TempHome& home, const QString& path, int minutes, const QDateTime& base)
{
    const QString relative = QStringLiteral("movies/") + path;
    // Written first, dated second, because writing would set the time to now. With the default
    // base, `minutes` 30 gives 03:34:05.
    home.write(relative, {});
    home.touch(relative, base.addSecs(qint64(minutes) * 60));
}

}  // namespace vemo::test
