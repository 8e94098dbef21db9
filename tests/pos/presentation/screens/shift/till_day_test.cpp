/*
 * Plays whole working days at the till through the widgets: sign-in, opening float, paid-out,
 * reports or handover, blind count and lock. One day runs against the scripted back end and is
 * checked by request bodies and printed slips; the other runs offline and is checked by the order
 * of the outbox rows and the absence of requests. Steps build on each other, so a dialog has to be
 * up, or gone, before the next tap. The offline day ends by scanning the database for readable
 * PINs, and a last test plants one to prove that the scan can find it.
 */
#include "pos/presentation/screens/shift/till_screen_fixture.h"

#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "ui/navigator.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

const QString shiftClosePath = QStringLiteral("/shifts/*/close");

// A null widget or one that is not a QLabel gives an empty string, as qobject_cast passes null
// through. A missing label then fails the text comparison instead of crashing the test.
QString textOf(QWidget* widget)
{
    auto* label = qobject_cast<QLabel*>(widget);
    return label != nullptr ? label->text() : QString();
}

// The day at the till with the real manager PIN dialog, the seed manager's
// PIN typed on its keypad.
class TillDay : public test::TillScreenFixture {
protected:
    TillDay()
        : TillScreenFixture(Manager::pinDialog)
    {
    }

    // Steps the blind count to `count` of a denomination.
    void countNotes(const char* key, int count)
    {
        // One tap for each note, so a count of 7 taps the plus button seven times and 0 leaves the
        // row alone.
        for (int step = 0; step < count; ++step) {
            tapShown(QStringLiteral("plus_") + QString::fromLatin1(key));
        }
    }

    // Goes through awaitPrinting because the print queue waits on the manual clock; a plain await
    // would not move that clock on.
    QByteArray nextPrint() { return awaitPrinting(_cashierPrinter.nextJob()); }

    // Where a PIN stands in the clear in the database files: a stored PIN as a
    // quoted JSON string, or a value under a PIN key of an outbox payload that
    // is not sealed.
    QStringList pinsInTheClear(const QStringList& pins)
    {
        // Two searches fill one list: the outbox payloads add the name of the key, the raw files
        // add the path and the PIN. One stored PIN can therefore appear more than once.
        QStringList found;
        for (const SqlRow& row : rows(QStringLiteral("SELECT payload_json FROM pos_outbox"))) {
            collectUnsealed(Json::parse(row.value(QStringLiteral("payload_json")).toString().toStdString()), found);
        }
        const QString path = _folder.appDataPath() + QStringLiteral("/databases/kestro_pos_local.db");
        // SQLite in write-ahead mode keeps recent changes in the -wal file until a checkpoint, so
        // the main file alone could miss a row just written.
        for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
            QFile stored(file);
            // A file that does not exist, as -wal may not, reads as empty and adds nothing.
            const QByteArray bytes = stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
            for (const QString& pin : pins) {
                // The quotes are part of the search, so that the same digits inside a longer
                // number, such as 1234 in 912345, do not count as a stored PIN.
                if (bytes.contains('"' + pin.toUtf8() + '"')) {
                    found.append(file + QStringLiteral(": ") + pin);
                }
            }
        }
        return found;
    }

    // Descends through objects and arrays and stops at plain values, adding the key of each PIN
    // string that lacks the sealed prefix. For {"amount":300,"manager_pin":"1234"} it adds
    // "manager_pin".
    static void collectUnsealed(const Json& value, QStringList& found)
    {
        if (!value.is_object() && !value.is_array()) {
            return;
        }
        for (auto item = value.begin(); item != value.end(); ++item) {
            // The is_object() test has to come first: key() throws on an array's iterator.
            const bool isPinKey = value.is_object()
                && (item.key() == "pin" || QString::fromStdString(item.key()).endsWith(QStringLiteral("_pin")));
            // is_string() guards the get<std::string>() after it, which throws for other types.
            if (isPinKey && item->is_string()
                && !QString::fromStdString(item->get<std::string>()).startsWith(QStringLiteral("sealed:v1:"))) {
                found.append(QString::fromStdString(item.key()));
            }
            // Done for whatever the key is, so a PIN nested deeper in a payload is found too.
            collectUnsealed(*item, found);
        }
    }
};

} // namespace

TEST_F(TillDay, FromTheFloatToTheLockedRegister)
{
    startAtPinPad();
    typePinFor(7, bilalPin);

    // The gate opens the shift with the float typed and gives way to the register.
    ASSERT_NE(shown(QStringLiteral("shiftGateScreen")), nullptr);
    typeInto(QStringLiteral("openingFloatField"), QStringLiteral("7500"));
    // Drops what start-up and sign-in sent, so that the single POST counted below comes from the
    // button.
    _backend.clearRequests();
    tapShown(QStringLiteral("openShiftButton"));
    ASSERT_NE(shown(QStringLiteral("registerScreen")), nullptr);
    ASSERT_EQ(bodiesTo("POST", "/shifts").size(), 1);
    EXPECT_EQ(bodiesTo("POST", "/shifts").first().value("opening_float", 0.0), 7500.0);

    // A paid-out with the manager's PIN, its voucher on the cashier printer.
    openTillCentre();
    tapShown(QStringLiteral("tillOperation1"));
    tapShown(QStringLiteral("paidOutButton"));
    typeInto(QStringLiteral("cashDropAmountField"), QStringLiteral("500"));
    typeInto(QStringLiteral("cashDropNotesField"), QStringLiteral("Ice and cleaning supplies"));
    tapShown(QStringLiteral("cashDropSubmitButton"));
    typeManagerPin(QStringLiteral("general_expense"), managerPin);
    EXPECT_TRUE(nextPrint().contains("Ice and cleaning supplies"));
    // The till centre goes away by itself once the paid-out is recorded; waiting keeps the next
    // openTillCentre() from meeting the old sheet.
    ASSERT_TRUE(waitFor([this] { return !isShown(QStringLiteral("shiftControlCenterSheet")); }));
    const QList<Json> drops = bodiesTo("POST", "/shifts/*/cash-drops");
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops.first().value("reason_code", ""), "general_expense");
    EXPECT_EQ(drops.first().value("reason_notes", ""), "Ice and cleaning supplies");
    EXPECT_EQ(drops.first().value("manager_pin", ""), managerPin.toStdString());

    // The X-report behind the manager's PIN, on the slip and on paper.
    openTillCentre();
    tapShown(QStringLiteral("tillOperation2"));
    typeManagerPin(QStringLiteral("x_report_view"), managerPin);
    ASSERT_NE(shown(QStringLiteral("xReportDialog")), nullptr);
    EXPECT_NE(shown(QStringLiteral("slipMeta_Shift ID")), nullptr);
    tapShown(QStringLiteral("printXSlipButton"));
    EXPECT_TRUE(nextPrint().contains("X-REPORT"));
    tapShown(QStringLiteral("returnToRegisterButton"));

    // The end of shift: the blind count, the manager's override, the Z-report.
    _backend.queueReply(QStringLiteral("POST"), shiftClosePath,
                        {.body = Json{{"success", true},
                                      {"data",
                                       {{"success", false},
                                        {"require_pin", true},
                                        {"unsettled_count", 1},
                                        {"unsettled_total", 2552.0},
                                        {"message", "1 open order must be settled or overridden."}}}}});
    // The till centre is still up after the X-report, so it is not opened again. The reply queued
    // above answers the first close: the request itself succeeds, while the inner result refuses
    // and asks for a PIN.
    tapShown(QStringLiteral("tillOperation4"));
    // Seven 1000s, one 100 and one 10 make the 7,110 checked in the body.
    countNotes("1000", 7);
    countNotes("100", 1);
    countNotes("10", 1);
    tapShown(QStringLiteral("reconcileCloseButton"));
    typeManagerPin(QStringLiteral("open_orders_override"), managerPin);
    ASSERT_NE(shown(QStringLiteral("zReportDialog")), nullptr);
    const QList<Json> closes = bodiesTo("POST", "/shifts/*/close");
    // Two closes are expected: the first is turned down for the open order, the second repeats the
    // count with the manager's PIN. Index 1 is that second one.
    ASSERT_EQ(closes.size(), 2);
    EXPECT_EQ(closes.at(1)["counted_cash"], 7110.0);
    // Comparing the dumped text also fixes the order of the keys and that denominations counted as
    // zero are sent.
    EXPECT_EQ(closes.at(1)["denominations"].dump(),
              R"({"5000":0,"1000":7,"500":0,"100":1,"50":0,"20":0,"10":1,"coins":0})");
    EXPECT_EQ(closes.at(1).value("manager_pin", ""), managerPin.toStdString());
    // 7,500 of float less 500 paid out are expected; 7,110 were counted.
    EXPECT_EQ(textOf(shown(QStringLiteral("zStatusText"))), QStringLiteral("STATUS: ℹ️ OVERAGE (Rs. 110.00)"));
    tapShown(QStringLiteral("printZSlipButton"));
    EXPECT_TRUE(nextPrint().contains("Z-REPORT"));

    tapShown(QStringLiteral("closeAndLockButton"));
    ASSERT_NE(shown(QStringLiteral("pinPadScreen")), nullptr);
    ASSERT_TRUE(waitFor([this] { return _navigator->depth() == 1; }));
    EXPECT_FALSE(auth().state().session.has_value());
}

TEST_F(TillDay, OfflineEverythingIsDoneHereQueuedOnceAndNoPinIsStoredInTheClear)
{
    // The fixture has loaded and cached the staff by now, which is what an offline sign-in has to
    // go on. Clearing the requests after the link drops lets the final check cover the whole day.
    dropLink();
    _backend.clearRequests();
    startAtPinPad();
    typePinFor(7, bilalPin);
    tapShown(QStringLiteral("openShiftButton"));
    ASSERT_NE(shown(QStringLiteral("registerScreen")), nullptr);

    openTillCentre();
    tapShown(QStringLiteral("tillOperation1"));
    tapShown(QStringLiteral("paidOutButton"));
    typeInto(QStringLiteral("cashDropAmountField"), QStringLiteral("300"));
    typeInto(QStringLiteral("cashDropNotesField"), QStringLiteral("Ice"));
    tapShown(QStringLiteral("cashDropSubmitButton"));
    typeManagerPin(QStringLiteral("general_expense"), managerPin);
    ASSERT_TRUE(waitFor([this] { return !isShown(QStringLiteral("shiftControlCenterSheet")); }));

    // The handover: Hina proves herself with her PIN and is the PIN pad's next.
    openTillCentre();
    tapShown(QStringLiteral("tillOperation3"));
    tapShown(QStringLiteral("staffAvatar_8"));
    typeInto(QStringLiteral("incomingPinField"), hinaPin);
    tapShown(QStringLiteral("handoverButton"));
    ASSERT_NE(shown(QStringLiteral("pinPadScreen")), nullptr);
    EXPECT_EQ(auth().state().selectedStaff.value_or(StaffUser{}).id, 8);
    // The shift stays open across the handover, so this sign-in leads to the register and not to
    // the gate.
    typePinFor(8, hinaPin);
    ASSERT_NE(shown(QStringLiteral("registerScreen")), nullptr);

    openTillCentre();
    tapShown(QStringLiteral("tillOperation4"));
    tapShown(QStringLiteral("plus_5000"));
    tapShown(QStringLiteral("reconcileCloseButton"));
    ASSERT_NE(shown(QStringLiteral("zReportDialog")), nullptr);
    EXPECT_TRUE(textOf(shown(QStringLiteral("slipMeta_Shift ID"))).endsWith(QStringLiteral(" (Offline)")));

    // The list is compared whole, so a repeated, missing or reordered action fails. Sign-ins leave
    // no row.
    EXPECT_EQ(queuedActions(),
              (QStringList{QStringLiteral("shift_open"), QStringLiteral("cash_drop"), QStringLiteral("shift_handover"),
                           QStringLiteral("shift_close")}));
    EXPECT_TRUE(_backend.requests().isEmpty());
    EXPECT_EQ(pinsInTheClear({managerPin, hinaPin, bilalPin}), QStringList{});
}

TEST_F(TillDay, TheClearPinCheckFindsAPinStoredUnsealed)
{
    // A row as a register without sealing would have written it.
    rows(QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, retry_count, "
                        "created_at) VALUES ('cash_drop_1', 'cash_drop', ?, 'pending', 0, '2025-03-09T10:00:00')"),
         {QStringLiteral(R"({"type":"paid_out","amount":300,"manager_pin":"482913"})")});
    // Guards the offline test above: without it, an empty result there could also come from a scan
    // that finds nothing. The key must be reported by the payload search.
    const QStringList found = pinsInTheClear({managerPin});
    EXPECT_TRUE(found.contains(QStringLiteral("manager_pin")));
    // One entry is the key, and at least one more must come from the files; how many of them hold
    // the row is left open.
    EXPECT_GE(found.size(), 2);
}
