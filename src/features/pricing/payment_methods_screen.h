#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "protocol/core/json.h"

class QVBoxLayout;

namespace tovera {

class HeldSlot;
class PageBody;
class PaymentMethodsController;

// "Payment methods": the pharmacy's methods with where their money arrives,
// added, edited, stopped, resumed and removed one operation at a time.
class PaymentMethodsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PaymentMethodsScreen(PaymentMethodsController& controller, QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* content(bool wide);
    void render();
    QWidget* notices();
    QWidget* methodList();
    std::vector<QWidget*> actions(const Json& method, int height);
    QCoro::Task<void> edit(std::optional<Json> method);
    QCoro::Task<void> remove(Json method);

    PaymentMethodsController& controller_;
    QVBoxLayout* layout_;
    PageBody* body_ = nullptr;
    bool wide_ = false;
    QPointer<HeldSlot> holder_;
};

}  // namespace tovera
