#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <vector>

namespace tovera::test {

// What the canned network answers to one address: a status and a body sent
// in chunks (with or without its length announced), or a transport failure.
struct CannedAnswer {
    int status = 200;
    QList<QByteArray> chunks;
    bool lengthKnown = true;
    QNetworkReply::NetworkError failure = QNetworkReply::NoError;
};

// A network that never leaves the process: every request gets the answer
// set for its address, after the current event, or a transport failure for
// an address without one. It keeps the requests it was given.
class CannedNetwork : public QNetworkAccessManager {
public:
    void answer(const QUrl& address, CannedAnswer answer) { answers_[address] = std::move(answer); }
    const std::vector<QNetworkRequest>& requests() const { return requests_; }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override;

private:
    QMap<QUrl, CannedAnswer> answers_;
    std::vector<QNetworkRequest> requests_;
};

}  // namespace tovera::test
