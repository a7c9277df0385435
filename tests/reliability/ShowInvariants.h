#pragma once
// The rules a running show must keep after every event, whatever reached it, and a small stage
// of fakes to run the show's logic on. Shared by the long simulated show and the fuzz targets
// that feed outside input into a show (setlist, web requests). Header-only, no test framework.
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"
#include "show/ShowController.h"
#include "show/ShowRecovery.h"
#include "show/ShowStage.h"
#include "show/ShowState.h"

namespace vemo::reliability {

// The snapshot line of one queue slot: number, title, tag, detail and the reserver's name
// (the note without " (予約：" and ")"), separated by "/".
inline QString expectedSnapshotLine(const show::ShowState& st, int slot)
{
    const show::QueueEntry& entry = st.queue.at(slot);
    const QString& note = entry.note;
    QString name;
    if (!note.isEmpty()) {
        const QString head = QStringLiteral(" (予約：");
        if (!note.startsWith(head) || !note.endsWith(u')'))
            return QStringLiteral("<note without the reserver form: %1>").arg(note);
        name = note.mid(head.size(), note.size() - head.size() - 1);
    }
    return QString::number(entry.number) + u'/' + entry.title + u'/' + entry.tag + u'/' + entry.detail + u'/' + name;
}

// Checks the queue rules and the snapshot file. Returns an empty text when all hold, otherwise
// what is wrong. `snapshotPath` may be empty to skip the file.
//  - 0 <= reservationCount <= 99;
//  - slots 1..reservationCount occupied, every slot above free, slot 100 (and 101) empty;
//  - pr_list.db holds exactly one line per slot 0..reservationCount, each matching its slot;
//    it may be missing only while the queue is empty.
inline QString checkShowInvariants(const show::ShowState& st, const QString& snapshotPath)
{
    const int count = st.queue.count();
    if (count < 0 || count > show::ReservationQueue::kCapacity)
        return QStringLiteral("reservationCount %1 outside 0..99").arg(count);
    for (int s = 1; s <= count; ++s)
        if (st.queue.at(s).title.isEmpty())
            return QStringLiteral("slot %1 free below reservationCount %2").arg(s).arg(count);
    for (int s = count + 1; s < show::ReservationQueue::kSlots; ++s)
        if (!st.queue.at(s).title.isEmpty() || st.queue.at(s).number != 0)
            return QStringLiteral("slot %1 occupied above reservationCount %2 (%3 %4)")
                .arg(s)
                .arg(count)
                .arg(st.queue.at(s).number)
                .arg(st.queue.at(s).title);
    if (snapshotPath.isEmpty())
        return {};

    if (!QFileInfo::exists(snapshotPath)) {
        if (count != 0)
            return QStringLiteral("pr_list.db missing with %1 waiting").arg(count);
        return {};
    }
    // Read whole and decoded as the program's readers do (their fixed-size read buffer would cost
    // the sanitizers more than the check itself).
    QFile file(snapshotPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("pr_list.db unreadable: %1").arg(file.errorString());
    const QStringList all = platform::splitLines(platform::decodeText(file.readAll()));
    const QStringList* lines = &all;
    if (lines->size() != count + 1)
        return QStringLiteral("pr_list.db has %1 lines for slots 0..%2").arg(lines->size()).arg(count);
    for (int s = 0; s <= count; ++s) {
        const QString want = expectedSnapshotLine(st, s);
        if (lines->at(s) != want)
            return QStringLiteral("pr_list.db line %1 reads \"%2\", the slot holds \"%3\"")
                .arg(s)
                .arg(lines->at(s), want);
    }
    return {};
}

// A player that loads, plays, pauses and stops as the show's player does, without media. With a
// clock and a duration, a playing file reaches its end (Stopped) after its duration of playing
// time; a file that `opens` refuses stays stopped, as a file that fails to open does, and is
// reported to the failure handler from the event loop.
class StagePlayer : public player::VideoPlayer {
public:
    void setMediaFile(const QString& path) override
    {
        media_ = path;
        state_ = player::PlayState::Stopped;
        if (loaded)
            loaded(path);
    }
    QString mediaFile() const override { return media_; }
    void play() override
    {
        if (state_ == player::PlayState::Playing)
            return;
        if (state_ == player::PlayState::Paused) {
            state_ = player::PlayState::Playing;
            endsAt_ = nowMs() + left_;
            return;
        }
        if (opens && !opens(media_)) {
            ++failedOpens;
            QTimer::singleShot(0, QCoreApplication::instance(), [alive = std::weak_ptr<bool>(alive_), this,
                                                                path = media_] {
                if (alive.lock() && failureHandler_)
                    failureHandler_(path, player::PlaybackFailure::Broken);
            });
            return;
        }
        state_ = player::PlayState::Playing;
        endsAt_ = duration ? nowMs() + duration(media_) : -1;
        if (isSong())
            songEndedAt = -1;
        ++starts;
    }
    void stop() override
    {
        if (playState() == player::PlayState::Playing && isSong())
            songEndedAt = nowMs();
        state_ = player::PlayState::Stopped;
    }
    void pause() override
    {
        if (state_ != player::PlayState::Playing)
            return;
        state_ = player::PlayState::Paused;
        left_ = endsAt_ - nowMs();
    }
    player::PlayState playState() const override
    {
        if (state_ == player::PlayState::Playing && endsAt_ >= 0 && nowMs() >= endsAt_) {
            state_ = player::PlayState::Stopped;  // the end of the file
            if (isSong())
                songEndedAt = endsAt_;
        }
        return state_;
    }
    int volume() const override { return volume_; }
    void setVolume(double value) override { volume_ = qBound(0, int(value), 100); }
    bool isVisible() const override { return visible_; }
    void setVisible(bool visible) override { visible_ = visible; }
    void setFailureHandler(player::FailureHandler handler) override { failureHandler_ = std::move(handler); }
    double position() const override
    {
        if (!duration || playState() == player::PlayState::Stopped)
            return 0;
        const qint64 left = state_ == player::PlayState::Paused ? left_ : endsAt_ - nowMs();
        return double(std::max<qint64>(0, duration(media_) - left)) / 1000.0;
    }
    void playFrom(double seconds) override
    {
        if (opens && !opens(media_)) {
            ++failedOpens;
            return;
        }
        state_ = player::PlayState::Playing;
        const qint64 from = qint64(seconds * 1000.0);
        endsAt_ = duration ? nowMs() + std::max<qint64>(0, duration(media_) - from) : -1;
        if (isSong())
            songEndedAt = -1;
        ++starts;
        lastStartFromMs = from;
    }

    std::function<qint64()> clock;                        // milliseconds
    std::function<qint64(const QString& path)> duration;  // playing time of a file, ms
    std::function<bool(const QString& path)> opens;       // false: the file fails to open
    std::function<void(const QString& path)> loaded;      // MediaFile was set
    int starts = 0;
    int failedOpens = 0;
    qint64 lastStartFromMs = -1;  // where playFrom started the file last
    // When the song played last (a file under movies/) ended or was stopped; -1 while it plays.
    mutable qint64 songEndedAt = -1;

private:
    qint64 nowMs() const { return clock ? clock() : 0; }
    bool isSong() const { return media_.contains(QStringLiteral("/movies/")); }

    QString media_;
    mutable player::PlayState state_ = player::PlayState::Stopped;
    qint64 endsAt_ = -1;
    qint64 left_ = 0;
    player::FailureHandler failureHandler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int volume_ = 50;
    bool visible_ = true;
};

// The bar's window: records what it was told to show.
class StageBar : public show::BarSurface {
public:
    void showBar() override { shown = true; }
    void hideBar() override { shown = false; }
    void setLabelText(const QString& text) override
    {
        label = text;
        if (onText && !text.isEmpty())
            onText(text);
    }
    void setLabelColour(show::Colour) override {}
    void setLabelLeft(int) override {}
    int labelWidth() const override { return int(label.size()) * 200; }
    int barWidth() const override { return 14400; }
    void setTitle(const QString&) override {}

    std::function<void(const QString&)> onText;
    bool shown = false;
    QString label;
};

class StageList : public show::ListWindow {
public:
    bool isVisible() const override { return visible; }
    void showWindow() override { visible = true; }
    void setColumns(const QString& l, const QString& r) override
    {
        left = l;
        right = r;
    }
    bool visible = false;
    QString left;
    QString right;
};

class StageWindow : public show::RunStage {
public:
    void placeShowWindow() override {}
    void showBarAndFocus() override {}
    void setInputText(const QString& text) override { input = text; }
    void setLoadingText(const QString& text) override { loading = text; }
    void setSetlistInfoText(const QString& text) override { setlistInfo = text; }
    void setSetlistInfoColour(show::Colour) override {}
    void setSetlistInfoVisible(bool visible) override { setlistInfoVisible = visible; }
    void centreSetlistInfo() override {}
    void closeShow() override { ++closed; }

    QString input;
    QString loading;
    QString setlistInfo;
    bool setlistInfoVisible = false;
    int closed = 0;
};

// The recovery file kept in memory, for shows whose tests are about other things: hours of virtual
// time write it thousands of times, which on the disk would cost more than the show itself.
class MemoryRecoveryFiles : public show::RecoveryFiles {
public:
    bool exists(const QString& path) override { return files.count(path) != 0; }
    Result<QByteArray> read(const QString& path) override
    {
        const auto it = files.find(path);
        if (it == files.end())
            return Error{QStringLiteral("no file")};
        return it->second;
    }
    Status writeWhole(const QString& path, const QByteArray& bytes) override
    {
        files[path] = bytes;
        ++writes;
        return {};
    }
    Status renameNoReplace(const QString& from, const QString& to) override
    {
        if (files.count(to) || !files.count(from))
            return Error{QStringLiteral("cannot rename")};
        files[to] = files[from];
        files.erase(from);
        return {};
    }
    bool remove(const QString& path) override
    {
        files.erase(path);
        return true;
    }
    std::map<QString, QByteArray> files;
    int writes = 0;
};

}  // namespace vemo::reliability
