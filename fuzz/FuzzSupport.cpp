/*
 * Gives the fuzz targets their surroundings and their way to stop. The scratch folder is made on
 * the first scratch call and its path kept, so later calls only join names onto it. writeFile
 * reports failure through fail, which aborts, so callers have no error to test.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace vemo::fuzz {

namespace {

QString makeScratch()
{
    QString base = qEnvironmentVariable("VEMO_FUZZ_TMP");
    if (base.isEmpty())
        base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString folder = base + QStringLiteral("/vemo-fuzz-") + QString::number(::getpid());
    // Process ids are reused, so an aborted run may have left a folder of this name.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    static QString removeAtExit;
    removeAtExit = folder;
    // atexit takes a plain function pointer, so the path sits in a static, not a capture. An abort
    // skips this handler.
    std::atexit([] { QDir(removeAtExit).removeRecursively(); });
    return folder;
}

}  // namespace

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps referring to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "vemo-fuzz";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);
}

QString scratch(const QString& relative)
{
    static const QString folder = makeScratch();
    return relative.isEmpty() ? folder : folder + u'/' + relative;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write the fixture file %1").arg(path));
}

void resetFolder(const QString& path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
}

void fail(const QString& what)
{
    std::fprintf(stderr, "vemo fuzz: broken rule: %s\n", what.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

}  // namespace vemo::fuzz
