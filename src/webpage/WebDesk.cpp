#include "webpage/WebDesk.h"

#include <arpa/inet.h>
#include <unicode/uchar.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <QRandomGenerator>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "platform/AppFolder.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"

namespace vemo::webpage {

namespace {

constexpr qint64 kPinQuietMs = 1000;       // after any wrong PIN, per wrong PIN of the address that tries
constexpr qint64 kPinMaxQuietMs = 60000;
constexpr qint64 kPinWaitMs = 2000;        // after the first wrong PIN from an address
constexpr qint64 kPinMaxWaitMs = 60000;    // doubled at every further one, up to this
constexpr qint64 kPinForgetMs = 24 * 3600 * 1000;  // an address's wrong PINs are kept this long
constexpr int kPinAddresses = 65536;       // addresses kept; past it an unknown one counts as a guesser
constexpr int kPinUnknownFailures = 10;
// One more login than this ends the oldest session, see newSession().
constexpr int kMaxSessions = 16;

// Wall-clock time: the journal's times mean the same after a restart or a reboot.
qint64 wallMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

namespace {

// A character that shows something by itself: not white space, not default-ignorable (format
// characters, the Hangul fillers, the Khmer inherent vowels, tag characters), not a variation
// selector, not a combining mark (it shows only on a base before it). Two characters have empty
// glyphs without a property that says so: the blank Braille pattern and the musical null notehead.
bool visibleBase(char32_t c)
{
    if (c == 0x2800 || c == 0x1D159)
        return false;
    const UChar32 u = UChar32(c);
    if (u_hasBinaryProperty(u, UCHAR_WHITE_SPACE) || u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
        u_hasBinaryProperty(u, UCHAR_VARIATION_SELECTOR))
        return false;
    const int8_t type = u_charType(u);
    return type != U_NON_SPACING_MARK && type != U_COMBINING_SPACING_MARK && type != U_ENCLOSING_MARK &&
           type != U_UNASSIGNED && type != U_CONTROL_CHAR && type != U_FORMAT_CHAR && type != U_SURROGATE &&
           type != U_PRIVATE_USE_CHAR && type != U_SPACE_SEPARATOR && type != U_LINE_SEPARATOR &&
           type != U_PARAGRAPH_SEPARATOR;
}

}  // namespace

QString cleanName(const QString& raw)
{
    QString name;
    for (char32_t c : raw.toUcs4()) {
        // Control and format characters (zero-width spaces, the bidirectional controls that turn
        // the text around) go, except the joiner that holds an emoji together.
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || (category == QChar::Other_Format && c != 0x200D) ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph || c == u'"')
            continue;
        name += QString::fromUcs4(&c, 1);
    }
    name = name.trimmed();
    // What comes before the first visible character shows nothing (or joins the quote marks the
    // pages put around a name): it goes, and a name without a visible character is no name.
    QList<uint> all = name.toUcs4();
    qsizetype first = 0;
    while (first < all.size() && !visibleBase(all.at(first)))
        ++first;
    if (first == all.size())
        return {};
    name = QString::fromUcs4(reinterpret_cast<const char32_t*>(all.constData() + first), all.size() - first);
    // At most kMaxNameLength characters, never cutting a surrogate pair in two.
    const QList<uint> points = name.toUcs4();
    if (points.size() > kMaxNameLength)
        name = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kMaxNameLength);
    return name;
}

// Collects the differences of all bytes in diff and looks at the result once at the end; a return
// at the first difference would make the time tell how much of a guess was right.
bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    // Different lengths count as a difference from the start. The shorter text is padded with
    // zeros below, so without this "a" and "a" followed by a zero byte would compare equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

// Four 32-bit words from the system's generator give 128 random bits. Each word is padded to 8
// digits (0x1f becomes 0000001f), so the token has 32 lower-case digits whatever the values; the
// web server's isToken() accepts exactly this form.
QString randomToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 w : words)
        token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return token;
}

WebDesk::WebDesk(QString appFolder, QString onlineFolder, WebSettings settings, std::function<qint64()> clock,
                 HandOverFiles* files)
    : appFolder_(std::move(appFolder)),
      onlineFolder_(std::move(onlineFolder)),
      clock_(clock ? std::move(clock) : std::function<qint64()>(wallMs)),
      settings_(std::move(settings))
{
    // The default online folder is the program's own and is made when missing; a folder the
    // settings name is the operator's (a share, say), and a missing one is reported instead.
    const bool ownFolder = QDir::cleanPath(onlineFolder_) == QDir::cleanPath(appFolder_ + QStringLiteral("/web/vemo"));
    if (!files) {
        ownFiles_ = std::make_unique<DiskFiles>(ownFolder ? QString() : onlineFolder_);
        files = ownFiles_.get();
    }
    handOver_ = std::make_unique<HandOver>(*files, clock_, onlineFolder_, journalPath(appFolder_));
    handOver_->setFolderMayBeMade(ownFolder);
    operatorKey_ = randomToken();
    songs_ = std::make_shared<SongSearch>(catalogue::SongCatalogue());
}

WebDesk::~WebDesk() = default;

QString WebDesk::journalPath(const QString& appFolder) { return appFolder + QStringLiteral("/system/web_journal.txt"); }

Status WebDesk::start()
{
    std::lock_guard lock(mutex_);
    return handOver_->load();
}

// Builds the new search completely before setSongs() swaps it in, so requests are answered from
// the old songs meanwhile. When loading fails, the old songs stay.
Status WebDesk::loadCatalogue(int numberingMode, platform::StartMode startMode)
{
    auto catalogue = std::make_unique<catalogue::SongCatalogue>();
    Status loaded;
    switch (platform::catalogueSource(startMode, catalogue::catalogueDatabaseExists(appFolder_))) {
    case platform::CatalogueSource::Database: loaded = catalogue::load_database(*catalogue, appFolder_, numberingMode); break;
    case platform::CatalogueSource::Scan: loaded = catalogue::load_file(*catalogue, appFolder_, numberingMode); break;
    case platform::CatalogueSource::None: break;  // the show refuses every number: so does the page
    }
    if (!loaded.ok())
        return loaded;
    // Reached for the source None as well: the catalogue is then empty and replaces whatever songs
    // were there.
    setSongs(std::make_shared<SongSearch>(*catalogue, appFolder_));
    return {};
}

void WebDesk::setSongs(std::shared_ptr<const SongSearch> songs)
{
    std::lock_guard lock(mutex_);
    songs_ = std::move(songs);
}

// The caller gets a share of the search and keeps using it without the lock; a reload at the same
// time replaces songs_ but leaves the caller's object alive.
std::shared_ptr<const SongSearch> WebDesk::songs() const
{
    std::lock_guard lock(mutex_);
    return songs_;
}

bool WebDesk::showTakesRequests(const QString& appFolder)
{
    return QFileInfo::exists(platform::setlistPath(appFolder));
}

bool WebDesk::showTakesRequests() const { return showTakesRequests(appFolder_); }

// Loads the journal into a HandOver of its own that is never ticked, so this hands nothing to the
// show. The constant clock and the empty online folder fill parameters that counting does not
// depend on.
int WebDesk::waitingReservations(const QString& appFolder)
{
    DiskFiles files;
    HandOver journal(files, [] { return qint64(0); }, QString(), journalPath(appFolder));
    if (!journal.load().ok())
        return 0;
    return journal.pendingCount(RequestKind::Add);
}

bool WebDesk::switchedOpen() const
{
    std::lock_guard lock(mutex_);
    return settings_.open;
}

bool WebDesk::reservationsOpen() const { return switchedOpen() && showTakesRequests(); }

// Saves a changed copy first and takes it over only when that worked: after a failed save the page
// goes on with the setting it had, and the caller gets the error.
Status WebDesk::setOpen(bool open)
{
    std::lock_guard lock(mutex_);
    WebSettings changed = settings_;
    changed.open = open;
    const Status saved = changed.save(appFolder_);
    if (saved.ok())
        settings_ = changed;
    return saved;
}

QString WebDesk::guestOf(const QString& cookie)
{
    if (cookie.isEmpty())
        return {};
    // The first 32 hex digits (128 bits) of the SHA-256 digest: the same cookie gives the same
    // guest, but the cookie cannot be read back from the requests that carry it.
    return QString::fromLatin1(QCryptographicHash::hash(cookie.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

// Goes back from the newest request to the guest's latest reservation and decides on that one
// alone. Returning its key makes reserve() find the earlier request, so a form sent again after
// Back does not reserve the song twice. Once that song has played or was refused, a new key allows
// a new reservation.
QString WebDesk::formKeyFor(const QString& guest, int number) const
{
    if (guest.isEmpty())
        return randomToken();
    const auto snapshot = queue();
    std::lock_guard lock(mutex_);
    const auto& all = handOver_->requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->kind != RequestKind::Add || it->guest != guest)
            continue;
        if (it->number != number || it->formKey.isEmpty())
            break;
        // The guest's latest reservation is this song and it still waits (not yet in the show's
        // queue, or listed there and not yet playing): the form is the same one again.
        bool waiting = it->pending() || it->state == RequestState::Handed;
        if (it->state == RequestState::Taken)
            waiting = findQueueSlot(snapshot, it->number, it->name, 1) > 0;
        if (waiting)
            return it->formKey;
        break;
    }
    return randomToken();
}

// Counts the reservations that mine accepts and that still wait. The caller holds mutex_ and has
// read the snapshot before locking.
int WebDesk::countWaiting(const std::function<bool(const WebRequest&)>& mine,
                          const std::vector<SnapshotEntry>& snapshot) const
{
    int waiting = 0;
    // Counted per song and name, since the snapshot is matched by these two and one pair can be
    // reserved more than once.
    std::map<std::pair<int, QString>, int> taken;
    for (const WebRequest& r : handOver_->requests()) {
        if (r.kind != RequestKind::Add || !mine(r))
            continue;
        if (r.pending() || r.state == RequestState::Handed)
            ++waiting;
        else if (r.state == RequestState::Taken)
            ++taken[{r.number, r.name}];
    }
    if (taken.empty())
        return waiting;
    // A reservation taken by the show waits as long as the snapshot lists its song and name
    // (slot 0 is playing: no longer waiting).
    std::map<std::pair<int, QString>, int> listed;
    for (size_t slot = 1; slot < snapshot.size(); ++slot)
        ++listed[{snapshot[slot].number, snapshot[slot].name}];
    // The smaller count wins. With three taken reservations of song 12 for one name and two such
    // entries listed, one has left the queue and two still wait; with four listed, the other
    // entries are not this guest's and three count.
    for (const auto& [entry, count] : taken) {
        const auto l = listed.find(entry);
        waiting += l == listed.end() ? 0 : std::min(count, l->second);
    }
    return waiting;
}

int WebDesk::songsWaiting(const QString& guest, const QString& client) const
{
    const auto snapshot = queue();
    std::lock_guard lock(mutex_);
    if (!guest.isEmpty())
        return countWaiting([&guest](const WebRequest& r) { return r.guest == guest; }, snapshot);
    return countWaiting([&client](const WebRequest& r) { return r.client == client; }, snapshot);
}

// The order of the checks decides which reason the guest reads. The switch, the songs and the
// snapshot are fetched before the lock, because the first two lock mutex_ themselves and the
// snapshot comes from disk.
Result<qint64> WebDesk::reserve(int number, const QString& rawName, const QString& client, const QString& guest,
                                const QString& formKey)
{
    const QString name = cleanName(rawName);
    const bool open = reservationsOpen();
    const auto songs = this->songs();
    const auto snapshot = queue();

    std::lock_guard lock(mutex_);
    // The same form again (a double tap, Back and tap, a retry after a lost answer).
    if (const auto first = handOver_->findByFormKey(formKey))
        return first->id;
    if (!open)
        return Error{QStringLiteral("ただいま予約を受け付けていません。")};
    if (name.isEmpty())
        return Error{QStringLiteral("お名前を入力してください。")};
    if (!songs->contains(number))
        return Error{QStringLiteral("その曲番号は登録されていません。")};
    // Reservations and operator changes not yet handed over share this one limit, here and in
    // change().
    if (handOver_->pendingCount(RequestKind::Add) + handOver_->pendingCount(RequestKind::Change) >= settings_.maxWaiting)
        return Error{QStringLiteral("ただいま予約が混み合っています。しばらくしてからもう一度お試しください。")};
    // Phones behind one router share an address, so a guest with a cookie is held to maxPerClient
    // and the address as a whole to maxPerAddress. With limits of 2 and 20, a phone is refused at
    // its third waiting song, the network at its twenty-first. Without a cookie the address stands
    // for the guest and gets the limit of 2.
    const bool guestFull = !guest.isEmpty() &&
                           countWaiting([&guest](const WebRequest& r) { return r.guest == guest; }, snapshot) >=
                               settings_.maxPerClient;
    const bool addressFull = countWaiting([&client](const WebRequest& r) { return r.client == client; }, snapshot) >=
                             (guest.isEmpty() ? settings_.maxPerClient : settings_.maxPerAddress);
    if (guestFull || (addressFull && guest.isEmpty()))
        return Error{QStringLiteral("1台の端末から同時に予約できるのは%1曲までです。予約した曲が再生されてからもう一度お試しください。")
                         .arg(settings_.maxPerClient)};
    if (addressFull)
        return Error{QStringLiteral("このネットワークからの予約が%1曲に達しています。予約した曲が再生されてからもう一度お試しください。")
                         .arg(settings_.maxPerAddress)};
    WebRequest r;
    r.kind = RequestKind::Add;
    r.number = number;
    r.name = name;
    r.client = client;
    r.guest = guest;
    r.formKey = formKey;
    const auto id = handOver_->submit(r);
    if (!id.ok())  // the operator is told why (handOverProblem); the guest gets no path
        return Error{QStringLiteral("ただいま予約を受け付けられません。しばらくしてからもう一度お試しください。")};
    return id;
}

// Slot 0 is the song now playing, so the shown slot starts at 1. The entry may have moved since
// the page was drawn, therefore it is looked up by number and name; 0 means it no longer waits.
Result<qint64> WebDesk::change(int number, const QString& name, int shownSlot, int operation)
{
    if (number <= 0 || shownSlot < 1 || shownSlot > platform::kQueueCapacity || (operation != 0 && operation != 1))
        return Error{QStringLiteral("その操作はできません。")};
    if (findQueueSlot(queue(), number, name, shownSlot) == 0)
        return Error{QStringLiteral("その予約はもう再生が始まったか、予約リストにありません。")};
    std::lock_guard lock(mutex_);
    if (handOver_->pendingCount(RequestKind::Add) + handOver_->pendingCount(RequestKind::Change) >= settings_.maxWaiting)
        return Error{QStringLiteral("未処理の依頼が多すぎます。しばらくしてからもう一度お試しください。")};
    WebRequest r;
    r.kind = RequestKind::Change;
    r.number = number;
    r.name = name;
    r.slot = shownSlot;
    r.operation = operation;
    r.client = QStringLiteral("operator");
    return handOver_->submit(r);
}

std::optional<WebDesk::RequestView> WebDesk::request(qint64 id) const
{
    RequestView view;
    {
        std::lock_guard lock(mutex_);
        const auto r = handOver_->find(id);
        if (!r)
            return std::nullopt;
        view = RequestView{*r, handOver_->position(id), QString()};
    }
    placeInQueue(view);
    return view;
}

void WebDesk::placeInQueue(RequestView& view) const
{
    if (view.request.state != RequestState::Taken)
        return;
    const std::vector<SnapshotEntry> waiting = queue();
    for (size_t slot = 1; slot < waiting.size(); ++slot) {
        if (waiting[slot].number == view.request.number && waiting[slot].name == view.request.name) {
            view.wait = waiting[slot].wait;
            view.queueSlot = int(slot);
            break;
        }
    }
}

std::optional<WebDesk::RequestView> WebDesk::sentWith(const QString& formKey) const
{
    std::optional<WebRequest> r;
    {
        std::lock_guard lock(mutex_);
        r = handOver_->findByFormKey(formKey);
    }
    return r ? request(r->id) : std::nullopt;
}

std::vector<std::pair<int, QString>> WebDesk::takenOf(const QString& guest) const
{
    std::vector<std::pair<int, QString>> taken;
    if (guest.isEmpty())
        return taken;
    std::lock_guard lock(mutex_);
    for (const WebRequest& r : handOver_->requests())
        if (r.kind == RequestKind::Add && r.guest == guest && r.state == RequestState::Taken)
            taken.emplace_back(r.number, r.name);
    return taken;
}

std::vector<WebRequest> WebDesk::recentChanges(int count) const
{
    std::lock_guard lock(mutex_);
    std::vector<WebRequest> recent;
    const auto& all = handOver_->requests();
    for (auto it = all.rbegin(); it != all.rend() && int(recent.size()) < count; ++it)
        if (it->kind == RequestKind::Change)
            recent.push_back(*it);
    return recent;
}

std::vector<WebDesk::RequestView> WebDesk::reservationsOf(const QString& guest) const
{
    std::vector<RequestView> mine;
    if (guest.isEmpty())
        return mine;
    std::unique_lock lock(mutex_);
    const auto& all = handOver_->requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->kind == RequestKind::Add && it->guest == guest)
            mine.push_back({*it, handOver_->position(it->id), {}, 0});
    lock.unlock();
    for (RequestView& view : mine)
        placeInQueue(view);
    return mine;
}

std::vector<WebRequest> WebDesk::pendingRequests() const
{
    std::lock_guard lock(mutex_);
    std::vector<WebRequest> pending;
    for (const WebRequest& r : handOver_->requests())
        if (!r.finished())
            pending.push_back(r);
    return pending;
}

std::vector<WebRequest> WebDesk::refusedChanges(int count) const
{
    std::lock_guard lock(mutex_);
    std::vector<WebRequest> refused;
    const auto& all = handOver_->requests();
    for (auto it = all.rbegin(); it != all.rend() && int(refused.size()) < count; ++it)
        if (it->kind == RequestKind::Change && it->state == RequestState::Refused)
            refused.push_back(*it);
    return refused;
}

// Does not lock mutex_, so callers can read the files before they lock. A missing snapshot gives
// an empty queue; a missing next_up.tsv just leaves out its estimates.
std::vector<SnapshotEntry> WebDesk::queue() const
{
    auto bytes = platform::readBytes(platform::snapshotPath(onlineFolder_), 1024 * 1024);
    if (!bytes.ok())
        return {};
    std::vector<SnapshotEntry> entries = readSnapshot(bytes.value());
    if (auto nextUp = platform::readBytes(onlineFolder_ + QStringLiteral("/next_up.tsv"), 64 * 1024); nextUp.ok())
        applyNextUp(entries, nextUp.value(), wallClock_().toSecsSinceEpoch());
    return entries;
}

void WebDesk::tick()
{
    // Held for the whole step: requests cannot be submitted or looked up while the hand-over
    // changes them.
    std::lock_guard lock(mutex_);
    handOver_->tick();
}

QString WebDesk::handOverProblem() const
{
    std::lock_guard lock(mutex_);
    if (QString problem = handOver_->problem(); !problem.isEmpty())
        return problem;
    const QString unread = handOver_->unreadRequest();
    if (unread.isEmpty())
        return {};
    // The page cannot see the show; it can only guess from what the show leaves behind.
    QString text = QStringLiteral("%1 を置いてから%2秒以上たっても、ショーが読み取りません。")
                       .arg(QDir::toNativeSeparators(unread))
                       .arg(HandOver::kUnreadReportMs / 1000);
    if (!showTakesRequests(appFolder_))
        text += QStringLiteral("system/setlist.txt がないため、ショーはWebからの予約を受け付けていないようです"
                               "（空のファイルでかまいません。置いてからショーを開き直してください）。");
    else
        text += QStringLiteral("考えられる理由：ショーが開かれていない、曲を読み込んでいる最中、"
                               "セットリストを読み込めなかった、またはショーが別のオンラインフォルダーを見ている。");
    return text;
}

WebDesk::PinCheck WebDesk::checkPin(const QString& pin, const QString& client, qint64* waitMs)
{
    std::lock_guard lock(mutex_);
    const qint64 t = now();
    if (lastWrongPin_ > t)
        lastWrongPin_ = t;  // the clock was set back
    // An address of IPv6 is one of a network's: a /64 holds more addresses than guesses.
    QString key = client;
    if (client.contains(u':')) {
        unsigned char a[16] = {};
        if (inet_pton(AF_INET6, client.toLatin1().constData(), a) == 1)
            key = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(a), 8).toHex()) + QStringLiteral("/64");
    }
    auto found = pinFailures_.find(key);
    // A full table is swept of old entries at most once a minute: a flood of new addresses
    // never makes every try walk the whole table.
    if (found == pinFailures_.end() && pinFailures_.size() >= kPinAddresses && std::abs(t - pinSweptAt_) >= 60000) {
        pinSweptAt_ = t;
        for (auto it = pinFailures_.begin(); it != pinFailures_.end();)
            it = t - it->last > kPinForgetMs ? pinFailures_.erase(it) : std::next(it);
    }
    PinFailures none;
    if (found == pinFailures_.end() && pinFailures_.size() >= kPinAddresses)
        none.count = kPinUnknownFailures;  // the table is full of guessers: no free try
    PinFailures& f = found != pinFailures_.end() ? *found : none;
    if (f.until > t + kPinMaxWaitMs)
        f.until = t;
    // Each address waits after its own wrong PINs (2, 4, 8 … 60 s), and an address that has
    // guessed wrong before is checked only once all addresses together have been quiet for a
    // second per wrong PIN of its own and per try it made while told to wait: the wrong guesses
    // of all addresses come at most one a second, the address that guessed least and waited
    // best goes first, and an address without a wrong PIN (the operator's) is checked at once.
    // An attacker gets one try per address it owns beyond that second; against ten digits even
    // thousands of addresses over an evening leave the odds near one in a million.
    const qint64 quiet =
        f.count > 0 ? lastWrongPin_ + std::min(kPinMaxQuietMs, kPinQuietMs * (f.count + f.waits)) : 0;
    const qint64 until = std::max(f.until, quiet);
    if (until > t) {
        if (found != pinFailures_.end())
            found->waits = std::min(found->waits + 1, 1000);
        if (waitMs)
            *waitMs = until - t;
        return PinCheck::Wait;
    }
    if (equalConstantTime(pin.toUtf8(), settings_.pin.toUtf8())) {
        pinFailures_.remove(key);
        return PinCheck::Ok;
    }
    PinFailures& kept = pinFailures_[key];
    kept = f;
    ++kept.count;
    kept.waits = 0;
    kept.until = t + std::min(kPinMaxWaitMs, kPinWaitMs << std::min(kept.count - 1, 10));
    kept.last = t;
    lastWrongPin_ = t;
    if (waitMs)
        *waitMs = kept.until - t;
    return PinCheck::Wrong;
}

QString WebDesk::operatorKey() const
{
    std::lock_guard lock(mutex_);
    return operatorKey_;
}

// Compares and replaces under one lock: of two requests with the same key at the same moment, one
// gets in.
bool WebDesk::useOperatorKey(const QString& key)
{
    std::lock_guard lock(mutex_);
    if (key.isEmpty() || !equalConstantTime(key.toUtf8(), operatorKey_.toUtf8()))
        return false;
    operatorKey_ = randomToken();
    return true;
}

// Sessions are kept in memory alone, oldest first, so a restart ends them. The seventeenth login
// drops the first one.
QString WebDesk::newSession()
{
    std::lock_guard lock(mutex_);
    const QString token = randomToken();
    sessions_.push_back(token);
    if (int(sessions_.size()) > kMaxSessions)
        sessions_.erase(sessions_.begin());
    return token;
}

void WebDesk::endSession(const QString& token)
{
    std::lock_guard lock(mutex_);
    std::erase_if(sessions_, [&token](const QString& s) { return equalConstantTime(s.toUtf8(), token.toUtf8()); });
}

bool WebDesk::validSession(const QString& token) const
{
    if (token.isEmpty())
        return false;
    std::lock_guard lock(mutex_);
    bool found = false;
    // Goes through all sessions even after a match, so the time does not show which one matched.
    for (const QString& s : sessions_)
        found |= equalConstantTime(s.toUtf8(), token.toUtf8());
    return found;
}

WebSettings WebDesk::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

}  // namespace vemo::webpage
