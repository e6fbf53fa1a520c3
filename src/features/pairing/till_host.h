#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/lan/lan_discovery.h"
#include "transport/lan_counter_client.h"
#include "ui/tovera_language.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class AppPreferences;
class BusyButton;
class CounterBackend;
class ReceiptPrinter;
class Scheduler;
class TextView;
class TillCounterScreen;
class TvButton;

// The HTTPS origin of a typed Main address: "https" (put in front when no
// scheme is written), a host and an explicit port, and no path but "/".
std::optional<QUrl> tillOrigin(const QString& typed);

// A paired terminal's counter backend, its journal in "tills/<terminal id>.json"
// under the application-support folder. A terminal id that is not a UUID is
// refused before it can name a file. `timeout` bounds each call to the Main.
QCoro::Task<std::unique_ptr<CounterBackend>> openTillBackend(
    QUrl origin, LanPairingResult result, QString applicationSupport, LanDevice device,
    std::chrono::milliseconds timeout = LanCounterBackend::kTimeOut);

// The whole life of a Secondary or Payment terminal: the pairing page until it
// is paired, then the till counter; logging out ends the session on the Main
// and comes back here. Nothing of a pairing is kept on disk.
class TillHost : public QWidget {
    Q_OBJECT
public:
    using PairWith = std::function<QCoro::Task<LanPairingResult>(QUrl origin, std::string code, std::string role)>;
    using OpenBackend = std::function<QCoro::Task<std::unique_ptr<CounterBackend>>(QUrl, LanPairingResult)>;
    using MainsHeard = std::function<void(const std::vector<FoundMain>&)>;
    // Hands each new list of Mains heard to the listener until the answer is dropped.
    using WatchMains = std::function<std::unique_ptr<QObject>(MainsHeard)>;

    struct Inputs {
        std::string role;
        std::function<void()> onBack;
        AppPreferences& preferences;
        PairWith pairWith;
        OpenBackend openBackend;
        WatchMains watchMains;
        Scheduler& scheduler;
        std::function<QCoro::Task<ReceiptPrinter*>()> receiptPrinter;
        std::function<QCoro::Task<void>(QWidget*)> openPrinter;
    };

    static constexpr std::chrono::seconds kRefreshEvery{120};

    explicit TillHost(Inputs inputs, QWidget* parent = nullptr);
    ~TillHost() override;

    CounterBackend* backend() const noexcept { return backend_.get(); }
    TillCounterScreen* counter() const noexcept { return counter_; }

private:
    QCoro::Task<void> pair();
    QCoro::Task<void> logout();
    void heard(const std::vector<FoundMain>& mains);
    void buildForm();
    void showPage();
    void render();
    // The buttons of the Mains heard, changed in place: a button stays while its Main is heard.
    void renderFound();

    Inputs inputs_;
    std::unique_ptr<QObject> discovery_;
    std::vector<FoundMain> found_;
    std::unique_ptr<CounterBackend> backend_;
    // Where the backend reaches its Main, whose announcement makes an unreachable counter try at once.
    std::optional<QUrl> pairedOrigin_;
    std::optional<Words> problem_;
    bool pairing_ = false;
    QVBoxLayout* layout_;
    QWidget* page_ = nullptr;
    TillCounterScreen* counter_ = nullptr;
    QWidget* form_;
    TextView* formTitle_;
    TextView* addressLabel_;
    QLineEdit* address_;
    QWidget* foundHolder_;
    QLayout* foundFlow_;
    std::vector<std::pair<std::string, TvButton*>> foundButtons_;
    TextView* codeLabel_;
    QLineEdit* code_;
    TextView* codeHint_;
    QWidget* problemHolder_;
    QVBoxLayout* problemLayout_;
    QWidget* problemShown_ = nullptr;
    BusyButton* pairButton_;
    TvButton* back_;
    TextView* note_;
};

}  // namespace tovera
