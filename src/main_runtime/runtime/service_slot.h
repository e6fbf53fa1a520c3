#pragma once

#include <memory>
#include <utility>

#include "protocol/core/failures.h"

namespace tovera {

// One service field of the Main's wiring: filled once and never replaced.
template <typename Service>
class ServiceSlot {
public:
    Service& set(std::unique_ptr<Service> service) {
        if (service_) throw StateError("Main service already wired");
        service_ = std::move(service);
        return *service_;
    }

    Service& operator*() const { return *service_; }
    Service* operator->() const { return service_.get(); }

private:
    std::unique_ptr<Service> service_;
};

// A service built by its first user and kept.
template <typename Service>
class FirstUseSlot {
public:
    template <typename Build>
    Service& get(Build build) {
        if (!service_) service_ = build();
        return *service_;
    }

private:
    std::unique_ptr<Service> service_;
};

}  // namespace tovera
