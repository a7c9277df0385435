#pragma once
// The reservation page run from the main window: `vemo web --home <application folder>` as a
// child process. It ends with this object (when the program ends) and, through the parent-death
// signal, even when the program itself dies. A child that exits or is killed reads as stopped.
#include <QObject>
#include <QProcess>
#include <QStringList>

namespace vemo::webpage {

class WebPageProcess : public QObject {
    Q_OBJECT
public:
    // program: the vemo program file; appFolder: the running program's application folder.
    WebPageProcess(QString program, QString appFolder, QObject* parent = nullptr);
    ~WebPageProcess() override;

    QString appFolder() const { return appFolder_; }

    void start();
    // Asks the page to stop (SIGTERM, so it finishes its hand-over step) and waits for it; kills
    // it when it does not end within a few seconds.
    void stop();

    // The process is alive (it may still be loading the song list).
    bool alive() const { return process_.state() != QProcess::NotRunning; }
    // Alive and serving: it has printed its addresses and the operator's link after them.
    bool serving() const { return alive() && !addresses_.isEmpty(); }
    // The page's addresses as the page printed them, the one to show first first.
    QStringList addresses() const { return serving() ? addresses_ : QStringList(); }
    // The address the show's interval screen shows: the first one while the page serves, empty
    // when it does not or when its settings switch the screen's QR code off (screen_qr=0).
    QString screenAddress() const;
    qint64 processId() const { return process_.processId(); }
    // What the page printed (both channels), the last lines kept.
    QString output() const { return output_; }
    // Why the page cannot hand requests to the show right now, as it said last; empty while it can.
    QString problem() const { return alive() ? problem_ : QString(); }
    // The operator's one-time link the page gave last (it gives a new one once it is used).
    QString operatorLink() const { return serving() ? operatorLink_ : QString(); }

Q_SIGNALS:
    void changed();

private:
    void readOutput();
    void onFinished();

    QString program_;
    QString appFolder_;
    QProcess process_;
    QStringList addresses_;
    QStringList headingAddresses_;
    QString output_;
    QString problem_;
    QString operatorLink_;
    QByteArray partial_;
};

}  // namespace vemo::webpage
