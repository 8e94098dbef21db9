/*
 * Builds the print failure dialog once from what its controller knows, then keeps the widgets in
 * step with the controller's state. The constructor assembles header, body and actions; after that
 * each changed signal leads to _render(), which rereads labels, error text and busy flag. Presses
 * and picks go to the controller, and its outcome comes back through _render(), which completes
 * the route that show() is waiting on. The backup picker and its button are created only when
 * there are candidates at construction, so both pointers may be null.
 */
#include "pos/presentation/components/printer_failure_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_drop_down.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/components/error_box.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

static constexpr int headerIconSize = 28;
static constexpr int bodyIconSize = 20;

// Colours by role, so the dialog follows whichever theme is in force where it
// is shown (it is built before it has a place).
static QLabel* label(const QString& text, const QString& objectName, const TextStyle& style, KestroColorRole color,
                     QWidget* parent)
{
    auto* created = new ThemedLabel(text, style, color, parent);
    created->setObjectName(objectName);
    // The dialog's width is capped at maximumWidth, so a long job title or address has to grow
    // downwards.
    created->setWordWrap(true);
    return created;
}

PrinterFailureDialog::PrinterFailureDialog(QList<DiscoveredPrinter> availablePrinters, PrintDispatchResult result,
                                           PrintRetryAction onRetry, PrintRerouteAction onSendToBackup, QWidget* parent)
    : KestroDialogFrame(parent)
    , _controller(std::move(availablePrinters), std::move(result), std::move(onRetry), std::move(onSendToBackup))
{
    setObjectName(QStringLiteral("printerFailureDialog"));
    setMaximumWidth(maximumWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // _buildHeader() also sets _header, so it must run before setHeaderBand() is given that
    // pointer.
    layout->addWidget(_buildHeader());
    // The header band is tinted with the danger colour.
    setHeaderBand(_header, &KestroColorsExtension::danger);
    layout->addWidget(_buildBody());
    layout->addWidget(_buildActions());
    // Later changes arrive by this signal; the direct call below fills the widgets the first time.
    // It must follow the three build steps, because _render() uses _error, _dismiss and _retry
    // without a null check.
    connect(&_controller, &NotifierBase::changed, this, [this] { _render(_controller.state()); });
    _render(_controller.state());
}

// The job title is read once here. _render() does not touch it, so it stays as it was at
// construction.
QWidget* PrinterFailureDialog::_buildHeader()
{
    _header = new QWidget(this);
    QWidget* header = _header;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 24, 16);
    row->setSpacing(14);
    auto* icon = new IconView(QStringLiteral("print_disabled"), headerIconSize, &KestroColorsExtension::danger, header);
    icon->setObjectName(QStringLiteral("printerFailureIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(QStringLiteral("Printing Failed"), QStringLiteral("printerFailureTitle"),
                           AppTypography::titleLarge(), &KestroColorsExtension::textPrimary, header));
    texts->addWidget(label(_controller.jobTitle(), QStringLiteral("printerFailureJobTitle"),
                           AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary, header));
    row->addLayout(texts, 1);
    return header;
}

QWidget* PrinterFailureDialog::_buildBody()
{
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 16, 24, 8);
    layout->setSpacing(10);

    auto* printerRow = new QHBoxLayout();
    printerRow->addWidget(
        new IconView(QStringLiteral("print"), bodyIconSize, &KestroColorsExtension::textSecondary, body));
    printerRow->addWidget(label(_controller.printerName(), QStringLiteral("printerFailurePrinterName"),
                                AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, body));
    // The transport badge and the address line are left out altogether when the controller has no
    // value for them, so no empty widget takes up space.
    if (const std::optional<QString> transport = _controller.transportLabel()) {
        auto* badge = new KestroBadge(*transport, KestroBadgeVariant::neutral, body);
        badge->setObjectName(QStringLiteral("printerFailureTransportBadge"));
        printerRow->addWidget(badge);
    }
    printerRow->addStretch();
    layout->addLayout(printerRow);
    if (const std::optional<QString> address = _controller.addressLine()) {
        layout->addWidget(label(*address, QStringLiteral("printerFailureAddress"), AppTypography::bodySmall(),
                                &KestroColorsExtension::textSecondary, body));
    }

    // Starts without a message; _render() sets it from the controller's errorText().
    _error = new ErrorBox(body);
    _error->setObjectName(QStringLiteral("printerFailureError"));
    layout->addWidget(_error);

    if (!_controller.backupCandidates().isEmpty()) {
        layout->addWidget(label(QStringLiteral("Reroute to Backup Printer:"),
                                QStringLiteral("printerFailureBackupCaption"), AppTypography::labelMedium(),
                                &KestroColorsExtension::textPrimary, body));
        _backups = new KestroDropDown(body);
        _backups->setObjectName(QStringLiteral("printerFailureBackupPicker"));
        // Entries are added in the order of backupCandidates(), because the row number is the only
        // link back to a printer: picking the third entry calls selectBackup(2), and _render()
        // finds the row with indexOf() in the same list.
        for (const DiscoveredPrinter& printer : _controller.backupCandidates()) {
            _backups->addItem(AppIcons::icon(PrinterFailureDialogController::candidateIcon(printer)),
                              PrinterFailureDialogController::candidateText(printer));
        }
        // activated fires only when the user picks an entry. currentIndexChanged would also fire
        // when _render() sets the index, and would send that back to the controller.
        connect(_backups, &QComboBox::activated, this, [this](int index) { _controller.selectBackup(index); });
        layout->addWidget(_backups);
    }
    return body;
}

QWidget* PrinterFailureDialog::_buildActions()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 8, 24, 20);
    layout->addStretch();

    _dismiss = new KestroAsyncButton(QStringLiteral("Dismiss"), bar);
    _dismiss->setObjectName(QStringLiteral("printerFailureDismissButton"));
    _dismiss->setVariant(KestroButtonVariant::outline);
    // Dismissing is a plain call, whereas the other two buttons are given the task of the
    // controller's coroutine.
    _dismiss->setOnTap([this] { _controller.dismiss(); });
    layout->addWidget(_dismiss);

    // The same test as for the picker in _buildBody(), so the picker and this button are present
    // or absent together.
    if (!_controller.backupCandidates().isEmpty()) {
        _sendToBackup = new KestroAsyncButton(_controller.sendToBackupLabel(), bar);
        _sendToBackup->setObjectName(QStringLiteral("printerFailureSendToBackupButton"));
        _sendToBackup->setVariant(KestroButtonVariant::outline);
        _sendToBackup->setIcon(AppIcons::icon(QStringLiteral("alt_route")));
        _sendToBackup->setOnPressed([this] { return _controller.sendToBackup(); });
        layout->addWidget(_sendToBackup);
    }

    _retry = new KestroAsyncButton(_controller.retryLabel(), bar);
    _retry->setObjectName(QStringLiteral("printerFailureRetryButton"));
    _retry->setIcon(AppIcons::icon(QStringLiteral("refresh")));
    _retry->setOnPressed([this] { return _controller.retry(); });
    layout->addWidget(_retry);
    return bar;
}

void PrinterFailureDialog::_render(const PrinterFailureDialogState& state)
{
    // An outcome ends the dialog, so the widgets are no longer updated. If the dialog does not sit
    // in a route, there is nothing to complete and the outcome stays in the controller's state.
    if (state.outcome) {
        if (Route* route = Route::of(this)) {
            route->complete(*state.outcome);
        }
        return;
    }
    // The controls are locked together while the controller is busy, so no second attempt,
    // dismissal or change of backup can be started from here in the meantime.
    const bool isBusy = _controller.isBusy();
    _error->setMessage(_controller.errorText());
    _dismiss->setEnabled(!isBusy);
    _retry->setText(_controller.retryLabel());
    _retry->setEnabled(!isBusy);
    if (_sendToBackup != nullptr) {
        _sendToBackup->setText(_controller.sendToBackupLabel());
        // The button can exist and still be hidden, since the controller is asked again on each
        // pass.
        _sendToBackup->setVisible(_controller.canSendToBackup());
        _sendToBackup->setEnabled(!isBusy);
    }
    if (_backups != nullptr) {
        _backups->setEnabled(!isBusy);
        // With no backup selected, or one that is not among the candidates, the index is -1, which
        // leaves the combo box without a current entry.
        const qsizetype selected =
            state.selectedBackup ? _controller.backupCandidates().indexOf(*state.selectedBackup) : -1;
        _backups->setCurrentIndex(static_cast<int>(selected));
    }
}

// The list, the result and both actions are taken by value and moved on into the dialog, so the
// caller need not keep its own alive while the dialog is open.
QCoro::Task<bool> PrinterFailureDialog::show(QWidget* context, QList<DiscoveredPrinter> availablePrinters,
                                             PrintDispatchResult result, PrintRetryAction onRetry,
                                             PrintRerouteAction onSendToBackup)
{
    auto* dialog = new PrinterFailureDialog(std::move(availablePrinters), std::move(result), std::move(onRetry),
                                            std::move(onSendToBackup));
    DialogOptions options;
    options.barrierDismissible = false;
    const std::optional<bool> answer = co_await showDialog<bool>(context, dialog, std::move(options));
    // A dialog that ends without an answer counts as false, so the caller gets true only when the
    // route was completed with true.
    co_return answer.value_or(false);
}

bool PrinterFailureDialogPresenter::isMounted(const QObject* context) const
{
    // A null context, or one that is not a widget, gives null here and fails the first test below
    // before the navigator and route are asked about it.
    const auto* screen = qobject_cast<const QWidget*>(context);
    return screen != nullptr && Navigator::rootOf(screen) != nullptr && Route::isMounted(screen);
}

QCoro::Task<bool> PrinterFailureDialogPresenter::show(QObject* context, QList<DiscoveredPrinter> availablePrinters,
                                                      PrintDispatchResult result, PrintRetryAction onRetry,
                                                      PrintRerouteAction onSendToBackup)
{
    // The screen may have gone by the time the failure is presented; the caller then gets false
    // without a dialog being built. The pointer must be null or refer to a live object, since the
    // cast reads it.
    if (!isMounted(context)) {
        co_return false;
    }
    // The cast cannot give null here, because isMounted() has just made the same cast succeed on
    // this object.
    co_return co_await PrinterFailureDialog::show(qobject_cast<QWidget*>(context), std::move(availablePrinters),
                                                  std::move(result), std::move(onRetry), std::move(onSendToBackup));
}
