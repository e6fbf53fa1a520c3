/*
 * Fetches the manifest with one GET, gathers the body as it arrives under a size limit, and parses
 * it only once the limit and the status have both been checked.
 */
#include "updates/release_feed.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include "protocol/core/failures.h"
#include "transport/answer_limit.h"
#include "updates/update_failures.h"
#include "updates/update_http.h"

namespace tovera {

HttpReleaseFeed::HttpReleaseFeed(QNetworkAccessManager& network, QUrl address)
    : network_(network), address_(std::move(address)) {}

QCoro::Task<LatestRelease> HttpReleaseFeed::latest() {
    QNetworkRequest request(address_);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setTransferTimeout(20000);
    QByteArray body;
    AnswerLimit limit(kAnswerLimit);
    const UpdateReply reply(network_.get(request));
    QNetworkReply* answer = reply.get();
    // Taken as it comes, so an endless answer never fills the reply's buffer.
    const auto take = [&body, &limit, answer] {
        const QByteArray bytes = answer->readAll();
        if (limit.admit(*answer, static_cast<std::size_t>(bytes.size()))) body += bytes;
    };
    QObject::connect(answer, &QNetworkReply::readyRead, answer, take);
    // The coroutine frame keeps body and limit alive during the wait, so take can write to them on
    // each readyRead.
    co_await answer;
    // Collects what is still buffered when the reply finishes.
    take();
    // Bytes that were not admitted are missing from body, so it must not be parsed in that case.
    if (limit.exceeded()) throw UpdateHttpFailure("latest.json could not be fetched");
    requireSuccess(*reply, "latest.json");
    co_return LatestRelease::fromText(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

}  // namespace tovera
