#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "features/accounting/assets/asset_fixture.h"
#include "support/fake_human_people.h"

namespace tovera::test {

// The asset books with the accounts a disposal books to (a revenue account
// for a gain, an other-expense account for a loss, a second one of each to
// pick instead), an archived money account and a supplier a trade-in may credit.
class DisposalFixture : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        const auto account = [](const char* id, const char* code, const char* name, const char* type) {
            return Json{{"id", id}, {"code", code}, {"name", name}, {"type", type}, {"children", Json::array()}};
        };
        assets_.setChart(Json::array({account("acc-1210", "1210", "Equipment", "ASSET"),
                                      account("acc-1290", "1290", "Accumulated depreciation", "ASSET"),
                                      account("acc-3100", "3100", "Opening balance equity", "EQUITY"),
                                      account("acc-4910", "4910", "Gain on disposal of assets", "REVENUE"),
                                      account("acc-4920", "4920", "Other income", "REVENUE"),
                                      account("acc-7101", "7101", "Depreciation expense", "EXPENSE"),
                                      account("acc-7910", "7910", "Loss on disposal of assets", "OTHER_EXPENSE")}));
        assets_.setMoneyAccounts({{{"id", "bank-1"}, {"kind", "BANK"}, {"name", "National Bank"}, {"nameAr", "البنك الأهلي"}, {"code", "1120"}},
                                  {{"id", "bank-old"}, {"kind", "BANK"}, {"name", "Closed bank"}, {"archived", true}}});
        supplier_ = humans_.people().addSupplier("Cairo Cooling Co.");
        assets_.knowSupplier(supplier_, "Cairo Cooling Co.");
    }

    // A file of `bytes` under `name` in a folder of the test, as the open dialog's answer.
    void chooseFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        files_.opened = path;
    }

    std::string disposalPath(const std::string& id) const { return "/fixed-assets/" + id + "/disposal"; }
    QString disposePage(const std::string& id) const {
        return QStringLiteral("/accounting/fixed-assets/") + QString::fromStdString(id) + QStringLiteral("/dispose");
    }

    std::string supplier_;
    QTemporaryDir folder_;
};

}  // namespace tovera::test
