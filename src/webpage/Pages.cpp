/*
 * Builds the HTML for the web page: guests search songs, reserve one and follow it, and the
 * operator works on the show's queue. The functions keep no state between calls; what a page shows
 * comes in through its arguments. Each page function joins its body from small builders such as
 * songLine and hidden, then layout() puts the guests' tabs around it, or page() is called directly
 * with the operator's bar. Text from songs, guests and the show goes through escapeHtml once, at
 * the point where it enters the markup. Builders that return markup must not be escaped again,
 * while requestStateText, changeText and changeOutcome return plain text that their callers
 * escape. Pages that follow a changing state reload themselves through a refresh tag passed as the
 * head.
 */
#include "webpage/Pages.h"

#include <QUrl>
#include <algorithm>

#include "platform/Format.h"

namespace vemo::webpage {

namespace {

// One small style sheet for every page.
constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:0;background:#111;color:#eee;font-size:16px}"
    "header{background:#c2185b;padding:0 12px}header a{color:#fff;margin-right:14px;text-decoration:none;font-weight:bold;"
    "display:inline-block;line-height:44px;min-width:44px}"
    "main{padding:12px}input,button{font-size:16px;padding:8px;border-radius:6px;border:1px solid #888;min-height:44px}"
    "input[type=search],input[type=text],input[type=password]{width:100%;box-sizing:border-box;margin:4px 0}"
    "button{background:#c2185b;color:#fff;border:0;margin:4px 0}"
    "ul{list-style:none;padding:0;margin:0}li{border-bottom:1px solid #333;padding:8px 0}"
    ".n{color:#f8bbd0;font-family:monospace;margin-right:6px}.s{color:#aaa;font-size:13px}.w{color:#ffd54f;font-size:13px;margin-left:4px;white-space:nowrap}"
    ".warn{background:#5d4037;padding:8px;border-radius:6px;margin:8px 0}.ok{background:#1b5e20;padding:8px;border-radius:6px;margin:8px 0}"
    ".err{background:#b71c1c;padding:8px;border-radius:6px}a{color:#80deea}"
    "form.i{display:inline}button{min-width:44px}"
    // Every link a finger taps is at least 44 CSS pixels high.
    "a.b{display:inline-block;min-height:44px;min-width:44px;line-height:44px;padding:0 14px;box-sizing:border-box;"
    "text-align:center;background:#263238;border-radius:6px;text-decoration:none;margin:2px 0}"
    // Where the guest is: the current tab underlined.
    "header a.here{border-bottom:4px solid #fff;line-height:40px}"
    // A song and its button side by side; the button keeps its place whatever the title's length.
    "li.song{display:flex;align-items:center;gap:8px}li.song .t{flex:1;min-width:0;overflow-wrap:anywhere}"
    "li.song .b,li.song form{flex:none}"
    ".me{background:#ffd54f;color:#111;border-radius:4px;padding:0 6px;font-size:13px;margin-left:4px;white-space:nowrap}"
    "li.mine{background:#332b00}"
    // The operator's cancel looks nothing like the move to the top.
    "button.del{background:#111;color:#ff8a80;border:2px solid #ff5252}"
    ".bar{display:flex;justify-content:space-between;align-items:center;color:#fff;font-weight:bold}";

// The guests' tabs; `here` is the tab of the page shown (empty: none of them).
QString guestBar(const QString& here)
{
    QString bar = QStringLiteral("<header>");
    // A tab is marked when `here` equals its path exactly, so pages below the search, such as a
    // genre or the reservation form, pass "/" to light the first tab. Paths are plain ASCII, but
    // the labels are Japanese and have to be read as UTF-8.
    const std::pair<const char*, const char*> tabs[] = {{"/", "曲をさがす"}, {"/queue", "予約リスト"}, {"/mine", "予約した曲"}};
    for (const auto& [path, label] : tabs) {
        const bool current = here == QLatin1String(path);
        bar += QStringLiteral("<a href=\"") + QLatin1String(path) + u'"' +
               (current ? QStringLiteral(" class=\"here\" aria-current=\"page\"") : QString()) + u'>' +
               QString::fromUtf8(label) + QStringLiteral("</a>");
    }
    return bar + QStringLiteral("</header>");
}

// The frame around both the guests' and the operator's pages. The title is plain text and is
// escaped here; bar, body and head go in as they are, so they must be finished markup with their
// own values already escaped.
QByteArray page(const QString& title, const QString& bar, const QString& body, const QString& head)
{
    // The style sheet is read as Latin-1, one character per byte, so it has to stay ASCII: a
    // Japanese character in it would come out garbled.
    QString html = QStringLiteral("<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">"
                                  "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                                  // Named here, so that a browser does not ask for /favicon.ico at the
                                  // top of the site, outside the page's prefix behind a proxy.
                                  "<link rel=\"icon\" href=\"/icon.svg\"><title>") +
                   escapeHtml(title) + QStringLiteral(" - vemo</title><style>") + QLatin1String(kStyle) +
                   QStringLiteral("</style>") + head + QStringLiteral("</head><body>") + bar + QStringLiteral("<main>") +
                   body + QStringLiteral("</main></body></html>");
    // The bytes have to be UTF-8 because the head declares that charset.
    return html.toUtf8();
}

// A guest page: the frame with the guests' tabs. With `here` left empty no tab is marked, as on
// the message page. Operator pages call page() themselves, so that these tabs do not appear there.
QByteArray layout(const QString& title, const QString& body, const QString& head = {}, const QString& here = {})
{
    return page(title, guestBar(here), body, head);
}

// A hidden form field. The value is escaped, so a name holding a quote stays inside its attribute;
// the field name is not, and must be a fixed word as in the calls below.
QString hidden(const QString& name, const QString& value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"") + name + QStringLiteral("\" value=\"") + escapeHtml(value) +
           QStringLiteral("\">");
}

// One song as markup: number and title, then a smaller second line with tag and detail. Callers
// that have no tag or detail, or no longer find the song, pass empty strings.
QString songLine(int number, const QString& title, const QString& tag, const QString& detail)
{
    QString line = QStringLiteral("<span class=\"n\">") + escapeHtml(platform::displayNumber(number)) +
                   QStringLiteral("</span>") + escapeHtml(title);
    // Collected first, so that the line break and the second line appear only when there is a tag
    // or a detail to show.
    QString extra;
    if (!tag.isEmpty())
        extra += QStringLiteral("【") + escapeHtml(tag) + QStringLiteral("】");
    if (!detail.isEmpty())
        extra += escapeHtml(detail);
    if (!extra.isEmpty())
        line += QStringLiteral("<br><span class=\"s\">") + extra + QStringLiteral("</span>");
    return line;
}

QString closedNotice()
{
    return QStringLiteral("<p class=\"warn\">ただいま予約を受け付けていません。</p>");
}

// An address with a single query value. The value is percent-encoded as UTF-8, so characters with
// a meaning in a query stay part of it: "a&b" under the key q gives "/?q=a%26b". The result is an
// address and not yet markup; it is still escaped when it goes into an attribute.
QString url(const QString& path, const QString& key, const QString& value)
{
    return path + u'?' + key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

// Makes plain text fit for element content and for quoted attribute values; both kinds of quote
// are replaced for the latter. Call it once per value: a second pass would turn "&lt;" into
// "&amp;lt;" and the reader would see the entity.
QString escapeHtml(const QString& text)
{
    QString out;
    // Room for some replacements, an eighth more than the text; a text with many of them still
    // grows the string as needed.
    out.reserve(text.size() + text.size() / 8);
    // One pass over the source, with the result in a separate string, so the "&" of an entity just
    // written is never seen and replaced again. Characters outside the basic plane come as two
    // units, and both are copied unchanged.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// Songs with their 予約する links (while reservations are open).
QString songList(const PageContext& ctx, const std::vector<SongHit>& hits)
{
    QString list = QStringLiteral("<ul>");
    for (const SongHit& h : hits) {
        list += QStringLiteral("<li class=\"song\"><span class=\"t\">") + songLine(h.number, h.title, h.tag, h.detail) +
                QStringLiteral("</span>");
        // While reservations are closed the songs can still be looked through, but without the
        // link to the form.
        if (ctx.open)
            list += QStringLiteral("<a class=\"b\" href=\"/reserve?n=%1\">予約する</a>").arg(h.number);
        list += QStringLiteral("</li>");
    }
    return list + QStringLiteral("</ul>");
}

// 前へ 1 / 3 次へ; base: the page's address with its query, to which "&p=" is added.
QString pager(const QString& base, int page, int total)
{
    // Rounds up: a total of exactly kPageSize is one page, one song more makes two. No hits give 0
    // pages, and with 0 or 1 page there is no pager at all.
    const int pages = (total + SongSearch::kPageSize - 1) / SongSearch::kPageSize;
    if (pages <= 1)
        return {};
    // Pages count from 0 in the address and from 1 on the screen: page 0 of 3 shows "1 / 3" with a
    // link to p=1 only, page 2 shows "3 / 3" with a link back to p=1. The number is filled into
    // the last literal before it is joined to the base, because the base may hold percent-encoded
    // text in which "%1" could be taken for a place marker.
    QString p = QStringLiteral("<p class=\"pg\">");
    if (page > 0)
        p += QStringLiteral("<a class=\"b\" href=\"") + escapeHtml(base) + QStringLiteral("&amp;p=%1\">前へ</a> ").arg(page - 1);
    p += QStringLiteral("%1 / %2").arg(page + 1).arg(pages);
    if (page + 1 < pages)
        p += QStringLiteral(" <a class=\"b\" href=\"") + escapeHtml(base) + QStringLiteral("&amp;p=%1\">次へ</a>").arg(page + 1);
    return p + QStringLiteral("</p>");
}

// The anchor is in the front page's genre list, which searchPage leaves out when there is a query;
// the link therefore goes to "/" without one.
QString genresLink()
{
    return QStringLiteral("<p><a class=\"b\" href=\"/#genres\">ジャンル一覧へ</a></p>");
}

// Sends the query by GET, so a result page has an address of its own that can be reloaded and that
// the pager can extend. The box keeps what was typed.
QString searchBox(const QString& query)
{
    return QStringLiteral("<form method=\"get\" action=\"/\"><input type=\"search\" name=\"q\" value=\"") + escapeHtml(query) +
           QStringLiteral("\" placeholder=\"曲名・曲番号・タグ\"><button type=\"submit\">検索</button></form>");
}

}  // namespace

// Two pages in one: hits for a query, or the front page with the genres when the query is empty or
// only blanks. `page` counts from 0; `result` is expected to hold the hits of that page alone,
// with the total over all pages.
QByteArray searchPage(const PageContext& ctx, const QString& query, int page, const SearchPage& result,
                      const std::vector<SongFolder>& folders)
{
    QString body;
    if (!ctx.open)
        body += closedNotice();
    body += searchBox(query);
    if (!query.trimmed().isEmpty()) {
        // The count is filled into the closing literal alone, so a "%1" typed as part of the query
        // is shown as typed.
        body += QStringLiteral("<p>「") + escapeHtml(query) + QStringLiteral("」%1件</p>").arg(result.total);
        // Built once and put both above and below the hits.
        const QString pages = pager(url(QStringLiteral("/"), QStringLiteral("q"), query), page, result.total);
        body += pages + songList(ctx, result.hits) + pages + genresLink();
    } else {
        body += QStringLiteral("<p class=\"s\">曲名・曲番号（123456 または 12-3456）・タグで探せます。</p>");
        body += QStringLiteral("<p><a class=\"b\" href=\"/new\">新しく入った曲</a></p><h3 id=\"genres\">ジャンル</h3><ul>");
        for (const SongFolder& f : folders)
            body += QStringLiteral("<li><a class=\"b\" href=\"/folder?f=%1\">").arg(f.slot) + escapeHtml(f.name) +
                    QStringLiteral("</a> <span class=\"s\">%1曲</span></li>").arg(f.songs);
        body += QStringLiteral("</ul>");
    }
    return layout(QStringLiteral("曲をさがす"), body, {}, QStringLiteral("/"));
}

// The songs of one genre. The count in the heading is the folder's own, while the pager goes by
// the total of the result; the folder's slot stays in the address from page to page.
QByteArray folderPage(const PageContext& ctx, const SongFolder& folder, int page, const SearchPage& result)
{
    QString body;
    if (!ctx.open)
        body += closedNotice();
    body += QStringLiteral("<p class=\"s\"><a href=\"/#genres\">ジャンル</a> ＞ ") + escapeHtml(folder.name) +
            QStringLiteral("</p><h2>") + escapeHtml(folder.name) + QStringLiteral("</h2><p>%1曲</p>").arg(folder.songs);
    const QString pages = pager(QStringLiteral("/folder?f=%1").arg(folder.slot), page, result.total);
    body += pages + songList(ctx, result.hits) + pages + genresLink();
    return layout(folder.name, body, {}, QStringLiteral("/"));
}

QByteArray newestPage(const PageContext& ctx, const std::vector<SongHit>& songs)
{
    QString body;
    if (!ctx.open)
        body += closedNotice();
    body += QStringLiteral("<h2>新しく入った曲</h2>") + songList(ctx, songs) + genresLink();
    return layout(QStringLiteral("新しく入った曲"), body, {}, QStringLiteral("/"));
}

// The reservations of one device with their present state. The page reloads every 10 seconds, also
// when all of them are settled, since the list may hold several at different stages.
QByteArray minePage(const std::vector<std::pair<WebDesk::RequestView, std::optional<SongHit>>>& reservations)
{
    QString body = QStringLiteral("<h2>予約した曲</h2>");
    if (reservations.empty())
        body += QStringLiteral("<p class=\"s\">この端末からの予約はまだありません。</p>");
    body += QStringLiteral("<ul>");
    for (const auto& [view, song] : reservations) {
        const WebRequest& r = view.request;
        // Green for taken, red for refused, amber for everything still on its way, Handed
        // included: the show has read the request then, but the snapshot has not yet told whether
        // it took it.
        const QString cls = r.state == RequestState::Taken     ? QStringLiteral("ok")
                            : r.state == RequestState::Refused ? QStringLiteral("err")
                                                               : QStringLiteral("warn");
        // When the song is not found in the list, the number stands alone without a title.
        body += QStringLiteral("<li>") +
                songLine(r.number, song ? song->title : QString(), QString(), QString()) +
                QStringLiteral(" <span class=\"s\">（") + escapeHtml(r.name) + QStringLiteral("）</span><div class=\"") + cls +
                QStringLiteral("\">") + escapeHtml(requestStateText(view)) +
                QStringLiteral("</div><a class=\"b\" href=\"/status?id=%1\">くわしく</a></li>").arg(r.id);
    }
    body += QStringLiteral("</ul>");
    return layout(QStringLiteral("予約した曲"), body, QStringLiteral("<meta http-equiv=\"refresh\" content=\"10\">"),
                  QStringLiteral("/mine"));
}

// The form for one song, in the order error, song, then one of three endings: already sent,
// closed, or the form. `name` refills the box, so that a guest who gets an error need not type it
// again.
QByteArray reservePage(const PageContext& ctx, const SongHit& song, const QString& name, const QString& error,
                       const std::optional<WebDesk::RequestView>& sent)
{
    QString body;
    if (!error.isEmpty())
        body += QStringLiteral("<p class=\"err\">") + escapeHtml(error) + QStringLiteral("</p>");
    body += QStringLiteral("<p>") + songLine(song.number, song.title, song.tag, song.detail) + QStringLiteral("</p>");
    // Looked at before ctx.open: a guest whose reservation went through is told so even when
    // reservations have closed since.
    if (sent) {
        // The form came back (Back after it was sent): it says so instead of looking unsent.
        body += QStringLiteral("<p class=\"ok\" id=\"sent\">この曲の予約は送信済みです（お名前：") + escapeHtml(sent->request.name) +
                QStringLiteral("）。</p><p>") + escapeHtml(requestStateText(*sent)) +
                QStringLiteral("</p><p><a class=\"b\" href=\"/status?id=%1\">予約の状況を見る</a> "
                               "<a class=\"b\" href=\"/\">ほかの曲をさがす</a></p>")
                    .arg(sent->request.id);
        return layout(QStringLiteral("予約"), body, {}, QStringLiteral("/"));
    }
    if (!ctx.open)
        return layout(QStringLiteral("予約"), body + closedNotice(), {}, QStringLiteral("/"));
    // A stall only adds a warning. The form stays, because requests wait in the journal and go to
    // the show once it can take them again.
    if (ctx.stalled)
        body += QStringLiteral("<p class=\"warn\">ただいまショーが予約を受け取れない状態です。送った予約は、"
                               "受け取れるようになってからショーに渡します。</p>");
    // "t" is the session's form token and "k" the one-time key of this form; the key is kept with
    // the request, which is how a reservation already posted from the same form can be found. The
    // single arg() fills both "%1" marks, the label's and the maxlength, before the name is joined
    // on, so a "%1" in the name is left alone.
    body += QStringLiteral("<form method=\"post\" action=\"/reserve\">") + hidden(QStringLiteral("t"), ctx.csrf) +
            hidden(QStringLiteral("k"), ctx.formKey) + hidden(QStringLiteral("n"), QString::number(song.number)) +
            QStringLiteral("<label>お名前（%1文字まで）<input type=\"text\" name=\"name\" maxlength=\"%1\" value=\"")
                .arg(kMaxNameLength) +
            escapeHtml(name) + QStringLiteral("\" required></label><button type=\"submit\">この曲を予約する</button></form>");
    return layout(QStringLiteral("予約"), body, {}, QStringLiteral("/"));
}

// The state of a reservation in words for the guest, as plain text. The wording keeps two queues
// apart: the requests still on their way to the show, and the show's own list.
QString requestStateText(const WebDesk::RequestView& view)
{
    // There is no default case, so a compiler can warn when a state is added without a text here.
    switch (view.request.state) {
    case RequestState::Waiting:
    case RequestState::Written:
        // The place among the requests not yet handed over: not the place in the show's queue.
        if (view.position <= 1)
            return QStringLiteral("ショーに渡しているところです。まだ予約リストには入っていません。");
        // The position counts from 1, so the requests ahead are one fewer: position 3 shows 2
        // ahead.
        return QStringLiteral("ショーに渡す順番を待っています（前に%1件）。まだ予約リストには入っていません。")
            .arg(view.position - 1);
    // The request file is gone, so the show has read it, but whether it took the reservation is
    // still open until the snapshot shows the entry or the grace time runs out.
    case RequestState::Handed:
        return QStringLiteral("ショーが受け取りました。確認しています…");
    case RequestState::Taken:
        if (view.queueSlot == 1)
            return QStringLiteral("予約されました。予約リストの次の曲です。");
        // The slot counts from 1 for the next song: slot 3 reads as third with 2 songs before it.
        // Slot 0 falls through to the last text, for an entry that is no longer waiting.
        if (view.queueSlot > 1)
            return QStringLiteral("予約されました。予約リストの%1番目です（前に%2曲）。").arg(view.queueSlot).arg(view.queueSlot - 1);
        return QStringLiteral("予約されました。予約リストにはもうありません（再生中か、再生が終わりました）。");
    case RequestState::Refused:
        return QStringLiteral("ショーが受け付けませんでした（予約がいっぱいか、曲が見つかりません）。");
    case RequestState::Done:
        return QStringLiteral("ショーが受け取りました。");
    }
    return {};
}

// One reservation, followed from sending until it leaves the waiting list. The song is optional;
// without it the number is shown alone.
QByteArray statusPage(const WebDesk::RequestView& view, const std::optional<SongHit>& song, bool stalled)
{
    const WebRequest& r = view.request;
    // Settled means that the page has nothing more to follow. A taken reservation still in the
    // list is finished for the hand-over but not for the guest, whose place keeps changing. So
    // Waiting reloads every 3 seconds, Taken at slot 4 every 15, and Refused or Taken at slot 0
    // not at all.
    const bool settled = r.finished() && !(r.state == RequestState::Taken && view.queueSlot > 0);
    const QString cls = r.state == RequestState::Taken ? QStringLiteral("ok")
                        : r.state == RequestState::Refused ? QStringLiteral("err")
                                                           : QStringLiteral("warn");
    QString body = QStringLiteral("<p>") +
                   songLine(r.number, song ? song->title : QString(), song ? song->tag : QString(),
                            song ? song->detail : QString()) +
                   QStringLiteral("</p><p>お名前：") + escapeHtml(r.name) + QStringLiteral("</p><p class=\"") + cls +
                   QStringLiteral("\" id=\"state\">") + escapeHtml(requestStateText(view)) + QStringLiteral("</p>");
    // Shown for Waiting and Written only; once the show has read the request, a stall no longer
    // holds this one up.
    if (stalled && r.pending())
        body += QStringLiteral("<p class=\"err\">ただいまショーが予約を受け取れない状態です。係の者が対応しますので、"
                               "このままお待ちください。</p>");
    if (!view.wait.isEmpty())
        body += QStringLiteral("<p id=\"wait\">開始の目安：<b>") + escapeHtml(view.wait) + QStringLiteral("</b></p>");
    body += QStringLiteral("<p><a class=\"b\" href=\"/queue\">予約リストを見る</a> <a class=\"b\" href=\"/mine\">予約した曲</a> "
                           "<a class=\"b\" href=\"/\">ほかの曲をさがす</a></p>");
    // A reservation in the queue keeps its place and estimate up to date, more slowly.
    const QString refresh = !settled ? QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">")
                                           .arg(r.state == RequestState::Taken ? 15 : 3)
                                     : QString();
    return layout(QStringLiteral("予約の状況"), body, refresh, QStringLiteral("/mine"));
}

// The list as the guests see it. Entry 0 of the queue is the song now playing and the rest are
// waiting, so the numbers of the ordered list equal the slots. With `fragment` only the inner part
// is returned, without the frame, for the script to put into the page already open.
QByteArray queuePage(const std::vector<SnapshotEntry>& queue, bool fragment, const std::vector<std::pair<int, QString>>& mine)
{
    // An entry is the guest's own when both number and name match exactly. Two entries with the
    // same song and name cannot be told apart here, and both are marked.
    const auto isMine = [&mine](const SnapshotEntry& e) {
        return std::find(mine.begin(), mine.end(), std::pair<int, QString>(e.number, e.name)) != mine.end();
    };
    const QString mark = QStringLiteral(" <span class=\"me\">あなたの予約</span>");
    QString list;
    // Entry 0 keeps its place even when nothing plays; its number is 0 then. The check for an
    // empty queue has to come first, as front() needs an entry.
    const bool playing = !queue.empty() && queue.front().number != 0;
    list += QStringLiteral("<h3>再生中</h3><ul><li>");
    if (playing)
        list += songLine(queue.front().number, queue.front().title, QString(), QString()) +
                (queue.front().name.isEmpty() ? QString()
                                              : QStringLiteral(" <span class=\"s\">（") + escapeHtml(queue.front().name) +
                                                    QStringLiteral("）</span>")) +
                (isMine(queue.front()) ? mark : QString());
    else
        list += QStringLiteral("<span class=\"s\">なし</span>");
    // The size is unsigned, so subtracting 1 from an empty queue would wrap to a huge count; 0 or
    // 1 entries both show 0 waiting.
    list += QStringLiteral("</li></ul><h3>予約待ち %1曲</h3><ol>").arg(queue.size() > 1 ? queue.size() - 1 : 0);
    for (size_t i = 1; i < queue.size(); ++i) {
        const SnapshotEntry& e = queue[i];
        const bool own = isMine(e);
        list += (own ? QStringLiteral("<li class=\"mine\">") : QStringLiteral("<li>")) +
                songLine(e.number, e.title, QString(), QString());
        if (!e.name.isEmpty())
            list += QStringLiteral(" <span class=\"s\">（") + escapeHtml(e.name) + QStringLiteral("）</span>");
        if (own)
            list += mark;
        if (!e.wait.isEmpty())
            list += QStringLiteral(" <span class=\"w\">") + escapeHtml(e.wait) + QStringLiteral("</span>");
        list += QStringLiteral("</li>");
    }
    list += QStringLiteral("</ol>");
    // Must stay the content of the "q" element without the element itself: the script replaces
    // what is inside it, and a second one would nest at every update.
    if (fragment)
        return list.toUtf8();
    // With scripting, app.js renews the list in place; without it the noscript tag in the head
    // reloads the whole page every 5 seconds.
    const QString body = QStringLiteral("<div id=\"q\">") + list +
                         QStringLiteral("</div><noscript><p class=\"s\">5秒ごとに更新します。</p></noscript>"
                                        "<script src=\"/app.js\"></script>");
    return layout(QStringLiteral("予約リスト"), body,
                  QStringLiteral("<noscript><meta http-equiv=\"refresh\" content=\"5\"></noscript>"), QStringLiteral("/queue"));
}

// Every 3 seconds fetches the list and puts it into the "q" element; on a page without that
// element it does nothing. An answer with an error status gives null and leaves the last list
// standing. The text is set as markup, so the names and titles in it must have been escaped when
// queuePage built it.
QByteArray pageScript()
{
    // Served as a file of its own: the pages carry no inline script (the policy allows none).
    return QByteArrayLiteral("(function(){var q=document.getElementById('q');if(!q)return;"
                             "setInterval(function(){fetch('/queue?part=1').then(function(r){"
                             "return r.ok?r.text():null}).then(function(t){if(t!==null)q.innerHTML=t})},3000)})();\n");
}

// The picture behind the icon link that page() puts into every head.
QByteArray pageIcon()
{
    // A note on the pink of the page's bar.
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
                             "<rect width=\"16\" height=\"16\" rx=\"3\" fill=\"#c2185b\"/>"
                             "<path d=\"M6 3v7.3A2.2 2.2 0 1 0 7.5 12V6l4-1v4.3A2.2 2.2 0 1 0 13 11V2z\" fill=\"#fff\"/></svg>\n");
}

// A short notice with a way back. Title, text and address are all plain values and are escaped
// here; the title is passed on unescaped, since page() escapes it for itself.
QByteArray messagePage(const QString& title, const QString& text, const QString& backUrl)
{
    return layout(title, QStringLiteral("<h2>") + escapeHtml(title) + QStringLiteral("</h2><p>") + escapeHtml(text) +
                             QStringLiteral("</p><p><a class=\"b\" href=\"") + escapeHtml(backUrl) + QStringLiteral("\">戻る</a></p>"));
}

namespace {

// The operator's own bar: no guests' tabs; a log-out while logged in.
QString operatorBar(const QString& csrf, bool loggedIn)
{
    QString bar = QStringLiteral("<header><div class=\"bar\"><a href=\"/admin\">運営ページ</a>");
    if (loggedIn)
        bar += QStringLiteral("<form class=\"i\" method=\"post\" action=\"/admin/logout\">") + hidden(QStringLiteral("t"), csrf) +
               QStringLiteral("<button type=\"submit\" class=\"del\">ログアウト</button></form>");
    return bar + QStringLiteral("</div></header>");
}

}  // namespace

// Asks for the PIN. It goes by POST, which keeps it out of the address and the browser's history.
// The form carries a token even though nobody is logged in yet.
QByteArray operatorLoginPage(const QString& csrf, const QString& message)
{
    QString body = QStringLiteral("<h2>運営ページ</h2>");
    if (!message.isEmpty())
        body += QStringLiteral("<p class=\"err\">") + escapeHtml(message) + QStringLiteral("</p>");
    body += QStringLiteral("<form method=\"post\" action=\"/admin/login\">") + hidden(QStringLiteral("t"), csrf) +
            QStringLiteral("<label>暗証番号<input type=\"password\" name=\"pin\" inputmode=\"numeric\" "
                           "autocomplete=\"off\" required></label><button type=\"submit\">入る</button></form>");
    return page(QStringLiteral("運営ページ"), operatorBar(csrf, false), body, {});
}

// What the operator asked for, as plain text. A request with number 0 names no entry and is
// described by its slot: slot 3 with operation 0 gives "3番目を先頭へ". Otherwise the entry itself is
// named, with the name in brackets if it has one.
QString changeText(const WebRequest& r)
{
    const QString what = r.operation == 0 ? QStringLiteral("先頭へ") : QStringLiteral("取消");
    if (r.number == 0)
        return QStringLiteral("%1番目を").arg(r.slot) + what;
    return platform::displayNumber(r.number) +
           (r.name.isEmpty() ? QString() : QStringLiteral("（") + r.name + QStringLiteral("）")) + QStringLiteral("を") + what;
}

// How the request ended, in plain text to stand beside changeText.
QString changeOutcome(const WebRequest& r)
{
    switch (r.state) {
    // Three steps of the hand-over that make no difference to the operator: the outcome is not
    // known in any of them.
    case RequestState::Waiting:
    case RequestState::Written:
    case RequestState::Handed:
        return QStringLiteral("ショーに渡しています…");
    case RequestState::Done:
        // Without a named entry there is nothing to say what was moved or cancelled, so the text
        // claims only that the request reached the show.
        if (r.number == 0)
            return QStringLiteral("ショーに渡しました。");
        return r.operation == 0 ? QStringLiteral("先頭へ移しました。") : QStringLiteral("取り消しました。");
    case RequestState::Refused:
        return QStringLiteral("予約の位置が変わったため、行いませんでした（もう再生が始まったか、予約リストにありません）。");
    // Taken belongs to reservations and has no text for a change; it ends in the empty string
    // below.
    case RequestState::Taken:
        break;
    }
    return {};
}

// The question before a cancellation. The form carries number, name and slot of the entry as shown
// here, so the request still means this entry if the list moves on meanwhile. It posts to the same
// address as the cancel button of operatorPage, with "confirm" as the added field that tells the
// two apart. The page does not reload itself while the operator decides.
QByteArray operatorConfirmPage(const QString& csrf, const SnapshotEntry& entry, int slot)
{
    QString body = QStringLiteral("<h2>予約の取消</h2><p>この予約を取り消しますか？</p><p>") +
                   songLine(entry.number, entry.title, QString(), QString()) +
                   (entry.name.isEmpty() ? QString()
                                         : QStringLiteral(" <span class=\"s\">（") + escapeHtml(entry.name) +
                                               QStringLiteral("）</span>")) +
                   QStringLiteral("</p><form method=\"post\" action=\"/admin/change\">") + hidden(QStringLiteral("t"), csrf) +
                   hidden(QStringLiteral("n"), QString::number(entry.number)) + hidden(QStringLiteral("name"), entry.name) +
                   hidden(QStringLiteral("slot"), QString::number(slot)) + hidden(QStringLiteral("op"), QStringLiteral("1")) +
                   hidden(QStringLiteral("confirm"), QStringLiteral("1")) +
                   QStringLiteral("<button type=\"submit\" class=\"del\">取り消す</button></form><p><a class=\"b\" href=\"/admin\">"
                                  "取り消さずに戻る</a></p>");
    return page(QStringLiteral("予約の取消"), operatorBar(csrf, true), body, {});
}

// The operator's whole view: the last action and notices, the switch for reservations, the song
// list, the show's queue with its buttons, the requests not yet handed over and the recent
// actions.
QByteArray operatorPage(const OperatorView& v)
{
    QString body = QStringLiteral("<h2>運営ページ</h2>");
    if (v.change) {
        const WebRequest& c = *v.change;
        // Refused has to be tested first: finished() is true for it as well, and the other order
        // would show a refused action in green.
        const QString cls = c.state == RequestState::Refused ? QStringLiteral("err")
                            : c.finished()                  ? QStringLiteral("ok")
                                                            : QStringLiteral("warn");
        body += QStringLiteral("<p class=\"") + cls + QStringLiteral("\" id=\"change\">") + escapeHtml(changeText(c)) + u'：' +
                escapeHtml(changeOutcome(c)) + QStringLiteral("</p>");
    }
    if (!v.notice.isEmpty())
        body += QStringLiteral("<p class=\"ok\">") + escapeHtml(v.notice) + QStringLiteral("</p>");
    if (!v.problem.isEmpty())
        body += QStringLiteral("<p class=\"err\">予約をショーに渡せません：") + escapeHtml(v.problem) + QStringLiteral("</p>");
    if (!v.showTakesRequests)
        body += QStringLiteral("<p class=\"warn\">system/setlist.txt がないため、ショーはWebからの予約を受け付けません。"
                               "お客さまのページには「受付停止」と表示されます。</p>");
    // One button as a form of its own, with the token in each. `fields` must be markup from
    // hidden(), and action, label and class are fixed texts, so none of them is escaped here.
    const auto form = [&v](const QString& action, const QString& fields, const QString& label, const QString& cls = {}) {
        return QStringLiteral("<form class=\"i\" method=\"post\" action=\"") + action + QStringLiteral("\">") +
               hidden(QStringLiteral("t"), v.csrf) + fields + QStringLiteral("<button type=\"submit\"") +
               (cls.isEmpty() ? QString() : QStringLiteral(" class=\"") + cls + u'"') + u'>' + label +
               QStringLiteral("</button></form>");
    };
    // The button posts the state wanted, 0 while open and 1 while closed, and not a mere toggle.
    // Pressed twice, or from a page that is out of date, it asks for what its label said.
    body += QStringLiteral("<p>予約受付：<b>") + (v.switchedOpen ? QStringLiteral("受付中") : QStringLiteral("停止中")) +
            QStringLiteral("</b> ") +
            form(QStringLiteral("/admin/open"), hidden(QStringLiteral("open"), v.switchedOpen ? QStringLiteral("0") : QStringLiteral("1")),
                 v.switchedOpen ? QStringLiteral("受付を止める") : QStringLiteral("受付を始める")) +
            QStringLiteral("</p><p>曲数：%1 ").arg(v.songs) +
            form(QStringLiteral("/admin/reload"), QString(), QStringLiteral("曲リストを読み直す")) + QStringLiteral("</p>");

    body += QStringLiteral("<h3>予約リスト</h3><ol>");
    // Starts at 1 because entry 0 is playing and cannot be moved or cancelled here; the index is
    // thus the slot that goes with the form. An empty queue gives no rounds.
    for (size_t i = 1; i < v.queue.size(); ++i) {
        const SnapshotEntry& e = v.queue[i];
        // The entry itself (song number and name) goes with the action; the slot only tells
        // equal entries apart.
        const QString slot = hidden(QStringLiteral("n"), QString::number(e.number)) +
                             hidden(QStringLiteral("name"), e.name) + hidden(QStringLiteral("slot"), QString::number(i));
        body += QStringLiteral("<li>") + songLine(e.number, e.title, QString(), QString()) +
                (e.name.isEmpty() ? QString() : QStringLiteral(" <span class=\"s\">（") + escapeHtml(e.name) + QStringLiteral("）</span>")) +
                QStringLiteral("<br>");
        // The first entry is at the top already.
        if (i > 1)
            body += form(QStringLiteral("/admin/change"), slot + hidden(QStringLiteral("op"), QStringLiteral("0")), QStringLiteral("先頭へ")) +
                    QStringLiteral(" ");
        // Posts without "confirm", unlike the form on operatorConfirmPage; the dots in the label
        // announce that a question follows.
        body += form(QStringLiteral("/admin/change"), slot + hidden(QStringLiteral("op"), QStringLiteral("1")), QStringLiteral("取消…"),
                     QStringLiteral("del")) +
                QStringLiteral("</li>");
    }
    body += QStringLiteral("</ol><h3>ショーに渡す前の依頼 %1件</h3><ul>").arg(v.pending.size());
    // Reservations and changes together. A reservation also shows the address it came from, a
    // change is described by changeText.
    for (const WebRequest& r : v.pending) {
        if (r.kind == RequestKind::Add)
            body += QStringLiteral("<li>予約 ") + escapeHtml(platform::displayNumber(r.number)) + QStringLiteral("（") +
                    escapeHtml(r.name) + QStringLiteral("）<span class=\"s\"> ") + escapeHtml(r.client) + QStringLiteral("</span></li>");
        else
            body += QStringLiteral("<li>") + escapeHtml(changeText(r)) + QStringLiteral("</li>");
    }
    body += QStringLiteral("</ul>");
    // The heading is left out together with the list when there has been no action, unlike the two
    // lists above, which show their headings even when empty.
    if (!v.recentChanges.empty()) {
        body += QStringLiteral("<h3>最近の操作</h3><ul>");
        for (const WebRequest& r : v.recentChanges)
            body += QStringLiteral("<li>") + escapeHtml(changeText(r)) + QStringLiteral("<br><span class=\"s\">") +
                    escapeHtml(changeOutcome(r)) + QStringLiteral("</span></li>");
        body += QStringLiteral("</ul>");
    }
    // While the action just sent is on its way the page looks again soon.
    const int refresh = v.change && !v.change->finished() ? 2 : 10;
    // Reloads after 2 seconds while the action in v.change is unfinished, otherwise after 10; with
    // no action at all it is 10 too.
    return page(QStringLiteral("運営ページ"), operatorBar(v.csrf, true), body,
                QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(refresh));
}

}  // namespace vemo::webpage
