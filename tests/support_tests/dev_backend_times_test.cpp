/*
 * Checks which time the back end files for a sale, a credit charge and a shift's opening, close or
 * handover when the body carries a time in one of several shapes, or none it can use. A case pairs
 * what is recorded with how its time is sent: record() builds the body through withSentTime(),
 * posts it and reads the filed time back from a reply or from the books on disk. The one test then
 * holds each stamp to the sent moment or to the span in which the request ran, and checks its
 * offset and business date.
 */
#include "support/fake_backend.h"
#include "support/qstring_printer.h"
#include "support_tests/books_client.h"

#include "dev_backend/backend_server.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The times the back end records for work the register queued while it was
// away: when the register did it, not when the queue reached the back end.
namespace {

using namespace test::books;

// Picks the request record() sends and the place it reads the filed time back from.
enum class Recorded { sale, creditCharge, opening, close, wasteClose, handover };

// What the body says of its time.
enum class Sent { zoned, zoneLess, dayAndMinute, nothing, number, words, impossibleDate };

struct TimeCase {
    const char* name;
    Recorded recorded;
    Sent sent;
};

void PrintTo(const TimeCase& timeCase, std::ostream* out)
{
    *out << timeCase.name;
}

// A time the back end recorded, with the business date it filed beside it.
struct Stamp {
    const char* what;
    QString time;
    // Set where a shift is opened, by an opening or a handover; left unset, the test skips the
    // date check.
    std::optional<QString> businessDate = {};
};

class DevBackendTimes : public ::testing::TestWithParam<TimeCase>, protected BooksClient {
protected:
    // The base class is built before _backend, so it is handed a callable that reads the URL, not
    // a URL that does not exist yet.
    DevBackendTimes()
        : BooksClient([this] { return _backend.apiBaseUrl(); })
    {
        // closedAtInTheBooks() reads this file, so the books have to be kept there before the
        // first request of a test.
        _backend.server().keepBooksIn(_folder.filePath(QStringLiteral("books.json")));
    }

    // A number, words and 30 February count as no time sent, so for them the test expects the back
    // end's clock.
    bool isTimeSent() const
    {
        const Sent sent = GetParam().sent;
        return sent == Sent::zoned || sent == Sent::zoneLess || sent == Sent::dayAndMinute;
    }

    // `body` with the case's time under `key`, in the case's shape.
    Json withSentTime(Json body, const char* key) const
    {
        switch (GetParam().sent) {
        case Sent::zoned:
            // The same moment written at UTC+5. On a machine at UTC, 23:50 becomes 04:50+05:00 of
            // the next day, so a reader that kept the digits and dropped the offset would file the
            // wrong time.
            body[key] = _sentAt.toOffsetFromUtc(5 * 3600).toString(Qt::ISODate).toStdString();
            break;
        case Sent::zoneLess: // as the register writes its local time
            body[key] = _sentAt.toString(Qt::ISODateWithMs).toStdString();
            break;
        case Sent::dayAndMinute:
            // `key` plays no part here: the day and the minute go under two members of their own.
            // _sentAt has no seconds, so nothing is lost and the test can still ask for equality.
            body["order_date"] = _sentAt.date().toString(Qt::ISODate).toStdString();
            body["order_time"] = _sentAt.time().toString(QStringLiteral("HH:mm")).toStdString();
            break;
        case Sent::nothing:
            break;
        case Sent::number:
            // The right moment in epoch seconds, yet the test expects it to be passed over for the
            // clock.
            body[key] = _sentAt.toSecsSinceEpoch();
            break;
        case Sent::words:
            body[key] = "yesterday before midnight";
            break;
        case Sent::impossibleDate:
            // Well formed, but February 2025 has 28 days, so checking the shape alone would let it
            // through.
            body[key] = "2025-02-30T23:50:00.000";
            break;
        }
        return body;
    }

    // Sends the case's body as the outbox sends it; what the back end recorded.
    std::vector<Stamp> record()
    {
        switch (GetParam().recorded) {
        case Recorded::sale: {
            const Json sale = withSentTime(offlineSale(cashSale("pos_1741500600000_1", 1500)), "created_at");
            const Json order = data("GET", QStringLiteral("/orders/%1").arg(synced(sale)));
            return {{"the sale", QString::fromStdString(order.at("created_at").get<std::string>())}};
        }
        case Recorded::creditCharge: {
            const Json sale = withSentTime(offlineSale(houseCreditSale("pos_1741500600000_2")), "created_at");
            const qint64 orderId = synced(sale);
            for (const Json& entry : ledger()) {
                if (entry.value("type", "") == "charge" && entry.value("order_id", Json()) == orderId) {
                    return {{"the charge", QString::fromStdString(entry.at("created_at").get<std::string>())}};
                }
            }
            // With no charge found for the order there is no stamp, and the test's ASSERT_FALSE
            // fails instead of passing with nothing checked.
            return {};
        }
        case Recorded::opening: {
            const Json opening{
                {"user_id", bilalId}, {"user_name", "Bilal Ahmed"}, {"opening_float", 5000.0}, {"notes", nullptr}};
            const Json shift =
                data("POST", "/shifts", withSentTime(opening, "opened_at"), "shift_1741560600000").at("shift");
            return {{"the opening", QString::fromStdString(shift.at("opened_at").get<std::string>()),
                     QString::fromStdString(shift.at("business_date").get<std::string>())}};
        }
        case Recorded::close: {
            const qint64 shiftId = openShift(5000);
            const Json report = data("POST", QStringLiteral("/shifts/%1/close").arg(shiftId),
                                     withSentTime(Json{{"counted_cash", 5000.0}}, "closed_at"))
                                    .at("z_report");
            // The close is filed in two places, the Z and the books, and both are held to the same
            // time.
            return {{"the Z", QString::fromStdString(report.at("closed_at").get<std::string>())},
                    {"the closed shift", closedAtInTheBooks(shiftId)}};
        }
        case Recorded::wasteClose: {
            const qint64 shiftId = openShift(5000);
            data("POST", QStringLiteral("/shifts/%1/close-waste").arg(shiftId),
                 withSentTime(Json{{"reason_note", "End of Day Waste"}, {"manager_pin", sanaPin}}, "timestamp"));
            return {{"the closed shift", closedAtInTheBooks(shiftId)}};
        }
        case Recorded::handover: {
            const qint64 shiftId = openShift(5000);
            const Json incoming =
                data("POST", QStringLiteral("/shifts/%1/handover").arg(shiftId),
                     withSentTime(Json{{"incoming_staff_id", hinaId}, {"incoming_staff_pin", hinaPin}}, "timestamp"))
                    .at("shift");
            // One sent time gives two stamps: the old shift's close and the new shift's opening,
            // the latter with its business date.
            return {{"the departing shift's close", closedAtInTheBooks(shiftId)},
                    {"the incoming shift's opening",
                     QString::fromStdString(incoming.at("opened_at").get<std::string>()),
                     QString::fromStdString(incoming.at("business_date").get<std::string>())}};
        }
        }
        return {};
    }

    // Sends the sale as a batch of one and yields the server's order id. Another status than
    // "synced" fails the test but does not stop it; the id is then 0 if the result names none.
    qint64 synced(const Json& sale)
    {
        const Json results = syncOrders(Json::array({sale}));
        EXPECT_EQ(results.at(0).value("status", ""), "synced") << results.dump();
        return results.at(0).value("server_order_id", qint64(0));
    }

    // No reply says when a shift closed but the Z; the books keep it for every close.
    QString closedAtInTheBooks(qint64 shiftId) const
    {
        // Read straight after the reply, so the back end must have written the close to disk by
        // the time it answers.
        QFile file(_folder.filePath(QStringLiteral("books.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const Json books = Json::parse(file.readAll().toStdString(), nullptr, false);
        // The books key their shifts by the id written as text.
        const Json shift = books.is_object() ? books.at("shifts").value(std::to_string(shiftId), Json()) : Json();
        return QString::fromStdString(shift.value("closed_at", ""));
    }

    static constexpr qint64 hinaId = 8;
    static constexpr const char* hinaPin = "5678";
    // Before midnight yesterday, here: never what the back end's clock reads,
    // and the day before its own.
    const QDateTime _sentAt{QDate::currentDate().addDays(-1), QTime(23, 50)};
    // Declared before _backend, so the folder is removed after the back end that writes into it is
    // gone.
    QTemporaryDir _folder;
    test::FakeBackend _backend;
};

TEST_P(DevBackendTimes, RecordTheTimeTheRegisterSentElseTheBackEndsClock)
{
    // Cut to the whole second, because a filed time may have no fraction: a request at
    // 10:00:00.700 filed as 10:00:00 would otherwise fall before the span. The upper end needs no
    // cut.
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    const std::vector<Stamp> stamps = record();
    const QDateTime after = QDateTime::currentDateTime();

    ASSERT_FALSE(stamps.empty());
    for (const Stamp& stamp : stamps) {
        const QDateTime time = QDateTime::fromString(stamp.time, Qt::ISODate);
        ASSERT_TRUE(time.isValid()) << stamp.what << ": " << stamp.time.toStdString();
        // Text without a zone is parsed as local time, so this fails when the offset is missing.
        // The next check compares the offset with the local one at that moment, which catches a
        // time written in UTC on a machine elsewhere.
        EXPECT_NE(time.timeSpec(), Qt::LocalTime) << stamp.what << " names its offset: " << stamp.time.toStdString();
        EXPECT_EQ(time.offsetFromUtc(), time.toLocalTime().offsetFromUtc())
            << stamp.what << " is in the terminal's offset: " << stamp.time.toStdString();
        if (isTimeSent()) {
            // QDateTime compares moments, so a time sent as 04:50+05:00 equals the same moment
            // filed in the local offset.
            EXPECT_EQ(time, _sentAt) << stamp.what << ": " << stamp.time.toStdString();
        } else {
            EXPECT_TRUE(before <= time && time <= after) << stamp.what << ": " << stamp.time.toStdString();
        }
        if (stamp.businessDate) {
            // The date follows the filed time: a shift opened at 23:50 yesterday belongs to
            // yesterday, though its request arrives today.
            EXPECT_EQ(*stamp.businessDate, time.toLocalTime().date().toString(Qt::ISODate)) << stamp.what;
        }
    }
}

// The sale goes through all seven shapes. The other records are tried with a local time and with
// none, the close with a number as well.
INSTANTIATE_TEST_SUITE_P(Bodies, DevBackendTimes,
                         ::testing::Values(TimeCase{"SaleWithAZone", Recorded::sale, Sent::zoned},
                                           TimeCase{"SaleInLocalTime", Recorded::sale, Sent::zoneLess},
                                           TimeCase{"SaleByDayAndMinute", Recorded::sale, Sent::dayAndMinute},
                                           TimeCase{"SaleWithoutATime", Recorded::sale, Sent::nothing},
                                           TimeCase{"SaleTimedByANumber", Recorded::sale, Sent::number},
                                           TimeCase{"SaleTimedInWords", Recorded::sale, Sent::words},
                                           TimeCase{"SaleOnAnImpossibleDate", Recorded::sale, Sent::impossibleDate},
                                           TimeCase{"CreditChargeInLocalTime", Recorded::creditCharge, Sent::zoneLess},
                                           TimeCase{"CreditChargeWithoutATime", Recorded::creditCharge, Sent::nothing},
                                           TimeCase{"OpeningBeforeMidnight", Recorded::opening, Sent::zoneLess},
                                           TimeCase{"OpeningWithoutATime", Recorded::opening, Sent::nothing},
                                           TimeCase{"CloseInLocalTime", Recorded::close, Sent::zoneLess},
                                           TimeCase{"CloseWithoutATime", Recorded::close, Sent::nothing},
                                           TimeCase{"CloseTimedByANumber", Recorded::close, Sent::number},
                                           TimeCase{"WasteCloseInLocalTime", Recorded::wasteClose, Sent::zoneLess},
                                           TimeCase{"WasteCloseWithoutATime", Recorded::wasteClose, Sent::nothing},
                                           TimeCase{"HandoverInLocalTime", Recorded::handover, Sent::zoneLess},
                                           TimeCase{"HandoverWithoutATime", Recorded::handover, Sent::nothing}),
                         [](const ::testing::TestParamInfo<TimeCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

} // namespace
