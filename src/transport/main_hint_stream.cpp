/*
 * Reads chunks from one HttpStream, queues the hints decoded from them and hands these out one at
 * a time. A decoding error waits until the queue is empty and is then thrown once; later calls
 * return none.
 */
#include "transport/main_hint_stream.h"

#include <utility>

#include "protocol/core/failures.h"

namespace tovera {

MainHintStream::MainHintStream(std::unique_ptr<HttpStream> stream)
    : stream_(std::move(stream)), decoder_([this](const CloudHint& hint) { hints_.push_back(hint); }) {}

QCoro::Task<std::optional<CloudHint>> MainHintStream::next() {
    while (hints_.empty() && !ended_) {
        std::optional<std::string> chunk = co_await stream_->next();
        // cancel can run while the await is suspended, so a chunk arriving afterwards is dropped
        // before it can refill the cleared queue.
        if (cancelled_) co_return std::nullopt;
        try {
            if (chunk) {
                decoder_.feed(*chunk);
            } else {
                ended_ = true;
                decoder_.finish();
            }
        } catch (const FormatException&) {
            // Hints decoded before the malformed event are still handed out first.
            ended_ = true;
            malformed_ = std::current_exception();
        }
    }
    if (hints_.empty()) {
        if (malformed_) std::rethrow_exception(std::exchange(malformed_, nullptr));
        co_return std::nullopt;
    }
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
