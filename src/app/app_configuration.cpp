/*
 * Turns the build's origin setting into a configuration or a FormatException. The text is parsed
 * strictly as a URL only to check its parts; what is stored is the text itself.
 */
#include "app/app_configuration.h"

#include <QString>
#include <QUrl>

#include "build_settings/build_configuration.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

bool isHttpsOrigin(const QUrl& url) {
    // A path of "/" passes like an empty one, while "/api" is refused. QUrl lowercases the scheme,
    // so "HTTPS" passes too.
    return url.isValid() && !url.authority().isEmpty() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
           !url.hasQuery() && !url.hasFragment() && (url.path().isEmpty() || url.path() == QLatin1String("/")) &&
           url.scheme() == QLatin1String("https");
}

}  // namespace

AppConfiguration AppConfiguration::parse() { return parse(build::apiOrigin); }

AppConfiguration AppConfiguration::parse(const std::string& setting) {
    if (setting.empty()) return AppConfiguration(std::nullopt);
    if (!isHttpsOrigin(QUrl(QString::fromStdString(setting), QUrl::StrictMode))) {
        throw FormatException("API_ORIGIN must be an HTTPS origin without credentials, path, query or fragment");
    }
    return AppConfiguration(setting);
}

}  // namespace tovera
