/*
 * Normalizes what was typed for a login and holds the resulting record, which converts to and from
 * its stored JSON and yields the login request. The record has no setters: a new request
 * identifier gives a new object. Stored text is also the basis of equality, so the JSON members
 * decide what counts as the same acquisition.
 */
#include "features/main/main_acquisition.h"

#include <QString>

#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr std::string_view kCorrupt = "Unsupported or corrupt Main acquisition record";

// Called after trimming, so input of nothing but white space is refused like empty input.
std::string requireScope(std::string text) {
    if (text.empty()) throw FormatException("Main login scope is required");
    return text;
}

}  // namespace

std::string mainAccountNumber(std::string_view typed) { return requireScope(std::string(trimWhiteSpace(typed))); }

std::string mainTerminalUsername(std::string_view typed) {
    const std::string_view trimmed = trimWhiteSpace(typed);
    // Lower-casing goes through QString so that letters outside ASCII are lowered too; " Main-01 "
    // becomes "main-01".
    const QString lowered = QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size())).toLower();
    return requireScope(lowered.toStdString());
}

MainAcquisition::MainAcquisition(std::string accountNumber, std::string terminalUsername, std::string deviceId,
                                 std::string requestId)
    : accountNumber_(std::move(accountNumber)),
      terminalUsername_(std::move(terminalUsername)),
      deviceId_(std::move(deviceId)),
      requestId_(std::move(requestId)) {}

MainAcquisition MainAcquisition::fromJson(const Json& object) {
    // Five members are the version and the four fields, so a record with an extra member is
    // refused even when all the expected ones are there. The field readers below then judge each
    // value.
    const bool versionOne = object.is_object() && object.size() == 5 && jsonInt64Member(object, "version") == 1 &&
                            object.contains("accountNumber") && object.contains("terminalUsername") &&
                            object.contains("deviceId") && object.contains("requestId");
    if (!versionOne) throw FormatException(std::string(kCorrupt));
    std::string accountNumber = stringField(object, "accountNumber");
    std::string terminalUsername = stringField(object, "terminalUsername");
    std::string deviceId = uuidField(object, "deviceId");
    std::string requestId = uuidField(object, "requestId");
    return MainAcquisition(std::move(accountNumber), std::move(terminalUsername), std::move(deviceId),
                           std::move(requestId));
}

// Must write exactly the members fromJson accepts. One more here would make the size 6, and
// records just written could not be read back.
Json MainAcquisition::toJson() const {
    return {{"version", 1},
            {"accountNumber", accountNumber_},
            {"terminalUsername", terminalUsername_},
            {"deviceId", deviceId_},
            {"requestId", requestId_}};
}

std::string MainAcquisition::storedText() const { return WireJson::javascript(toJson()); }

// Account, username and device stay the same, so the result is the same computer under the same
// login with a new request.
MainAcquisition MainAcquisition::withRequestId(std::string requestId) const {
    return MainAcquisition(accountNumber_, terminalUsername_, deviceId_, std::move(requestId));
}

// The password goes straight into the request and is not kept in the acquisition, so it cannot
// reach the stored text.
MainLoginRequest MainAcquisition::loginRequest(std::string password) const {
    return MainLoginRequest(accountNumber_, terminalUsername_, std::move(password), deviceId_, requestId_);
}

}  // namespace tovera
