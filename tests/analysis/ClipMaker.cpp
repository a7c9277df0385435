/*
 * Builds test audio by running the ffmpeg program and reads reference loudness figures back from
 * its log. Both public runners go through one helper, which waits for the process, records a test
 * failure when it goes wrong and returns the error channel's text. Tone descriptions are only
 * strings; a caller passes them to ffmpeg as a lavfi input.
 */
#include "ClipMaker.h"

#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

namespace vemo::test {

namespace {

QString ffmpegOutput(const QStringList& args, bool* ok)
{
    QProcess p;
    p.setProgram(QStringLiteral("ffmpeg"));
    p.setArguments(QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y")} + args);
    p.start();
    // False after two minutes or when ffmpeg cannot be started, so a machine without it fails the
    // test instead of hanging it.
    const bool finished = p.waitForFinished(120000);
    *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (!*ok)
        ADD_FAILURE() << "ffmpeg " << args.join(u' ').toStdString() << ":\n" << err.toStdString();
    return err;
}

}  // namespace

bool runFfmpeg(const QStringList& args)
{
    bool ok = false;
    ffmpegOutput(QStringList{QStringLiteral("-loglevel"), QStringLiteral("error")} + args, &ok);
    return ok;
}

QString toneSource(double lufs, double seconds, int channels)
{
    // Decibels to linear: -20 gives 0.1. The match with LUFS holds for two channels, whose
    // energies add up; a single channel reads about 3 LU lower.
    const double amplitude = std::pow(10.0, lufs / 20.0);
    QString wave = QStringLiteral("%1*sin(2*PI*997*t)").arg(amplitude, 0, 'f', 6);
    QStringList all;
    for (int c = 0; c < channels; ++c)
        all << wave;
    return QStringLiteral("aevalsrc=%1:s=48000:d=%2").arg(all.join(u'|')).arg(seconds);
}

std::optional<ReferenceLoudness> ffmpegLoudness(const QString& path, const QString& mix, int stream)
{
    bool ok = false;
    const QString filter = (mix.isEmpty() ? QString() : mix + QLatin1Char(',')) + QStringLiteral("ebur128=peak=true");
    // The filter logs its summary at info level, so runFfmpeg's error level would hide it.
    const QString err = ffmpegOutput({QStringLiteral("-loglevel"), QStringLiteral("info"), QStringLiteral("-vn"),
                                      QStringLiteral("-i"), path, QStringLiteral("-map"),
                                      QStringLiteral("0:a:%1").arg(stream), QStringLiteral("-af"), filter,
                                      QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                                     &ok);
    if (!ok)
        return std::nullopt;
    // The summary at the end: "I:  -20.0 LUFS" ... "True peak:" "Peak:  -6.0 dBFS".
    const qsizetype summary = err.lastIndexOf(QStringLiteral("Summary:"));
    if (summary < 0)
        return std::nullopt;
    // Searching from the summary on keeps the running "I:" values logged during the measurement
    // from matching first.
    const QString tail = err.mid(summary);
    const QRegularExpression integrated(QStringLiteral("I:\\s+(-?[0-9.]+|-inf) LUFS"));
    const QRegularExpression peak(QStringLiteral("Peak:\\s+(-?[0-9.]+|-inf) dBFS"));
    const auto i = integrated.match(tail);
    const auto p = peak.match(tail);
    if (!i.hasMatch() || !p.hasMatch())
        return std::nullopt;
    // Digital silence is reported as -inf and becomes negative infinity.
    auto value = [](const QString& text) { return text == u"-inf" ? -HUGE_VAL : text.toDouble(); };
    return ReferenceLoudness{value(i.captured(1)), value(p.captured(1))};
}

}  // namespace vemo::test
