#include "webpage/WebDesk.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <chrono>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "platform/AppFolder.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"

namespace vemo::webpage {

namespace {

constexpr qint64 kPinWaitMs = 2000;        // after the first wrong PIN
constexpr qint64 kPinMaxWaitMs = 60000;    // doubled at every further one, up to this
constexpr int kMaxSessions = 16;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

QString cleanName(const QString& raw)
{
    QString name;
    for (QChar c : raw) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c == u'"')
            continue;
        name += c;
    }
    name = name.trimmed();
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
      clock_(clock ? std::move(clock) : std::function<qint64()>(steadyMs)),
      settings_(std::move(settings))
{
    if (!files) {
        ownFiles_ = std::make_unique<DiskFiles>();
        files = ownFiles_.get();
    }
    handOver_ = std::make_unique<HandOver>(*files, clock_, onlineFolder_, journalPath(appFolder_));
    songs_ = std::make_shared<SongSearch>(catalogue::SongCatalogue());
}

WebDesk::~WebDesk() = default;

QString WebDesk::journalPath(const QString& appFolder) { return appFolder + QStringLiteral("/system/web_journal.txt"); }

Status WebDesk::start()
{
    std::lock_guard lock(mutex_);
    return handOver_->load();
}

Status WebDesk::loadCatalogue(int numberingMode)
{
    auto catalogue = std::make_unique<catalogue::SongCatalogue>();
    const Status loaded = catalogue::catalogueDatabaseExists(appFolder_)
                              ? catalogue::load_database(*catalogue, appFolder_, numberingMode)
                              : catalogue::load_file(*catalogue, appFolder_, numberingMode);
    if (!loaded.ok())
        return loaded;
    setSongs(std::make_shared<SongSearch>(*catalogue));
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

Result<qint64> WebDesk::reserve(int number, const QString& rawName, const QString& client)
{
    const QString name = cleanName(rawName);
    if (!reservationsOpen())
        return Error{QStringLiteral("ただいま予約を受け付けていません。")};
    if (name.isEmpty())
        return Error{QStringLiteral("お名前を入力してください。")};
    const auto songs = this->songs();
    if (!songs->contains(number))
        return Error{QStringLiteral("その曲番号は登録されていません。")};

    std::lock_guard lock(mutex_);
    if (handOver_->pendingCount(RequestKind::Add) + handOver_->pendingCount(RequestKind::Change) >= settings_.maxWaiting)
        return Error{QStringLiteral("ただいま予約が混み合っています。しばらくしてからもう一度お試しください。")};
    if (handOver_->pendingFrom(client) >= settings_.maxPerClient)
        return Error{QStringLiteral("1台の端末から同時に予約できるのは%1曲までです。前の予約がショーに渡ってからもう一度お試しください。")
                         .arg(settings_.maxPerClient)};
    WebRequest r;
    r.kind = RequestKind::Add;
    r.number = number;
    r.name = name;
    r.client = client;
    return handOver_->submit(r);
}

Result<qint64> WebDesk::change(int slot, int operation)
{
    if (slot < 1 || slot > 99 || (operation != 0 && operation != 1))
        return Error{QStringLiteral("その操作はできません。")};
    std::lock_guard lock(mutex_);
    if (handOver_->pendingCount(RequestKind::Add) + handOver_->pendingCount(RequestKind::Change) >= settings_.maxWaiting)
        return Error{QStringLiteral("未処理の依頼が多すぎます。しばらくしてからもう一度お試しください。")};
    WebRequest r;
    r.kind = RequestKind::Change;
    r.number = slot;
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

std::vector<WebRequest> WebDesk::pendingRequests() const
{
    std::lock_guard lock(mutex_);
    std::vector<WebRequest> pending;
    for (const WebRequest& r : handOver_->requests())
        if (!r.finished())
            pending.push_back(r);
    return pending;
}

std::vector<SnapshotEntry> WebDesk::queue() const
{
    auto bytes = platform::readBytes(onlineFolder_ + QStringLiteral("/pr_list.db"), 1024 * 1024);
    if (!bytes.ok())
        return {};
    std::vector<SnapshotEntry> entries = parseSnapshot(platform::decodeText(bytes.value()));
    if (auto nextUp = platform::readBytes(onlineFolder_ + QStringLiteral("/next_up.tsv"), 64 * 1024); nextUp.ok())
        applyNextUp(entries, nextUp.value(), wallClock_().toSecsSinceEpoch());
    return entries;
}

void WebDesk::tick()
{
    std::lock_guard lock(mutex_);
    handOver_->tick();
}

WebDesk::PinCheck WebDesk::checkPin(const QString& pin, const QString& client, qint64* waitMs)
{
    std::lock_guard lock(mutex_);
    const qint64 t = now();
    PinFailures& f = pinFailures_[client];
    if (f.until > t) {
        if (waitMs)
            *waitMs = f.until - t;
        return PinCheck::Wait;
    }
    if (equalConstantTime(pin.toUtf8(), settings_.pin.toUtf8())) {
        pinFailures_.remove(client);
        return PinCheck::Ok;
    }
    ++f.count;
    f.until = t + std::min(kPinMaxWaitMs, kPinWaitMs << std::min(f.count - 1, 10));
    if (waitMs)
        *waitMs = f.until - t;
    return PinCheck::Wrong;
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
