/*
 * Builds, checks, writes and reads back the stored sign-in record of a Main. Construction is the
 * one gate: decode() ends in the same constructor a fresh sign-in uses, so a record read from
 * storage passes the same origin and binding checks as a new one. encode() writes the four members
 * that decode() demands, so the two must change together.
 */
#include "features/main/main_credential.h"

#include <QUrl>

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr std::string_view kCorrupt = "Unsupported or corrupt Main credential record";

// Scheme, host and optional port only. A path of "/" passes as well as an empty one, but "/api", a
// user name, a query or a fragment is refused. The port is not looked at.
bool isServerOrigin(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString path = url.path();
    return url.isValid() && (scheme == "https" || scheme == "http") && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() && (path.isEmpty() || path == "/");
}

void requireSameBinding(const MainAcquisition& acquisition, const MainLoginResponse& binding) {
    const Json& session = binding.session().object();
    const Json& terminal = binding.terminal().object();
    const bool same = memberIs(session, "device_id", acquisition.deviceId()) &&
                      memberIs(session, "request_id", acquisition.requestId()) &&
                      memberIs(terminal, "usernameNormalized", acquisition.terminalUsername());
    if (!same) throw FormatException("Credential acquisition differs from actual binding");
}

Json parsedRecord(const std::string& text) {
    try {
        return parseJsonText(text);
    } catch (const FormatException&) {
        throw FormatException(std::string(kCorrupt));
    }
}

}  // namespace

MainCredentialRecord::MainCredentialRecord(MainAcquisition acquisition, MainLoginResponse binding, std::string origin)
    : acquisition_(std::move(acquisition)), binding_(std::move(binding)), origin_(std::move(origin)) {
    // Checks the members, because the parameters were moved from in the initializer list.
    if (!isServerOrigin(origin_)) throw FormatException("Invalid credential origin");
    requireSameBinding(acquisition_, binding_);
}

std::string MainCredentialRecord::encode() const {
    const Json record = {{"version", 2},
                         {"origin", origin_},
                         {"acquisition", acquisition_.toJson()},
                         {"binding", binding_.toJson()}};
    return WireJson::javascript(record);
}

MainCredentialRecord MainCredentialRecord::decode(const std::string& text) {
    const Json record = parsedRecord(text);
    const Json* acquisitionObject = record.is_object() ? findMember(record, "acquisition") : nullptr;
    const Json* bindingObject = record.is_object() ? findMember(record, "binding") : nullptr;
    // The size test refuses a record with a fifth member, even when the four known ones are right.
    const bool versionTwo = record.is_object() && record.size() == 4 && jsonInt64Member(record, "version") == 2 &&
                            textMember(record, "origin") != nullptr && acquisitionObject != nullptr &&
                            acquisitionObject->is_object() && bindingObject != nullptr && bindingObject->is_object();
    if (!versionTwo) throw FormatException(std::string(kCorrupt));
    std::string origin = *textMember(record, "origin");
    // Both pointers look into `record`, which must stay alive until the two parts are built. Their
    // own parse failures pass through unchanged.
    MainAcquisition acquisition = MainAcquisition::fromJson(*acquisitionObject);
    MainLoginResponse binding = MainLoginResponse::fromJson(*bindingObject);
    return MainCredentialRecord(std::move(acquisition), std::move(binding), std::move(origin));
}

}  // namespace tovera
