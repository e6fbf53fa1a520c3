#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/new_id.h"
#include "protocol/identity/user_identity.h"
#include "protocol/sales/loyalty_records.h"

namespace tovera {

class HumanCloudClient;
struct LoyaltySettingsChange;

// The loyalty settings calls of one signed-in user. The client outlives it.
class CloudLoyaltySettings {
public:
    CloudLoyaltySettings(HumanCloudClient& client, HumanLoginResponse login) : client_(&client), login_(std::move(login)) {}

    QCoro::Task<LoyaltySettings> read() const;
    QCoro::Task<std::vector<LoyaltySettingChange>> changes() const;
    QCoro::Task<LoyaltySettings> save(LoyaltySettingsChange edit, bool acceptMedicinesWarning,
                                      std::int64_t expectedRowVersion, std::string requestId) const;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

enum class LoyaltyPanel { program, medicines };
enum class LoyaltyProblem { unreadable, notSaved, changedFirst, ownerOnly, warningRequired, offline };

// "program" or "medicines", as the panels' keys name them.
QString loyaltyPanelName(LoyaltyPanel panel);
QString loyaltyProblemWords(LoyaltyProblem problem);

// One copy of the pharmacy's loyalty settings and the history of the
// medicines switch for the configuration page: read together, saved one at a
// time against the row version read. A save whose answer is lost or refused
// keeps the copy read before; only "Open again" reads anew.
class LoyaltySettingsController : public QObject {
    Q_OBJECT
public:
    explicit LoyaltySettingsController(CloudLoyaltySettings cloud, IdMaker newId = tovera::newId,
                                       QObject* parent = nullptr);

    const std::optional<LoyaltySettings>& settings() const noexcept { return settings_; }
    // The changes of the medicines switch, in the service's order.
    const std::vector<LoyaltySettingChange>& changes() const noexcept { return changes_; }
    bool busy() const noexcept { return busy_; }
    const std::optional<LoyaltyPanel>& busyPanel() const noexcept { return busyPanel_; }
    const std::optional<LoyaltyProblem>& problem() const noexcept { return problem_; }
    // None for a problem of a load, which both panels show.
    const std::optional<LoyaltyPanel>& problemPanel() const noexcept { return problemPanel_; }
    const std::optional<LoyaltyPanel>& savedPanel() const noexcept { return savedPanel_; }

    QCoro::Task<void> load();
    QCoro::Task<bool> saveProgram(std::string earnAmount, bool enabled, std::int64_t minPoints, std::int64_t expiryMonths,
                                  std::string pointValue);
    QCoro::Task<bool> setMedicines(bool on);
    void dispose();

    static LoyaltyProblem problemOf(const std::exception_ptr& failure, LoyaltyProblem otherwise);

signals:
    void changed();

private:
    QCoro::Task<bool> save(LoyaltyPanel panel, LoyaltySettingsChange edit, bool acceptWarning);
    QCoro::Task<void> readChanges();
    void announce();

    CloudLoyaltySettings cloud_;
    IdMaker newId_;
    std::optional<LoyaltySettings> settings_;
    std::vector<LoyaltySettingChange> changes_;
    bool busy_ = false;
    std::optional<LoyaltyPanel> busyPanel_;
    std::optional<LoyaltyProblem> problem_;
    std::optional<LoyaltyPanel> problemPanel_;
    std::optional<LoyaltyPanel> savedPanel_;
    bool disposed_ = false;
};

}  // namespace tovera
