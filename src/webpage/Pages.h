#pragma once
// The pages of the reservation site, rendered on the server from templates compiled into the
// program: small, made for a phone, no external resources. They work without JavaScript; a little
// script refreshes the queue in place. Every text from outside goes through escapeHtml.
#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "webpage/HandOver.h"
#include "webpage/SongSearch.h"
#include "webpage/WebDesk.h"

namespace vemo::webpage {

// & < > " ' as character references.
QString escapeHtml(const QString& text);

struct PageContext {
    QString csrf;        // the form token of this phone
    bool open = true;    // reservations open for the audience
    QString formKey;     // the reservation form's one-time key
    bool stalled = false;  // requests cannot go on to the show right now
};

// The start page (an empty query) lists the folders with their song counts.
QByteArray searchPage(const PageContext& ctx, const QString& query, int page, const SearchPage& result,
                      const std::vector<SongFolder>& folders = {});
// One folder's songs in number order, a page of them.
QByteArray folderPage(const PageContext& ctx, const SongFolder& folder, int page, const SearchPage& result);
QByteArray newestPage(const PageContext& ctx, const std::vector<SongHit>& songs);
// A guest's own reservations (waiting, reserved, refused), each with its song when known.
QByteArray minePage(const std::vector<std::pair<WebDesk::RequestView, std::optional<SongHit>>>& reservations);
// sent: the reservation already made with this form (it came back through Back): the page says
// it was sent and links to it instead of showing the form again.
QByteArray reservePage(const PageContext& ctx, const SongHit& song, const QString& name, const QString& error = {},
                       const std::optional<WebDesk::RequestView>& sent = std::nullopt);
// stalled: requests cannot go on to the show right now (the guest is told so, without why).
QByteArray statusPage(const WebDesk::RequestView& view, const std::optional<SongHit>& song, bool stalled = false);
// The whole page, or only its list (fragment) for the script that refreshes it. mine: the song
// numbers and names of this phone's reservations, marked in the list.
QByteArray queuePage(const std::vector<SnapshotEntry>& queue, bool fragment,
                     const std::vector<std::pair<int, QString>>& mine = {});
// The script of the pages (/app.js): the queue list refreshed in place.
QByteArray pageScript();
// The page's icon (SVG).
QByteArray pageIcon();
// A page that says what went wrong (or right) in one sentence, with a way back.
QByteArray messagePage(const QString& title, const QString& text, const QString& backUrl = QStringLiteral("/"));

struct OperatorView {
    QString csrf;
    bool switchedOpen = true;
    bool showTakesRequests = true;
    int songs = 0;
    std::vector<SnapshotEntry> queue;
    std::vector<WebRequest> pending;
    std::vector<WebRequest> recentChanges;  // the latest operator actions, whatever became of them
    std::optional<WebRequest> change;       // the action just sent, with what became of it
    QString problem;  // why requests cannot go on to the show, when they cannot
    QString notice;
};
// A change request as the operator page names it: the entry (number and name) and the action
// (plain text).
QString changeText(const WebRequest& request);
// What became of a change request (plain text).
QString changeOutcome(const WebRequest& request);
// The question before a cancel: the entry, and a form that confirms it.
QByteArray operatorConfirmPage(const QString& csrf, const SnapshotEntry& entry, int slot);
QByteArray operatorLoginPage(const QString& csrf, const QString& message = {});
QByteArray operatorPage(const OperatorView& view);

// The text for a request's state, as the status page shows it.
QString requestStateText(const WebDesk::RequestView& view);

}  // namespace vemo::webpage
