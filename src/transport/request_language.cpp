/*
 * Keeps one language code for the whole process and writes it into requests that lack the header,
 * either directly or through a hook attached to a transport. The hook holds no code of its own, so
 * a switch reaches later requests without attaching again.
 */
#include "transport/request_language.h"

#include <QNetworkRequest>

#include "transport/cloud_transport.h"

namespace tovera {
namespace {

constexpr char headerName[] = "Accept-Language";

std::string& current() {
    static std::string code = "en";
    return code;
}

class PageLanguage final : public RequestHook {
public:
    void onRequest(HttpRequest& request) const override { RequestLanguage::stamp(request); }
};

// One shared instance, because attach recognises the hook by its address.
const PageLanguage pageLanguage;

}  // namespace

const std::string& RequestLanguage::code() { return current(); }

// The match is exact: "AR" or "ar-EG" gives "en".
void RequestLanguage::setCode(const std::string& code) { current() = code == "ar" ? "ar" : "en"; }

std::map<std::string, std::string> RequestLanguage::header() { return {{headerName, current()}}; }

void RequestLanguage::stamp(QNetworkRequest& request) {
    if (request.hasRawHeader(headerName)) return;
    request.setRawHeader(headerName, QByteArray::fromStdString(current()));
}

void RequestLanguage::stamp(HttpRequest& request) {
    if (request.hasHeader(headerName)) return;
    request.headers.emplace_back(headerName, current());
}

CloudTransport& RequestLanguage::attach(CloudTransport& transport) {
    if (!transport.hasRequestHook(&pageLanguage)) transport.addRequestHook(&pageLanguage);
    return transport;
}

}  // namespace tovera
