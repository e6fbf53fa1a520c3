#include "transport/main_hint_stream.h"

namespace tovera {

MainHintStream::MainHintStream(std::unique_ptr<HttpStream> stream)
    : stream_(std::move(stream)), decoder_([this](const CloudHint& hint) { hints_.push_back(hint); }) {}

QCoro::Task<std::optional<CloudHint>> MainHintStream::next() {
    while (hints_.empty() && !ended_) {
        std::optional<std::string> chunk = co_await stream_->next();
        if (cancelled_) co_return std::nullopt;
        if (chunk) {
            decoder_.feed(*chunk);
        } else {
            ended_ = true;
            decoder_.finish();
        }
    }
    if (hints_.empty()) co_return std::nullopt;
    CloudHint hint = std::move(hints_.front());
    hints_.pop_front();
    co_return hint;
}

void MainHintStream::cancel() {
    cancelled_ = true;
    ended_ = true;
    hints_.clear();
    stream_->cancel();
}

}  // namespace tovera
