#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

#include <cstddef>

#include "updates/release_manifest.h"
#include "updates/update_settings.h"

class QNetworkAccessManager;

namespace tovera {

// Where the update engine learns of the newest version.
class ReleaseFeed {
public:
    virtual ~ReleaseFeed() = default;
    virtual QCoro::Task<LatestRelease> latest() = 0;
};

// The release manifest on the updates host, fetched afresh every time.
class HttpReleaseFeed final : public ReleaseFeed {
public:
    // The manifest is a few lines; a longer answer fails as a transport failure.
    static constexpr std::size_t kAnswerLimit = 64u * 1024u;

    // The network access manager is this feed's own and outlives it.
    explicit HttpReleaseFeed(QNetworkAccessManager& network, QUrl address = releaseManifestAddress());

    // Fails with UpdateHttpFailure (transport failure, 20 s without an answer,
    // an answer over the limit, a status outside 200-299) or FormatException (bad JSON, "latest.json is
    // not an object", "latest.json has no version").
    QCoro::Task<LatestRelease> latest() override;

private:
    QNetworkAccessManager& network_;
    QUrl address_;
};

}  // namespace tovera
