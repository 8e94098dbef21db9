#pragma once

#include "engine/app_library.h"
#include "engine/plugin_registry.h"

#include <QString>
#include <QWidget>

#include <optional>

class Messenger;

// The engine's view: loads App, owns the messenger and the root view App draws
// into, and is the registry the host registers its plug-ins with. App's entry
// runs on the event loop after the current start-up turn, so every plug-in is
// registered before App sends its first message. A missing or unloadable App
// ends the program with exit status 1 once the loop runs.
class ViewController : public QWidget, public PluginRegistry {
    Q_OBJECT

public:
    explicit ViewController(QWidget* parent = nullptr);

    Messenger& messenger() const;
    QWidget& rootView() const;

    PluginRegistrar* registrarForPlugin(const QString& key) override;

signals:
    // App's entry has returned: its first screen is in the root view.
    void appStarted();

private:
    void _runApp();

    // Created in this order on purpose: children are destroyed in creation
    // order, so App's objects in the root view go before the messenger they
    // hold, and plug-ins (children of registrars) after both.
    QWidget* _rootView;
    Messenger* _messenger;
    std::optional<AppLibrary> _app;
    QString _loadError;
};
