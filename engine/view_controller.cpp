/*
 * Builds the engine's widget tree, loads App from the program's own folder and defers App's entry
 * to the event loop. The constructor only records a load failure; _runApp later either ends the
 * program or hands App the messenger and the root view. Plug-ins get registrars that share this
 * one messenger.
 */
#include "engine/view_controller.h"

#include "engine/messenger.h"
#include "engine/plugin_registrar.h"
#include "engine/startup_trace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

ViewController::ViewController(QWidget* parent)
    : QWidget(parent)
    , _rootView(new QWidget(this))
    , _messenger(new Messenger(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_rootView);
    auto* rootLayout = new QVBoxLayout(_rootView);
    rootLayout->setContentsMargins(0, 0, 0, 0);

    try {
        _app = AppLibrary::load(QCoreApplication::applicationDirPath());
        StartupTrace::mark("App loaded");
        qDebug().noquote() << QStringLiteral("📦 [Engine]: loaded App from %1").arg(_app->path());
    } catch (const AppLibrary::LoadError& error) {
        _loadError = QString::fromUtf8(error.what());
    }
    // The zero delay runs _runApp once the loop turns. exit() has an effect only on a running
    // loop, so a load error has to wait for it too.
    QTimer::singleShot(0, this, &ViewController::_runApp);
}

Messenger& ViewController::messenger() const
{
    return *_messenger;
}

QWidget& ViewController::rootView() const
{
    return *_rootView;
}

PluginRegistrar* ViewController::registrarForPlugin(const QString& key)
{
    qDebug().noquote() << QStringLiteral("🧩 [Engine]: registered plug-in %1").arg(key);
    return new PluginRegistrar(*_messenger, key, this);
}

void ViewController::_runApp()
{
    if (!_app) {
        qCritical().noquote() << QStringLiteral("❌ [Engine]: cannot start: %1").arg(_loadError);
        QCoreApplication::exit(EXIT_FAILURE);
        return;
    }
    _app->entryPoint()(_messenger, _rootView);
    emit appStarted();
}
