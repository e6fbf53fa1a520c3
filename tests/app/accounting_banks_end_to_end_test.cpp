#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include "app/human_window_fixture.h"
#include "protocol/core/decode.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_service.h"

namespace tovera::test {
namespace {

// An owner keeps the pharmacy's money in the real window: a bank account
// added, cash deposited from the drawer and the bank's statement imported.
class AccountingBanksEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.addFamily(banks_);
        banks_.setAccounts({{{"id", "drawer-1"}, {"kind", "DRAWER"}, {"name", "Front drawer"}, {"nameAr", "الدرج الأمامي"},
                             {"basis", ""}, {"balance", "5000.0000"}, {"archived", false}}});
    }
    void waitShown(const QString& key) { ASSERT_TRUE(waitUntil([this, key] { return shown(key); })) << key.toStdString(); }
    void choose(const QString& key, const QString& label) {
        auto* box = visible<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        const int index = box->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The statement file the bank gave, answered by the file dialog.
    void bankGivesFile() {
        const QString path = folder_.filePath(QStringLiteral("cib-march.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Date;Narrative;Reference;Amount\r\n"
                   "02/03/2026;Cash deposit;D-1;1500.00\r\n"
                   "05/03/2026;Card settlement;V-9;985.00\r\n"
                   "06/03/2026;Bank charges;;-15.00\r\n");
        file.close();
        files_.answer = path;
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingBanks banks_;
    QTemporaryDir folder_;
};

TEST_F(AccountingBanksEndToEndTest, AnOwnerAddsABankDepositsCashAndImportsTheStatement) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    go("/accounting/banks");
    waitShown("banks-add-bank");
    EXPECT_TRUE(showsText(QStringLiteral("Add a bank account first, then import its statement.")));

    click("banks-add-bank");
    waitShown("bank-name");
    typeInto("bank-name", "CIB");
    // Arabic is not typed key by key here: the field takes it as a keyboard of that language would give it.
    visible<QLineEdit>("bank-name-ar")->setText(QStringLiteral("سي آي بي"));
    typeInto("bank-iban", "EG38 0019 0005");
    click("bank-save");
    waitShown("money-account-bank-1");
    ASSERT_EQ(banks_.accounts().size(), 2u);
    EXPECT_EQ(banks_.accounts()[1]["iban"], "EG3800190005");

    click("banks-move");
    waitShown("move-amount");
    typeInto("move-amount", "1,500");
    click("move-save");
    waitShown("move-move-2");
    EXPECT_EQ(banks_.account("drawer-1")->at("balance"), "3500.0000");
    EXPECT_EQ(banks_.account("bank-1")->at("balance"), "1500.0000");

    click("banks-new-statement");
    waitShown("statement-from");
    EXPECT_TRUE(showsText(QStringLiteral("The bank account's first statement: type the balances on the paper.")));
    typeInto("statement-from", "2026-03-01");
    typeInto("statement-to", "2026-03-31");
    typeInto("statement-opening", "0");
    typeInto("statement-closing", "2,470");
    click("statement-save");
    ASSERT_TRUE(waitUntil([this] { return app_->router().location().endsWith(u"/import"); }));
    waitShown("import-pick");
    const std::string statement = app_->router().location().section(u'/', 4, 4).toStdString();

    bankGivesFile();
    click("import-pick");
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("cib-march.csv")) || shown("map-date"); }));
    click("map-signed-true");
    choose("map-date", "Date");
    choose("map-description", "Narrative");
    choose("map-reference", "Reference");
    choose("map-amount", "Amount");
    click("import-send");
    waitShown("map-saved");
    ASSERT_EQ(banks_.imports().size(), 1u);
    const Json& received = banks_.imports()[0];
    EXPECT_EQ(received["file"]["filename"], "cib-march.csv");
    EXPECT_EQ(received["file"]["type"], "text/csv");
    EXPECT_EQ(received["fields"]["saveMap"], "true");
    EXPECT_EQ(parseJsonText(received["fields"]["map"].get<std::string>())["referenceCol"], "Reference");
    ASSERT_NE(banks_.columnMap("bank-1"), nullptr);
    EXPECT_EQ(banks_.linesOf(statement).size(), 3u);
    EXPECT_TRUE(showsText(QStringLiteral("Opening + 3 lines = closing")));
    EXPECT_TRUE(visible<QWidget>("import-start") != nullptr);
}

}  // namespace
}  // namespace tovera::test
