/*
 * Gives the self-update its version and host from the build settings, each converted once and kept
 * in a static, and builds the manifest's https address from the lower-cased host.
 */
#include "updates/update_settings.h"

#include <QString>

#include "build_settings/build_configuration.h"

namespace tovera {

const std::string& runningVersion() {
    static const std::string version = build::runningVersion;
    return version;
}

const std::string& updatesHost() {
    static const std::string host = QString::fromUtf8(build::updatesHost).toLower().toStdString();
    return host;
}

QUrl releaseManifestAddress() {
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(QString::fromStdString(updatesHost()));
    address.setPath(QStringLiteral("/pos/latest.json"));
    return address;
}

}  // namespace tovera
