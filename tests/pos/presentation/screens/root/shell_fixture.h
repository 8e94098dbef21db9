#pragma once

#include "core/services/app_version_service.h"
#include "pos/presentation/screens/update/fake_url_opener.h"
#include "pos/providers/session_fixture.h"

#include <QString>

namespace test {

// The session's state holders as the register's root sees them, with a
// version service of the test's own (nothing postponed, nothing parked, the
// running version the fallback "1.0.0+1") and a URL opener that opens nothing.
class ShellFixture : public SessionFixture {
protected:
    ShellFixture();
    // Lets the database finish what the test left queued before it goes.
    ~ShellFixture() override;

    // Every bootstrap the back end sends from now on carries this policy.
    void serveVersionPolicy(const char* minSupported, const char* latest);
    // Selects the member and types the PIN; returns once the attempt ended.
    void signIn(qint64 staffId, const QString& pin);

    AppVersionService _versions{nullptr, _preferences.get(), [this] { return _clock.now().toMSecsSinceEpoch(); }};
    FakeUrlOpener _opener;
};

} // namespace test
