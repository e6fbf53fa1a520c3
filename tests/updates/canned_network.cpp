/*
 * Answers network requests from prepared data looked up by URL, so download code runs without a
 * connection. createRequest() records the request and returns a reply, which then plays its
 * status, chunks and signals from the event loop.
 */
#include "updates/canned_network.h"

#include <QTimer>

#include <algorithm>

namespace tovera::test {
namespace {

class CannedReply final : public QNetworkReply {
public:
    CannedReply(const QNetworkRequest& request, CannedAnswer answer, QObject* parent)
        : QNetworkReply(parent), answer_(std::move(answer)) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly);
        // Delivery waits for the event loop so that the caller can connect to the reply's signals
        // first.
        QTimer::singleShot(0, this, [this] { deliver(); });
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return buffer_.size() + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 most) override {
        const qint64 count = std::min<qint64>(most, buffer_.size());
        std::copy_n(buffer_.constData(), count, data);
        buffer_.remove(0, count);
        return count;
    }

private:
    void deliver() {
        if (answer_.failure != NoError) {
            setError(answer_.failure, QStringLiteral("canned failure"));
            emit errorOccurred(answer_.failure);
            finish();
            return;
        }
        qint64 total = 0;
        // Summed up front because progress needs the total from the first chunk on: chunks of 3
        // and 5 bytes report 3 of 8, then 8 of 8, or -1 as the total when the length is unknown.
        for (const QByteArray& chunk : answer_.chunks) total += chunk.size();
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer_.status);
        if (answer_.lengthKnown) setHeader(QNetworkRequest::ContentLengthHeader, total);
        emit metaDataChanged();
        qint64 received = 0;
        for (const QByteArray& chunk : answer_.chunks) {
            buffer_.append(chunk);
            received += chunk.size();
            emit readyRead();
            emit downloadProgress(received, answer_.lengthKnown ? total : -1);
        }
        // The body comes before the error, and every status from 400 up gives the same error code.
        if (answer_.status >= 400) {
            setError(ContentNotFoundError, QStringLiteral("canned status"));
            emit errorOccurred(ContentNotFoundError);
        }
        finish();
    }

    void finish() {
        setFinished(true);
        emit finished();
    }

    CannedAnswer answer_;
    QByteArray buffer_;
};

}  // namespace

// Only the URL selects the answer; an unlisted one fails as an unknown host.
QNetworkReply* CannedNetwork::createRequest(Operation, const QNetworkRequest& request, QIODevice*) {
    requests_.push_back(request);
    const auto found = answers_.constFind(request.url());
    CannedAnswer answer = found != answers_.constEnd() ? *found : CannedAnswer{.failure = QNetworkReply::HostNotFoundError};
    return new CannedReply(request, std::move(answer), this);
}

}  // namespace tovera::test
