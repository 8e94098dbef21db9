/*
 * Drives the error reporting client and plug-in over one messenger, with a small HTTP server on
 * loopback as the receiving end. One test follows a report from captureEvent to the JSON the
 * server receives, the other checks which calls are refused and with what code. ReportSink
 * declares a signal inside this source file, which is why the file ends by including its own moc
 * output.
 */
#include "host/plugins/error_reporting_plugin.h"

#include "core/platform/error_reporting_client.h"
#include "core/platform/error_reporting_options.h"
#include "core/platform/error_reporting_scope_update.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include "host/channel_failure.h"

#include "support/await.h"
#include "support/qstring_printer.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QRegularExpression>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A reporting service on loopback that keeps every report it receives.
class ReportSink : public QObject {
    Q_OBJECT

public:
    ReportSink()
    {
        _server.route(QStringLiteral("/reports"), QHttpServerRequest::Method::Post,
                      [this](const QHttpServerRequest& request) {
                          // Stored before the signal goes out, so whoever the signal wakes already
                          // finds the report in the list.
                          reports.append(Json::parse(request.body().toStdString()));
                          emit received();
                          return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
                      });
        // Without a port argument the system picks a free one, and address() builds the URL from
        // it.
        _port = _server.listen(QHostAddress::LocalHost);
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1/reports").arg(_port); }

    QList<Json> reports;

signals:
    void received();

private:
    QHttpServer _server;
    quint16 _port = 0;
};

// Ends at the next received signal or after ten seconds. It does not tell the caller which, so the
// test checks the number of reports afterwards.
QCoro::Task<> nextReport(ReportSink& sink)
{
    co_await qCoro(&sink, &ReportSink::received, 10s);
}

class ErrorReportingTest : public ::testing::Test {
protected:
    ErrorReportingTest() { ErrorReportingPlugin::registerWithRegistrar(_registrar); }

    static ErrorReportingOptions options(const QString& address)
    {
        ErrorReportingOptions options;
        options.address = address;
        options.environment = QStringLiteral("production");
        options.release = QStringLiteral("1.0.0+1");
        return options;
    }

    // The code of the channel error the task ends with, or an empty string when it succeeds. Other
    // exceptions are not caught and reach the test.
    static QString failureCodeOf(QCoro::Task<> task)
    {
        const auto failure = test::await(test::channelFailureOf(std::move(task)));
        return failure ? failure->code() : QString();
    }

    Messenger _messenger;
    PluginRegistrar _registrar{_messenger, QStringLiteral("ErrorReportingPlugin")};
    ErrorReportingClient _client{_messenger};
};

} // namespace

TEST_F(ErrorReportingTest, AReportCarriesTheScopeAndItsOwnTagsWin)
{
    ReportSink sink;
    test::await(_client.start(options(sink.address())));
    ErrorReportingScopeUpdate update;
    update.setTags = {{QStringLiteral("tenant"), QStringLiteral("harbour")},
                      {QStringLiteral("staff_role"), QStringLiteral("cashier")},
                      {QStringLiteral("source_tag"), QStringLiteral("scope")}};
    update.user = Json{{"id", "12"}, {"username", "Ama"}};
    test::await(_client.updateScope(update));
    // The second update changes only what it names: the staff_role tag and the user go, while
    // tenant and source_tag stay from the first.
    ErrorReportingScopeUpdate signOut;
    signOut.removedTags = {QStringLiteral("staff_role")};
    signOut.isUserRemoved = true;
    test::await(_client.updateScope(signOut));

    const QString eventId =
        test::await(_client.captureEvent(Json{{"exception", {{"type", "StateError"}, {"value", "bad state"}}},
                                              {"tags", {{"source_tag", "app_version_service"}}}}));
    test::await(nextReport(sink));

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(eventId).hasMatch())
        << eventId.toStdString();
    // Has to be an assertion that ends the test, because first() on an empty list is invalid.
    ASSERT_EQ(sink.reports.size(), 1);
    const Json& report = sink.reports.first();
    EXPECT_EQ(report["event_id"], eventId.toStdString());
    EXPECT_EQ(report["exception"]["value"], "bad state");
    EXPECT_EQ(report["environment"], "production");
    EXPECT_EQ(report["release"], "1.0.0+1");
    // The scope still held tenant "harbour" and source_tag "scope"; the event's own source_tag
    // replaced the latter, which leaves these two tags.
    EXPECT_EQ(report["tags"], (Json{{"tenant", "harbour"}, {"source_tag", "app_version_service"}}));
    EXPECT_FALSE(report.contains("user"));
}

TEST_F(ErrorReportingTest, ReportsGoOnlyToAnHttpsOrLoopbackAddressAndOnlyOnceStarted)
{
    EXPECT_EQ(failureCodeOf(_client.updateScope(ErrorReportingScopeUpdate{})), QStringLiteral("not_started"));
    // In turn: plain http to a host that is not loopback, a scheme other than http on loopback, a
    // text without a scheme, and no address at all.
    for (const char* address : {"http://10.0.0.5/reports", "ftp://127.0.0.1/reports", "reports", ""}) {
        EXPECT_EQ(failureCodeOf(_client.start(options(QString::fromLatin1(address)))),
                  QStringLiteral("invalid_arguments"))
            << address;
    }
    // The four refused starts above left the plug-in unstarted, so this one succeeds; a failure
    // would be thrown out of the await. Only after it does a further start, even with the same
    // options, give already_started.
    test::await(_client.start(options(QStringLiteral("https://reports.invalid/api"))));
    EXPECT_EQ(failureCodeOf(_client.start(options(QStringLiteral("https://reports.invalid/api")))),
              QStringLiteral("already_started"));
}

#include "error_reporting_plugin_test.moc"
