#include "transport/answer_limit.h"

#include <QNetworkReply>

namespace tovera {

bool AnswerLimit::admit(QNetworkReply& reply, std::size_t bytes) {
    if (exceeded_) return false;
    read_ += bytes;
    if (read_ <= limit_) return true;
    exceeded_ = true;
    // Read at its end, the reply has nothing left to abort.
    if (reply.isRunning()) reply.abort();
    return false;
}

}  // namespace tovera
