/*
 * Turns a finished reply into a plain return or an UpdateHttpFailure, testing the transport before
 * the status.
 */
#include "updates/update_http.h"

#include <string>

#include "updates/update_failures.h"

namespace tovera {

void requireSuccess(const QNetworkReply& reply, const char* what) {
    if (reply.error() != QNetworkReply::NoError) throw UpdateHttpFailure(std::string(what) + " could not be fetched");
    // A reply without a status gives 0 here, which fails the range below.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        throw UpdateHttpFailure(std::string(what) + " answered with status " + std::to_string(status));
    }
}

}  // namespace tovera
