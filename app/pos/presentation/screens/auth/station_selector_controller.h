#pragma once

#include "core/models/available_location.h"
#include "core/state/notifier.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AuthNotifier;
class StationCoordinator;
class TerminalConfigService;

struct StationSelectorState {
    bool isLoading = true; // loading the locations or switching
    std::optional<QString> errorText;
    QList<AvailableLocation> locations; // in the order received
    std::optional<int> selectedLocation;

    bool operator==(const StationSelectorState&) const = default;
};

struct LocationCardView {
    QString name;
    QString subtitle; // "Location ID #<id> • <n> register(s)"
    bool isSelected = false;
    bool isActive = false;

    bool operator==(const LocationCardView&) const = default;
};

struct TerminalCardView {
    QString name;
    QString subtitle; // "Primary Default Terminal" or "Station #<id>"
    bool isCurrent = false;

    bool operator==(const TerminalCardView&) const = default;
};

// The station selector's logic: the tenant's locations and their terminals,
// the one the terminal works as, and the switch to another. A station that
// the back end did not offer is never shown, switched to or stored: an empty
// list or a location without terminals says so and offers a retry.
class StationSelectorController : public Notifier<StationSelectorState> {
public:
    static inline const QString noLocationsText =
        QStringLiteral("No branch locations are set up for this account. Ask a manager to add one, then retry.");

    // All three must outlive the controller's commands. Starts the first load.
    StationSelectorController(AuthNotifier& auth, StationCoordinator& stations, const TerminalConfigService& config,
                              QObject* parent = nullptr);

    // "Current: <location name> • <terminal name>" as stored now.
    QString currentLine() const;
    QList<LocationCardView> locationCards() const;
    // "SELECT REGISTER TERMINAL FOR <NAME>"; none while no location is selected.
    std::optional<QString> terminalHeading() const;
    QList<TerminalCardView> terminalCards() const;
    // Shown in place of the terminal cards when the selected location has none.
    std::optional<QString> terminalNotice() const;

    QCoro::Task<> loadLocations();
    void selectLocation(int index);
    // True once the terminal works as the chosen station; the sheet then closes.
    QCoro::Task<bool> switchTo(int terminalIndex);

private:
    std::optional<AvailableLocation> _selected() const;
    void _fail(const QString& errorText);

    AuthNotifier& _auth;
    StationCoordinator& _stations;
    const TerminalConfigService& _config;
};
