/*
 * Feeds the held bytes to Qt from front to back, with a read position that only grows.
 */
#include "transport/one_shot_body.h"

#include <algorithm>
#include <cstring>

namespace tovera {

OneShotBody::OneShotBody(std::string bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }

qint64 OneShotBody::bytesAvailable() const {
    // Qt may have buffered bytes already taken from here, so both amounts count.
    return static_cast<qint64>(bytes_.size() - read_) + QIODevice::bytesAvailable();
}

qint64 OneShotBody::readData(char* data, qint64 maxSize) {
    const std::size_t count = std::min(bytes_.size() - read_, static_cast<std::size_t>(maxSize));
    // -1 marks the end; a zero-length read before it gets 0.
    if (count == 0) return bytes_.empty() || read_ == bytes_.size() ? -1 : 0;
    std::memcpy(data, bytes_.data() + read_, count);
    read_ += count;
    return static_cast<qint64>(count);
}

}  // namespace tovera
