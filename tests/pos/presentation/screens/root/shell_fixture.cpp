/*
 * Equips the session fixture for tests of the register's root: it swaps in a version service and a
 * URL opener, scripts the version policy and signs staff in through the auth notifier. The
 * overrides are made in the constructor, before a derived test builds anything from the container.
 * signIn() needs a loaded staff list, since it picks the member from there.
 */
#include "pos/presentation/screens/root/shell_fixture.h"

#include "core/storage/local_database_service.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/storage_provider.h"
#include "pos/providers/url_opener_provider.h"
#include "pos/repositories/auth_repository.h"
#include "support/await.h"
#include "support/wait_until.h"

namespace test {

ShellFixture::ShellFixture()
{
    _container.overrideWithValue(appVersionServiceProvider, _versions);
    _container.overrideWithValue(urlOpenerClientProvider, _opener.client());
}

ShellFixture::~ShellFixture()
{
    // Jobs are answered in turn, so once this empty one is back, those queued before it are done.
    await(read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [](Db&) {}));
}

void ShellFixture::serveVersionPolicy(const char* minSupported, const char* latest)
{
    // Starts from the bootstrap served now and replaces only its version block, so the staff and
    // other data stay as they were.
    Json bootstrap = await(read(authRepositoryProvider).getBootstrap());
    bootstrap["app_version"] = Json{{"latest_version", latest},
                                    {"min_supported_version", minSupported},
                                    {"download_url", "https://dl.kestro.test/pos.pkg"},
                                    {"release_notes", ""},
                                    {"force_update", false}};
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/bootstrap"),
                      ScriptedReply{.status = 200, .body = Json{{"success", true}, {"data", bootstrap}}});
}

void ShellFixture::signIn(qint64 staffId, const QString& pin)
{
    AuthNotifier& auth = read(authProvider);
    // An id that is not in the list selects nobody and leaves the earlier selection in place.
    for (const StaffUser& member : auth.state().availableStaff) {
        if (member.id == staffId) {
            auth.selectStaff(member);
        }
    }
    for (const QChar digit : pin) {
        auth.appendDigit(QString(digit));
    }
    ASSERT_TRUE(waitUntil(&auth, &NotifierBase::changed, [&auth] { return !auth.state().isLoading; }));
}

} // namespace test
