#pragma once

#include <QUrl>

#include <string>

namespace tovera {

// Build settings of the self-update.

// The version this build runs, three numbers ("1.7.0").
const std::string& runningVersion();
// The host that serves the release manifest and the installers, lower case.
const std::string& updatesHost();
// https://<updates host>/pos/latest.json
QUrl releaseManifestAddress();

}  // namespace tovera
