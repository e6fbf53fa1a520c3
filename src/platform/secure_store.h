#pragma once

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "protocol/core/failures.h"

namespace tovera {

// The platform's secure storage could not answer: a failed read is never taken
// for an absent entry. The message names the operation, never a key's value.
TOVERA_FAILURE_TYPE(SecureStoreFailure, ToveraFailure);
// Its kinds, so that a log of the type tells why: no secure storage answers at
// all (on Linux, no Secret Service on the session bus), or it refused this
// program (a locked keyring whose unlock was declined).
TOVERA_FAILURE_TYPE(SecureStoreUnavailable, SecureStoreFailure);
TOVERA_FAILURE_TYPE(SecureStoreRefused, SecureStoreFailure);

// Texts kept by name in the platform's secure storage (the credential store on
// Windows, the Secret Service on Linux). Names and values are UTF-8.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The text last written under `name`, or nothing when no entry exists.
    virtual QCoro::Task<std::optional<std::string>> read(std::string name) = 0;
    // Replaces the whole entry.
    virtual QCoro::Task<void> write(std::string name, std::string value) = 0;
    // Deleting an entry that does not exist is not a failure.
    virtual QCoro::Task<void> remove(std::string name) = 0;
};

}  // namespace tovera
