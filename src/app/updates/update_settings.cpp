/*
 * Supplies the update settings fixed at build time: both strings are made on first use and then
 * reused, and the manifest address is built over HTTPS from the lower-cased host.
 */
#include "app/updates/update_settings.h"

#include <QString>

namespace tovera {

const std::string& runningVersion() {
    static const std::string version = TOVERA_RUNNING_VERSION;
    return version;
}

const std::string& updatesHost() {
    static const std::string host = QString::fromUtf8(TOVERA_UPDATES_HOST).toLower().toStdString();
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
