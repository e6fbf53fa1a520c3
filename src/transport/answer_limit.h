#pragma once

#include <cstddef>

class QNetworkReply;

namespace tovera {

// An answer's body counted against its limit as it arrives. Past the limit
// the reply is aborted and nothing of it may be used, so no caller ever
// meets a part of an answer, and no answer grows a buffer without end.
class AnswerLimit {
public:
    explicit AnswerLimit(std::size_t limit) noexcept : limit_(limit) {}

    // Counts `bytes` more of the reply's body; false once the body is past
    // the limit (and from then on), the reply then aborted if it still runs.
    bool admit(QNetworkReply& reply, std::size_t bytes);
    bool exceeded() const noexcept { return exceeded_; }

private:
    std::size_t limit_;
    std::size_t read_ = 0;
    bool exceeded_ = false;
};

}  // namespace tovera
