#include "transport/lan_failures.h"

namespace tovera {

MainLanRefused::MainLanRefused(int status, std::string code, std::string detail)
    : ToveraFailure("Main refused the request (" + std::to_string(status) + " " + code + ")"),
      status_(status),
      code_(std::move(code)),
      detail_(std::move(detail)) {}

MainLanDisconnected::MainLanDisconnected(std::string why, bool slowToAnswer)
    : ToveraFailure("Main is not reachable: " + why), why_(std::move(why)), slowToAnswer_(slowToAnswer) {}

}  // namespace tovera
