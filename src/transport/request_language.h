#pragma once

#include <map>
#include <string>

class QNetworkRequest;

namespace tovera {

class CloudTransport;
struct HttpRequest;

// The language every cloud request carries in "Accept-Language": "ar" while
// the app shows Arabic, else "en". One process-wide value, set by the
// preferences when they load and on every language switch.
class RequestLanguage {
public:
    static const std::string& code();
    // Anything but "ar" is English.
    static void setCode(const std::string& code);

    // {"Accept-Language": code()}
    static std::map<std::string, std::string> header();
    // Puts the header on a request that does not carry one yet; a header the
    // caller set is kept. The code is read as the request is prepared.
    static void stamp(QNetworkRequest& request);
    static void stamp(HttpRequest& request);
    // Adds the one language hook to the transport unless it already has it.
    static CloudTransport& attach(CloudTransport& transport);
};

}  // namespace tovera
