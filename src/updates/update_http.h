#pragma once

#include <QNetworkReply>

#include <memory>

namespace tovera {

struct LaterDelete {
    // Nothing the reply emits afterwards reaches the handlers of its caller.
    void operator()(QNetworkReply* reply) const {
        reply->disconnect();
        reply->deleteLater();
    }
};
using UpdateReply = std::unique_ptr<QNetworkReply, LaterDelete>;

// Throws UpdateHttpFailure unless the finished reply is a 2xx answer without a
// transport failure; `what` names the request in the message.
void requireSuccess(const QNetworkReply& reply, const char* what);

}  // namespace tovera
