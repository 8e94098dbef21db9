#include "app_main.h"

#include "core/platform/environment_file.h"
#include "core/storage/preferences_store.h"
#include "core/utils/detached_task.h"

#include <QDebug>
#include <QLabel>
#include <QLayout>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

#include <exception>

void AppMain::start(Messenger& messenger, QWidget& rootView)
{
    auto* app = new AppMain(messenger, rootView);
    runDetached(app->_run(), QStringLiteral("AppMain"));
}

AppMain::AppMain(Messenger& messenger, QWidget& rootView)
    : QObject(&rootView)
    , _preferencesBackend(messenger)
    , _rootView(rootView)
{
    setObjectName(QStringLiteral("appMain"));
}

AppMain::~AppMain() = default;

PreferencesStore* AppMain::preferences() const
{
    return _preferences.get();
}

QCoro::Task<> AppMain::_run()
{
    const QPointer<AppMain> self(this);
    _limitImageCache();
    _loadEnvironment();
    try {
        auto preferences = co_await PreferencesStore::open(_preferencesBackend);
        if (!self) {
            co_return;
        }
        _preferences = std::move(preferences);
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        qCritical().noquote() << QStringLiteral("🚨 [AppMain]: could not open the preferences: %1").arg(message);
        if (self) {
            _showFirstScreen(QStringLiteral("Kestro POS could not start: %1").arg(message));
        }
        co_return;
    }
    qDebug().noquote() << QStringLiteral("⚙️ [AppMain]: preferences opened with %1 keys").arg(_preferences->keys().size());
    _showFirstScreen(QStringLiteral("Kestro POS"));
}

// The toolkit's limit is a byte size only; it has no count of images.
void AppMain::_limitImageCache()
{
    QPixmapCache::setCacheLimit(imageCacheLimitKb);
}

// Nothing reads the file's values: build settings are fixed at build time.
// Loading it still proves the application's assets are in place.
void AppMain::_loadEnvironment()
{
    try {
        EnvironmentFile::load(environmentFilePath);
    } catch (const EnvironmentFile::LoadError& error) {
        qDebug().noquote() << QStringLiteral("⚠️ [.env Load Warning]: Could not load .env file, using default fallbacks: ")
                                  + QString::fromUtf8(error.what());
    }
}

// Stands in for the root application until it is built.
void AppMain::_showFirstScreen(const QString& text)
{
    auto* screen = new QLabel(text, &_rootView);
    screen->setObjectName(QStringLiteral("startupScreen"));
    screen->setAlignment(Qt::AlignCenter);
    _rootView.layout()->addWidget(screen);
}
