/*
 * Lets tills find a Main by UDP broadcast: one side sends the same datagram periodically, the
 * other listens and keeps a short list of the Mains heard lately. Each received datagram goes
 * through parsing, then the list's limits and ages, and the change callback runs only when the
 * visible list differs. A periodic sweep drops Mains that fell silent, and it exists only while
 * something is listed. Both sides treat a held socket as the mark of running.
 */
#include "main_runtime/lan/lan_discovery.h"

#include <QNetworkDatagram>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <algorithm>

#include "protocol/core/failures.h"

namespace tovera {
namespace {

// Announcements never cross a router.
void limitToThisNetwork(QUdpSocket& socket) {
    // A router lowers the TTL by one and drops a packet that reaches zero, so 1 stays on the local
    // link.
    const int ttl = 1;
    ::setsockopt(static_cast<decltype(socket.socketDescriptor())>(socket.socketDescriptor()), IPPROTO_IP, IP_TTL,
                 reinterpret_cast<const char*>(&ttl), sizeof ttl);
}

}  // namespace

// The general broadcast address comes first, even with no interfaces. Each IPv4 interface adds its
// own subnet's broadcast address, once even when two interfaces share a subnet.
std::vector<QHostAddress> announcementTargets(const QList<QNetworkAddressEntry>& entries) {
    std::vector<QHostAddress> targets{QHostAddress(QHostAddress::Broadcast)};
    for (const QNetworkAddressEntry& entry : entries) {
        const QHostAddress broadcast = entry.broadcast();
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.ip().isLoopback() || broadcast.isNull()) {
            continue;
        }
        if (std::find(targets.begin(), targets.end(), broadcast) == targets.end()) targets.push_back(broadcast);
    }
    return targets;
}

QList<QNetworkAddressEntry> interfaceEntries() {
    QList<QNetworkAddressEntry> entries;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) entries += interface.addressEntries();
    return entries;
}

MainAnnouncer::MainAnnouncer(int port, std::string name, Scheduler& scheduler, Network network)
    : datagram_(mainAnnouncement(port, name)), scheduler_(scheduler), network_(std::move(network)) {}

MainAnnouncer::~MainAnnouncer() { stop(); }

// A second start does nothing. The socket is stored only after it is bound, so a failure leaves
// the announcer stopped and able to start again.
void MainAnnouncer::start() {
    if (socket_) return;
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(network_.bindAddress, 0, QAbstractSocket::ShareAddress)) {
        throw StateError("Announcer could not bind: " + socket->errorString().toStdString());
    }
    limitToThisNetwork(*socket);
    socket_ = std::move(socket);
    // Read once per start: the subnet broadcast address of an interface that comes up later is not
    // used until a stop and a new start.
    targets_ = network_.targets();
    // Sent at once, so that tills need not wait out the first period.
    announce();
    timer_ = scheduler_.every(kPeriod, [this] { announce(); });
}

void MainAnnouncer::stop() {
    // The timer goes first, since announce uses the socket without checking it.
    timer_.reset();
    socket_.reset();
}

void MainAnnouncer::announce() {
    const QByteArray bytes = QByteArray::fromStdString(datagram_);
    // A target that fails is skipped; the others are still told.
    for (const QHostAddress& target : targets_) socket_->writeDatagram(bytes, target, network_.targetPort);
}

MainFinder::MainFinder(std::shared_ptr<const Clock> clock, Scheduler& scheduler, quint16 port,
                       QHostAddress bindAddress)
    : clock_(std::move(clock)), scheduler_(scheduler), port_(port), bindAddress_(std::move(bindAddress)) {}

// Unlike the announcer, reports a failed bind as false. A shared address lets several listeners on
// one machine use the port.
bool MainFinder::start() {
    if (socket_) return true;
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(bindAddress_, port_, QAbstractSocket::ShareAddress)) return false;
    connect(socket.get(), &QUdpSocket::readyRead, this, &MainFinder::read);
    socket_ = std::move(socket);
    return true;
}

// The Mains already heard stay listed, but the callback is dropped and must be set again before
// changes are reported.
void MainFinder::stop() {
    sweep_.reset();
    socket_.reset();
    changes_ = nullptr;
}

std::vector<FoundMain> MainFinder::found() const {
    std::vector<FoundMain> list;
    for (const std::string& key : order_) list.push_back(mains_.at(key));
    return list;
}

// Returns whether the visible list changed, counting Mains forgotten on the way. A Main heard
// again under the same name only has its time renewed.
bool MainFinder::heard(FoundMain found) {
    const UtcDateTime now = clock_->now();
    // Done before the limits are checked, so that expired entries make room for a new one.
    const bool forgot = forgetOld();
    const std::string key = found.address();
    const auto known = mains_.find(key);
    if (known != mains_.end()) {
        lastHeard_[key] = now;
        if (known->second.name == found.name) return forgot;
        known->second = std::move(found);
        return true;
    }
    // The key includes the port, so one host could otherwise fill the list by announcing many
    // ports.
    const auto sameSender = std::count_if(order_.begin(), order_.end(),
                                          [&](const std::string& listed) { return mains_.at(listed).host == found.host; });
    if (order_.size() >= kLimit || static_cast<std::size_t>(sameSender) >= kPerSender) return forgot;
    lastHeard_[key] = now;
    order_.push_back(key);
    mains_.emplace(key, std::move(found));
    return true;
}

// order_, mains_ and lastHeard_ hold the same keys and must lose them together. A Main silent for
// exactly kForgetAfter is dropped.
bool MainFinder::forgetOld() {
    const UtcDateTime now = clock_->now();
    const std::size_t before = order_.size();
    std::erase_if(order_, [&](const std::string& key) {
        if (now - lastHeard_.at(key) < kForgetAfter) return false;
        mains_.erase(key);
        lastHeard_.erase(key);
        return true;
    });
    return order_.size() != before;
}

void MainFinder::read() {
    // The socket is tested each time round because the change callback may call stop.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const QByteArray bytes = datagram.data();
        QHostAddress sender = datagram.senderAddress();
        bool isIpv4 = false;
        // An IPv4 address mapped into IPv6 converts too, and writing the host from the number
        // gives both forms the same key.
        const quint32 ipv4 = sender.toIPv4Address(&isIpv4);
        if (!isIpv4) continue;
        std::optional<FoundMain> found =
            readMainAnnouncement(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                 QHostAddress(ipv4).toString().toStdString());
        if (!found) continue;
        if (heard(std::move(*found))) changed();
        sweepLater();
    }
}

void MainFinder::sweepLater() {
    // At most one sweep runs, and none for an empty list or a stopped finder.
    if (sweep_ || order_.empty() || !socket_) return;
    sweep_ = scheduler_.every(kSweepPeriod, [this] {
        if (forgetOld()) changed();
        // Not from inside its own firing: the timer goes once this event is done.
        if (order_.empty()) scheduler_.post(this, [this] {
            // Tested again because a Main may have been heard between the posting and this call;
            // the sweep must then go on.
            if (order_.empty()) sweep_.reset();
        });
    });
}

void MainFinder::changed() {
    if (changes_) changes_(found());
}

}  // namespace tovera
