#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frames/shell_frame.h"
#include "frames/user_section.h"
#include "frames/user_frame_source.h"
#include "ui/tovera_language.h"

namespace tovera {

// Whether a listed section's entry opens: the sections of the journals when
// the journal exists, those of the service when there is a client, the
// accounting workspace never, the others always.
bool userSectionEnabled(UserSection section, bool hasClient, const UserJournals& journals);

// The frame of the user-account workspace: the sections the account may see,
// the inbox's unread count and sign-out ("return-to-entry"). Before sign-in it
// shows the page alone.
class UserFrame : public ShellFrame {
    Q_OBJECT
public:
    UserFrame(UserFrameSource& source, AppPreferences& preferences, std::function<void(const QString&)> navigate,
              std::function<void()> onSignOut, QWidget* parent = nullptr);

    // `section` is a UserSection member's name.
    void present(const QString& section, QWidget* page) override;
    // The page below the section that the title names after it, or none.
    void setSubpage(std::optional<Words> subpage);

private:
    bool framed() const override;
    ShellState shellState() const override;

    UserFrameSource& source_;
    std::function<void()> onSignOut_;
    UserSection section_ = UserSection::overview;
    std::optional<Words> subpage_;
};

// The account's active warehouses, in the order given.
std::vector<OwnerBranch> warehousesOf(const std::vector<OwnerBranch>& branches);
// The account's active retail branches, in the order given.
std::vector<OwnerBranch> retailBranchesOf(const std::vector<OwnerBranch>& branches);

// The warehouse chosen in the warehouse workspace, kept by the root app across its pages.
class ChosenWarehouse : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<std::string>& id() const noexcept { return id_; }
    void choose(std::optional<std::string> id);

signals:
    void changed();

private:
    std::optional<std::string> id_;
};

// The frame of the warehouse workspace: five sections that open once a
// warehouse is chosen, with a picker ("warehouse-pick") when the account has
// two or more active warehouses.
class WarehouseFrame : public ShellFrame {
    Q_OBJECT
public:
    WarehouseFrame(UserFrameSource& source, ChosenWarehouse& warehouse, AppPreferences& preferences,
                   std::function<void(const QString&)> navigate, std::function<void()> onSignOut,
                   QWidget* parent = nullptr);

    // `section` is a WarehouseSection member's name.
    void present(const QString& section, QWidget* page) override;

private:
    bool framed() const override;
    ShellState shellState() const override;
    QWidget* picker(const std::vector<OwnerBranch>& warehouses) const;

    UserFrameSource& source_;
    ChosenWarehouse& warehouse_;
    std::function<void()> onSignOut_;
    WarehouseSection section_ = WarehouseSection::stock;
};

}  // namespace tovera
