#pragma once

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/counter/sheet_frame.h"
#include "protocol/medical/alternatives_answer.h"

class QVBoxLayout;

namespace tovera {

using AlternativesLoad = std::function<QCoro::Task<AlternativesAnswer>()>;
// A reason why nothing can be picked now, or none.
using CannotPick = std::function<std::optional<QString>()>;

struct AlternativesRequest {
    CannotPick cannotPick;
    // Any object with a changed() signal; every notification rebuilds the sheet.
    QObject* changes = nullptr;
    std::optional<QString> currency;
    AlternativesLoad load;
    QString pickLabel;
    std::optional<int> pickWidth;
};

// The alternatives of an asked medicine in their three groups, each with a
// pick button. Loads once when first built and again only on "Try again".
class AlternativesSheet : public QWidget {
    Q_OBJECT
public:
    explicit AlternativesSheet(AlternativesRequest request, bool phone, QWidget* parent = nullptr);

signals:
    void picked(const tovera::AlternativeItem& item);
    void closeRequested();

public slots:
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reload();
    void buildBody(QVBoxLayout* body);
    void buildFailure(QVBoxLayout* body);
    QWidget* card(const AlternativeItem& item, bool enabled);
    void pick(const AlternativeItem& item);

    AlternativesRequest request_;
    bool phone_;
    SheetLoading<AlternativesAnswer> loading_;
    QVBoxLayout* column_;
};

// Opens the sheet (a side panel, or a full-height bottom sheet in a phone
// window) and completes with the picked item, none when closed without one;
// it closes when the context goes away.
QCoro::Task<std::optional<AlternativeItem>> showAlternativesSheet(QWidget* context, AlternativesRequest request);

}  // namespace tovera
