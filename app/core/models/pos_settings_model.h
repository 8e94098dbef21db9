#pragma once

#include "core/models/payment_partner_model.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// Every tenant and branch setting the register acts on, from the bootstrap.
// A default-made record holds every default; a new bootstrap gives a new record.
struct PosSettingsModel {
    std::optional<QString> logo;
    QString receiptHeader;
    QString receiptFooter;
    bool autoPrintCustomerInvoice = true;
    bool autoPrintKitchenDocket = true;
    QString primaryColor = QStringLiteral("#4338ca");
    QString secondaryColor = QStringLiteral("#312e81");
    QString posThemeMode = QStringLiteral("dark");
    QString uiScale = QStringLiteral("normal");
    bool requireCustomerDetails = false;
    QString tableMode = QStringLiteral("text");
    QString cardMachineTracking = QStringLiteral("optional"); // "enforced": a card tender needs a terminal
    bool enablePaymentPartners = false;
    QList<PaymentPartnerModel> paymentPartners;
    QString autoClearCartDelay = QStringLiteral("manual"); // text form of the setting
    qint64 autoLockTimeout = 0;                            // seconds; 0 = never
    QString defaultOrderType = QStringLiteral("dinein");
    bool enableDiscounts = true;
    bool enablePromoCodes = true;
    QString discountT1Type = QStringLiteral("percentage");
    double discountT1Value = 10.0;
    double discountT1Cap = 500.0;
    QString discountT2Type = QStringLiteral("percentage");
    double discountT2Value = 30.0;
    double discountT2Cap = 3000.0;
    bool enableCustomerTabs = true;
    bool isTabEnabledHere = true;
    double tabDefaultCreditLimit = 0.0;
    qint64 tabDefaultSettlementDays = 30;
    bool tabRequireManagerPinForLimitChange = true;
    bool tabAllowOverlimitOverride = true;
    bool tabRequireCustomerPinCharge = false;
    double tabCustomerPinChargeThreshold = 0.0;
    qint64 tabCustomerPinTimeoutSeconds = 60;
    bool enablePosManagerApproval = true;
    qint64 locationId = 1;
    QString locationName = QStringLiteral("Default Branch");
    QString locationAddress;
    QString locationTelephone;
    bool hasDinein = true;
    bool hasCollection = true;
    bool hasDelivery = true;
    bool isTaxEnabled = false;
    bool isTaxInclusive = false;
    bool isFiscalSyncEnabled = false;
    double cashTaxRate = 0.0; // percent
    double cardTaxRate = 0.0; // percent
    double posFee = 1.0;
    QString posFeeLabel = QStringLiteral("POS Service Fee");
    QString businessNtn;
    QString businessStrn;
    bool enableProvisionalBilling = true;
    QString currencySymbol = QStringLiteral("Rs. ");

    // `data` is the bootstrap reply's data map: sub-maps settings, location,
    // tax and currency, and payment_partners beside them. Fails as a whole
    // with a type error on a value of the wrong kind.
    static PosSettingsModel fromBootstrap(const Json& data);

    // One flat map of 56 keys; not the shape fromBootstrap reads.
    Json toJson() const;

    // Absent: the cashier clears the ticket by hand; 0: at once; else a
    // countdown of that many seconds.
    std::optional<qint64> autoClearDelaySeconds() const;
    qint64 autoClearCartDelaySeconds() const;

    bool operator==(const PosSettingsModel&) const = default;
};
