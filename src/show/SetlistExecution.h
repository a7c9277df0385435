#pragma once
// The setlist execution: a setlist entry taken from the queue runs full screen on
// lbl_setlistinfo, ticking once a second (tmr_setlist); a start entry waits for its clock time,
// optionally with waiting music on gom_start (kept going by tmr_start). When the entry is over
// the playback cycle takes over again.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"

namespace vemo::show {

// One queue slot as the execution reads it.
struct SetlistEntry {
    int number = 0;
    QString title;
    QString tag;     // print: seconds; start: hh
    QString detail;  // print: colour digit; start: mm
    QString file;    // print: text; start: waiting-music path
};

// What the execution needs from the show around it.
class SetlistHost {
public:
    virtual ~SetlistHost() = default;
    virtual void ShowBarMessage(const QString& text, Colour colour) = 0;
    // tmr_checker and tmr_margin of the playback cycle, both at once.
    virtual void setCycleTimers(bool on) = 0;
    // Takes slot 1 out of the queue into slot 0 and refreshes the list (Process_List).
    virtual void takeEntryOut() = 0;
    // Slot 0: the entry started last.
    virtual SetlistEntry slotZero() const = 0;
    // The local clock.
    virtual QDateTime now() const = 0;
};

// The label lbl_setlistinfo on the show window (its size follows its text).
class SetlistLabel {
public:
    virtual ~SetlistLabel() = default;
    virtual void setText(const QString& text) = 0;
    virtual void setColour(Colour colour) = 0;
    virtual void setVisible(bool visible) = 0;
    // Left = window width / 2 - label width / 2, Top likewise.
    virtual void centre() = 0;
};

class SetlistExecution : public QObject {
    Q_OBJECT
public:
    // The tag of tmr_setlist while a start entry waits for its time.
    static constexpr int kStartWaitTag = -1;

    SetlistExecution(SetlistHost& host, SetlistLabel& label, player::VideoPlayer& gomMain,
                     player::VideoPlayer& gomStart, QObject* parent = nullptr);

    // The application folder (relative waiting-music paths start there) and the advertisement.
    void setAppFolder(const QString& folder) { appFolder_ = folder; }
    void setAdvertPath(const QString& path) { advertPath_ = path; }

    // Starts the setlist entry that stands in slot 1 (numbers 1000..1099, 1101, 1102).
    void startEntry(const SetlistEntry& entry);

    // tmr_setlist, every 1000 ms while an entry runs.
    void onSetlistTick();
    // tmr_start, every 500 ms while waiting music plays.
    void onStartTick();

    // The tag of tmr_setlist: seconds left of a text, or kStartWaitTag.
    int setlistTag() const { return tag_; }
    QString caption() const { return caption_; }

    QTimer tmr_setlist;
    QTimer tmr_start;

private:
    void setCaption(const QString& text);
    void endEntry();
    void waitTick();
    int secondsLeft(const QDateTime& at, int target) const;

    SetlistHost& host_;
    SetlistLabel& label_;
    player::VideoPlayer& gomMain_;
    player::VideoPlayer& gomStart_;
    QString appFolder_;
    QString advertPath_;
    int tag_ = 0;
    QString caption_;
    QDateTime lastWaitCheck_;  // previous look at the clock during a start wait
};

}  // namespace vemo::show
