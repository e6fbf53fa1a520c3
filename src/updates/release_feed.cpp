#include "updates/release_feed.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>


#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "updates/update_http.h"

namespace tovera {

HttpReleaseFeed::HttpReleaseFeed(QNetworkAccessManager& network, QUrl address)
    : network_(network), address_(std::move(address)) {}

QCoro::Task<LatestRelease> HttpReleaseFeed::latest() {
    QNetworkRequest request(address_);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setTransferTimeout(20000);
    const UpdateReply reply(network_.get(request));
    QNetworkReply* answer = reply.get();
    co_await answer;
    requireSuccess(*reply, "latest.json");
    const QByteArray body = reply->readAll();
    const Json manifest = parseJsonText(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!manifest.is_object()) throw FormatException("latest.json is not an object");
    co_return LatestRelease::fromJson(manifest);
}

}  // namespace tovera
