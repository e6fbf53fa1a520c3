#pragma once

#include <QCoro/QCoroTask>

#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "protocol/sync/cloud_hints.h"
#include "transport/cloud_transport.h"

namespace tovera {

// The cloud hints of one open event stream. Cancelling ends it quietly; a
// malformed event ends it with the decoder's FormatException and a lost
// connection with the TransportFailure. Reconnecting is the caller's.
class MainHintStream {
public:
    explicit MainHintStream(std::unique_ptr<HttpStream> stream);

    // The next hint; none once the stream ended or was cancelled.
    QCoro::Task<std::optional<CloudHint>> next();
    void cancel();

private:
    std::unique_ptr<HttpStream> stream_;
    std::deque<CloudHint> hints_;
    CloudHintDecoder decoder_;
    bool ended_ = false;
    bool cancelled_ = false;
    std::exception_ptr malformed_;
};

}  // namespace tovera
