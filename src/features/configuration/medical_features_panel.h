#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "protocol/core/problem_details.h"
#include "protocol/medical/medical_features.h"
#include "ui/tovera_language.h"

class QCheckBox;
class QVBoxLayout;

namespace tovera {

class TextView;
class TvSpinner;

// The counter's two medical switches for the whole pharmacy: in-stock
// alternatives and interaction warnings. They carry no row version; a change
// names one switch. A switch the service operator locked is shown, dimmed,
// with its lock line, and cannot be changed here.
class MedicalFeaturesPanel : public QWidget {
    Q_OBJECT
public:
    using Operation = std::function<QCoro::Task<PharmacyMedicalFeatures>()>;
    using Save = std::function<QCoro::Task<PharmacyMedicalFeatures>(MedicalFeature feature, bool enabled)>;

    MedicalFeaturesPanel(Operation read, Save save, QWidget* parent = nullptr);

    const std::optional<PharmacyMedicalFeatures>& features() const noexcept { return features_; }
    bool busy() const noexcept { return busy_; }

    // The text of a lock refusal: in English the service's own detail when it gave one.
    static Words lockedByTovera(const ProblemDetails& problem);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct SwitchBlock {
        MedicalFeature feature;
        TvSpinner* spinner;
        QCheckBox* box;
        TextView* locked;
    };

    QWidget* switchBlock(SwitchBlock& block, const Words& title, const Words& description);
    QCoro::Task<void> run(Operation operation);
    QCoro::Task<void> change(MedicalFeature feature, bool enabled);
    void refreshSwitch(SwitchBlock& block, const std::optional<MedicalFeatureSwitch>& read);
    void refresh();

    Operation read_;
    Save save_;
    std::optional<PharmacyMedicalFeatures> features_;
    bool busy_ = false;
    bool saved_ = false;
    std::optional<Words> failure_;
    std::optional<MedicalFeature> changing_;
    bool started_ = false;
    SwitchBlock alternatives_;
    SwitchBlock warnings_;
    QVBoxLayout* noticesLayout_;
    QWidget* notices_ = nullptr;
};

}  // namespace tovera
