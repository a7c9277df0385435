#pragma once
// What every fuzz target shares: a Qt application object, a scratch folder on a memory file
// system where one exists, small file helpers, and the way a broken rule is reported (abort, so
// that libFuzzer keeps the input as a crash).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace vemo::fuzz {

// Creates the QCoreApplication once (the code under test needs no event loop, but Qt's timers and
// text codecs expect the application object).
void ensureApplication();

// A folder of this process, emptied by resetFolder and removed at exit. Under /dev/shm when it
// exists, so that the file-based readers cost little per input.
QString scratch(const QString& relative = {});

// Writes bytes to a file, creating its folders.
void writeFile(const QString& path, const QByteArray& bytes);
// Removes a folder and everything in it, then creates it empty.
void resetFolder(const QString& path);

// A broken rule: prints what and aborts.
[[noreturn]] void fail(const QString& what);

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace vemo::fuzz
