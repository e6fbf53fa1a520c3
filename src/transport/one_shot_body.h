#pragma once

#include <QIODevice>

#include <string>

namespace tovera {

// A request body that can be read once and never rewound. Qt's HTTP layer
// sends a request again when its connection closes before the answer began;
// with a body it cannot rewind, it fails the exchange instead, so a request
// the service may have applied is never repeated behind the caller's back.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(std::string bytes);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool reset() override { return false; }
    qint64 size() const { return static_cast<qint64>(bytes_.size()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::string bytes_;
    std::size_t read_ = 0;
};

}  // namespace tovera
