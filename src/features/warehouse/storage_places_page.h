#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/auth/login_bound_page.h"
#include "protocol/identity/user_identity.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class StoragePlacesController;

// Asks for a storage place's name: the trimmed name, or none when cancelled.
// `current` is the name of the place renamed, none for a new place.
QCoro::Task<std::optional<QString>> askPlaceName(QWidget* context, std::optional<QString> current);

// The storage places of the user's retail branches: the branch choice, the
// places and the products with the place each is kept in.
class StoragePlacesPage : public QWidget {
    Q_OBJECT
public:
    StoragePlacesPage(StoragePlacesController& controller, std::vector<OwnerBranch> branches, QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* content(bool wide);
    QWidget* branchChoice();
    QWidget* placesPanel();
    QWidget* productsPanel();
    QWidget* placeRow(const Json& place);
    QWidget* productsTable();
    void addPlace();
    void renamePlace(std::string id, QString current);
    void removePlace(std::string id, QString name, qint64 count);

    StoragePlacesController& controller_;
    std::vector<OwnerBranch> retail_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    QLineEdit* search_;
};

// "/human/storage-places": the page of the signed-in user, started afresh for
// every login and every change of the user's branches.
class StoragePlacesHost : public LoginBoundHost {
    Q_OBJECT
public:
    explicit StoragePlacesHost(HumanAuthController& session, QWidget* parent = nullptr);
};

}  // namespace tovera
