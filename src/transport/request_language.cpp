#include "transport/request_language.h"

#include <QNetworkRequest>

namespace tovera {
namespace {

constexpr char headerName[] = "Accept-Language";

std::string& current() {
    static std::string code = "en";
    return code;
}

}  // namespace

const std::string& RequestLanguage::code() { return current(); }

void RequestLanguage::setCode(const std::string& code) { current() = code == "ar" ? "ar" : "en"; }

std::map<std::string, std::string> RequestLanguage::header() { return {{headerName, current()}}; }

void RequestLanguage::stamp(QNetworkRequest& request) {
    if (request.hasRawHeader(headerName)) return;
    request.setRawHeader(headerName, QByteArray::fromStdString(current()));
}

}  // namespace tovera
