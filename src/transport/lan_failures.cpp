/*
 * Builds the messages of the link's failures and keeps the parts they were made from. The base is
 * initialised before the members, so each message reads its strings before they are moved away,
 * and the refusal's detail stays out of its message.
 */
#include "transport/lan_failures.h"

namespace tovera {

MainLanRefused::MainLanRefused(int status, std::string code, std::string detail)
    : ToveraFailure("Main refused the request (" + std::to_string(status) + " " + code + ")"),
      status_(status),
      code_(std::move(code)),
      detail_(std::move(detail)) {}

MainLanDisconnected::MainLanDisconnected(std::string why, bool slowToAnswer, Handshake handshake)
    : ToveraFailure("Main is not reachable: " + why),
      why_(std::move(why)),
      slowToAnswer_(slowToAnswer),
      handshake_(handshake) {}

MainPairingVersion::MainPairingVersion(int mainVersion, int ownVersion)
    : ToveraFailure("Main pairs by proof version " + std::to_string(mainVersion) + ", this terminal by " +
                    std::to_string(ownVersion)),
      mainVersion_(mainVersion),
      ownVersion_(ownVersion) {}

}  // namespace tovera
