/*
 * Declares a sheet that is opened through a static coroutine and also offered as a sheet entry
 * built from a provider container. Auth, stations and config come in as references from outside,
 * and the switch itself runs as a coroutine.
 */
#pragma once

#include "pos/presentation/screens/auth/station_selector_controller.h"
#include "pos/presentation/screens/root/screen_entries.h"

#include <QWidget>

class KestroChoiceCard;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// "Switch Station": the tenant's locations and their terminals; a tap on a
// terminal moves this register there (the current one too, which reloads it).
class StationSelectorSheet : public QWidget {
    Q_OBJECT

public:
    StationSelectorSheet(AuthNotifier& auth, StationCoordinator& stations, const TerminalConfigService& config,
                         QWidget* parent = nullptr);

    // Auth, stations and config are references, so they must outlive the returned task, not just
    // the call.
    static QCoro::Task<> show(QWidget* context, AuthNotifier& auth, StationCoordinator& stations,
                              const TerminalConfigService& config);

    StationSelectorController& controller() { return *_controller; }

private:
    QWidget* _buildError();
    KestroChoiceCard* _card(const QString& objectName, const QString& icon, const QString& title, const QString& line,
                            bool isMarked, QWidget* trailing, QWidget* parent);
    void _render();
    QCoro::Task<> _switchTo(int terminal);

    StationSelectorController* _controller;
    QLabel* _current;
    QStackedWidget* _body;
    // Null until assigned; the other pointers have no default, so the constructor must set them
    // before use.
    QLabel* _error = nullptr;
    QWidget* _lists;
    QVBoxLayout* _listsLayout;
};

SheetEntry stationSelectorSheetEntryFor(ProviderContainer& container);
