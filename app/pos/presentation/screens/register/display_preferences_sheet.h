#pragma once

#include "pos/presentation/screens/register/display_preferences_controller.h"
#include "ui/sheet_route.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QAbstractButton;
class UiScaleNotifier;

// The bottom sheet where the cashier picks this terminal's interface density: a
// card per display scale (a tap applies and stores it at once), a way on to the
// printer settings, and "Apply & Close", which only closes.
class DisplayPreferencesSheet : public QWidget {
    Q_OBJECT

public:
    // Opens the printer settings sheet on a screen (PrinterSettingsSheet::show).
    using OpenPrinterSettings = std::function<QCoro::Task<>(QWidget* context)>;

    // How the sheet was closed by its own buttons.
    enum class Exit { close, printerSettings };

    static constexpr int maxWidth = 640;

    explicit DisplayPreferencesSheet(UiScaleNotifier& scale, QWidget* parent = nullptr);

    // How the sheet sits on the navigator: the toolkit's defaults, at most maxWidth wide.
    static SheetOptions options();

    // Opens the sheet over the root navigator of `context`; a drag down or a tap
    // beside it closes it. Completes when it has closed. "Hardware & Thermal
    // Printers" closes it and then opens the printer settings on `context`.
    static QCoro::Task<> show(QWidget* context, UiScaleNotifier& scale, OpenPrinterSettings openPrinterSettings);

private:
    QWidget* _buildHeader();
    QWidget* _buildButtons();
    void _render(const DisplayPreferencesState& state);
    // The buttons' actions are tasks; closing needs no wait.
    QCoro::Task<> _closeWith(Exit exit);
    void _close(Exit exit);

    DisplayPreferencesController* _controller;
    QList<QAbstractButton*> _cards;
};
