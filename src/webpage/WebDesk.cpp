#include "webpage/WebDesk.h"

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

constexpr qint64 kPinQuietMs = 1000;       // after any wrong PIN, for every address
constexpr qint64 kPinWaitMs = 2000;        // after the first wrong PIN from an address
constexpr qint64 kPinMaxWaitMs = 60000;    // doubled at every further one, up to this
constexpr int kMaxSessions = 16;

// Wall-clock time: the journal's times mean the same after a restart or a reboot.
qint64 wallMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

namespace {

// Characters that show nothing: a name of only these (and blanks) is no name.
bool invisible(char32_t c)
{
    return c == 0x200D /* zero width joiner, kept inside emoji */ || c == 0x3164 || c == 0x115F || c == 0x1160 ||
           c == 0xFFA0 || c == 0x2800 || c == 0x034F || (c >= 0xFE00 && c <= 0xFE0F);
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
    bool visible = false;
    for (char32_t c : name.toUcs4())
        visible |= !QChar::isSpace(c) && !invisible(c);
    if (!visible)
        return {};
    // At most kMaxNameLength characters, never cutting a surrogate pair in two.
    const QList<uint> points = name.toUcs4();
    if (points.size() > kMaxNameLength)
        name = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kMaxNameLength);
    return name;
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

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
    if (!files) {
        ownFiles_ = std::make_unique<DiskFiles>();
        files = ownFiles_.get();
    }
    handOver_ = std::make_unique<HandOver>(*files, clock_, onlineFolder_, journalPath(appFolder_));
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
    setSongs(std::make_shared<SongSearch>(*catalogue, appFolder_));
    return {};
}

void WebDesk::setSongs(std::shared_ptr<const SongSearch> songs)
{
    std::lock_guard lock(mutex_);
    songs_ = std::move(songs);
}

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
    return QString::fromLatin1(QCryptographicHash::hash(cookie.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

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

int WebDesk::countWaiting(const std::function<bool(const WebRequest&)>& mine,
                          const std::vector<SnapshotEntry>& snapshot) const
{
    int waiting = 0;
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
    if (handOver_->pendingCount(RequestKind::Add) + handOver_->pendingCount(RequestKind::Change) >= settings_.maxWaiting)
        return Error{QStringLiteral("ただいま予約が混み合っています。しばらくしてからもう一度お試しください。")};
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
    if (view.request.state == RequestState::Taken) {
        const std::vector<SnapshotEntry> waiting = queue();
        for (size_t slot = 1; slot < waiting.size(); ++slot) {
            if (waiting[slot].number == view.request.number && waiting[slot].name == view.request.name) {
                view.wait = waiting[slot].wait;
                break;
            }
        }
    }
    return view;
}

std::vector<WebDesk::RequestView> WebDesk::reservationsOf(const QString& guest) const
{
    std::vector<RequestView> mine;
    if (guest.isEmpty())
        return mine;
    std::lock_guard lock(mutex_);
    const auto& all = handOver_->requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->kind == RequestKind::Add && it->guest == guest)
            mine.push_back({*it, handOver_->position(it->id), {}});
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
    std::lock_guard lock(mutex_);
    handOver_->tick();
}

QString WebDesk::handOverProblem() const
{
    std::lock_guard lock(mutex_);
    return handOver_->problem();
}

WebDesk::PinCheck WebDesk::checkPin(const QString& pin, const QString& client, qint64* waitMs)
{
    std::lock_guard lock(mutex_);
    const qint64 t = now();
    PinFailures& f = pinFailures_[client];
    if (f.until > t + kPinMaxWaitMs)
        f.until = t;  // the clock was set back
    if (pinQuietUntil_ > t + kPinQuietMs)
        pinQuietUntil_ = t;
    // One try a second from all addresses together: many addresses guess no faster than one.
    const qint64 until = std::max(f.until, pinQuietUntil_);
    if (until > t) {
        if (waitMs)
            *waitMs = until - t;
        return PinCheck::Wait;
    }
    if (equalConstantTime(pin.toUtf8(), settings_.pin.toUtf8())) {
        pinFailures_.remove(client);
        return PinCheck::Ok;
    }
    ++f.count;
    f.until = t + std::min(kPinMaxWaitMs, kPinWaitMs << std::min(f.count - 1, 10));
    pinQuietUntil_ = t + kPinQuietMs;
    // The table of addresses stays small: old entries whose wait is over go.
    if (pinFailures_.size() > 4096) {
        for (auto it = pinFailures_.begin(); it != pinFailures_.end();)
            it = it->until <= t ? pinFailures_.erase(it) : std::next(it);
    }
    if (waitMs)
        *waitMs = f.until - t;
    return PinCheck::Wrong;
}

QString WebDesk::operatorKey() const
{
    std::lock_guard lock(mutex_);
    return operatorKey_;
}

bool WebDesk::useOperatorKey(const QString& key)
{
    std::lock_guard lock(mutex_);
    if (key.isEmpty() || !equalConstantTime(key.toUtf8(), operatorKey_.toUtf8()))
        return false;
    operatorKey_ = randomToken();
    return true;
}

QString WebDesk::newSession()
{
    std::lock_guard lock(mutex_);
    const QString token = randomToken();
    sessions_.push_back(token);
    if (int(sessions_.size()) > kMaxSessions)
        sessions_.erase(sessions_.begin());
    return token;
}

bool WebDesk::validSession(const QString& token) const
{
    if (token.isEmpty())
        return false;
    std::lock_guard lock(mutex_);
    bool found = false;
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
