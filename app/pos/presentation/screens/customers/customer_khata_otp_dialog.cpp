/*
 * Builds the window a cashier sees while a customer approves a house-credit charge, and leaves the
 * approval logic to CustomerKhataOtpController. The constructor lays out the widgets, connects the
 * controller's signals and draws the initial state; the request itself goes out once the first
 * frame has been shown. From then on, state changes come back through the changed signal to
 * _render(), which picks one of three status pages. The two buttons call into the controller and
 * do not close the window themselves. Closing runs the other way: finished completes the route,
 * and that result is what the caller awaiting show() receives.
 */
#include "pos/presentation/screens/customers/customer_khata_otp_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/themed_label.h"
#include "core/state/provider_container.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"
#include "pos/presentation/screens/customers/customer_khata_otp_controller.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/repository_providers.h"
#include "ui/dialog_route.h"
#include "ui/first_frame.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using CustomerHubPieces::label;

const QString source = QStringLiteral("CustomerKhataOtpDialog");

// A free coroutine taking the pointer by value, so its own frame keeps the pointer for as long as
// it runs. If the controller was destroyed before the first frame, the pointer is null and no
// request is sent.
QCoro::Task<> dispatchOnce(QPointer<CustomerKhataOtpController> controller)
{
    if (controller) {
        auto dispatching = controller->dispatchRequest();
        co_await std::move(dispatching);
    }
}

// One line of the summary; its caption and amount are named "<name>Caption"
// and "<name>Amount".
QHBoxLayout* summaryRow(QWidget* parent, const QString& name, const QString& caption, const QString& amount,
                        KestroColorRole color, bool isBold)
{
    // Caption and amount share one style, so a bold row is bold on both sides. The caption's
    // stretch of 1 takes the spare width and pushes the amount to the right edge.
    const TextStyle style = isBold ? AppTypography::titleSmall() : AppTypography::bodyMedium();
    auto* row = new QHBoxLayout();
    ThemedLabel* captionLabel = label(caption, style, color, parent);
    captionLabel->setObjectName(name + QStringLiteral("Caption"));
    row->addWidget(captionLabel, 1);
    ThemedLabel* amountLabel = label(amount, AppTypography::tabular(style), color, parent);
    amountLabel->setObjectName(name + QStringLiteral("Amount"));
    row->addWidget(amountLabel);
    return row;
}

} // namespace

// Members initialise in the order they are declared in the class, so _manager exists by the time
// the controller is given a reference to it. Keep _manager declared above _controller.
CustomerKhataOtpDialog::CustomerKhataOtpDialog(Dependencies dependencies, CustomerKhataOtpRequest request,
                                               QWidget* parent)
    : KestroDialogFrame(parent)
    , _manager(dependencies.manager.make(this))
    , _controller(new CustomerKhataOtpController(std::move(request), dependencies.customers, dependencies.auth,
                                                 *_manager, dependencies.clock, this))
    , _status(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("customerKhataOtpDialog"));
    setMaximumWidth(maxWidth);
    // The request parameter was moved into the controller above and must not be read again, so the
    // details come from the controller's copy.
    const CustomerKhataOtpRequest& charge = _controller->request();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto* top = new QHBoxLayout();
    top->addWidget(new IconView(QStringLiteral("verified_user"), 32, &KestroColorsExtension::success, this));
    top->addStretch();
    top->addWidget(new KestroBadge(QStringLiteral("ACCOUNT HOLDER VERIFICATION"), KestroBadgeVariant::warning, this));
    column->addLayout(top);
    column->addWidget(label(QStringLiteral("Customer Authorization"), AppTypography::titleLarge(),
                            &KestroColorsExtension::textPrimary, this));
    auto* who = label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, this);
    who->setObjectName(QStringLiteral("otpCustomer"));
    const QString whoText =
        QStringLiteral("%1 (%2)").arg(charge.customerName, CustomerKhataOtpController::maskPhone(charge.customerPhone));
    // The text is cut to the widest room the dialog can offer: 400 less the 24 margin on each side
    // leaves 352. The tooltip carries the uncut name, but with the phone number still masked.
    who->setText(who->fontMetrics().elidedText(whoText, Qt::ElideRight, maxWidth - 48));
    who->setToolTip(whoText);
    column->addWidget(who);
    column->addWidget(_buildSummary());
    column->addWidget(_buildStatus());
    auto* override =
        CustomerHubPieces::button(QStringLiteral("supervisorOverrideButton"), QStringLiteral("Supervisor Override"),
                                  QStringLiteral("shield"), KestroButtonVariant::primary, this);
    override->setExpanded(true);
    // The handler returns the coroutine's task to the button rather than dropping it. Cancel below
    // needs no task, because cancel() is an ordinary function, and so it uses the plain clicked
    // signal.
    override->setOnPressed([this] { return _controller->supervisorOverride(); });
    column->addWidget(override);
    auto* cancel = CustomerHubPieces::button(QStringLiteral("otpCancelButton"), QStringLiteral("Cancel"), QString(),
                                             KestroButtonVariant::outline, this);
    cancel->setExpanded(true);
    connect(cancel, &QAbstractButton::clicked, _controller, &CustomerKhataOtpController::cancel);
    column->addWidget(cancel);

    // Outside a route there is nothing to complete, so the result is then ignored.
    connect(_controller, &CustomerKhataOtpController::finished, this, [this](const CustomerKhataOtpResult& result) {
        if (Route* route = Route::of(this)) {
            route->complete(result);
        }
    });
    connect(_controller, &NotifierBase::changed, this, &CustomerKhataOtpDialog::_render);
    // The changed signal reports later changes only, so the starting state has to be drawn by
    // hand. This must come after _buildStatus(), which creates the labels that _render() writes
    // to.
    _render();
    // The callback captures a QPointer rather than this, because the dialog may be gone before its
    // first frame arrives.
    afterFirstFrame(this, source, [controller = QPointer<CustomerKhataOtpController>(_controller)] {
        return dispatchOnce(controller);
    });
}

// Defined here and not in the header, where ManagerAuthoriser is only forward declared: destroying
// the unique_ptr needs the complete type.
CustomerKhataOtpDialog::~CustomerKhataOtpDialog() = default;

// The amounts are formatted once and never refreshed, which holds because the controller keeps its
// request const for its whole life.
QWidget* CustomerKhataOtpDialog::_buildSummary()
{
    const CustomerKhataOtpRequest& charge = _controller->request();
    auto* box = new KestroCard(KestroCard::Look{.radius = 12}, this);
    box->setFill(&KestroColorsExtension::surfaceSubtle);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    // The name is the prefix for the row's object names: "otpCharge" yields "otpChargeCaption" and
    // "otpChargeAmount". Renaming one breaks any lookup by those names.
    const struct {
        const char* name;
        QString caption;
        double amount;
        KestroColorRole color;
        bool isBold;
    } rows[] = {
        {"otpCharge", QStringLiteral("Charge Amount"), charge.chargeAmount, &KestroColorsExtension::textPrimary, true},
        {"otpCurrentBalance", QStringLiteral("Current Balance"), charge.currentBalance,
         &KestroColorsExtension::textSecondary, false},
        {"otpNewBalance", QStringLiteral("New Balance After Charge"), _controller->newBalance(),
         &KestroColorsExtension::warning, true},
        {"otpAvailable", QStringLiteral("Available Credit Remaining"), _controller->availableAfter(),
         &KestroColorsExtension::success, false},
    };
    for (const auto& row : rows) {
        column->addLayout(summaryRow(box, QString::fromLatin1(row.name), row.caption,
                                     CurrencyFormatter::format(row.amount), row.color, row.isBold));
    }
    return box;
}

// The order in which pages are added matters: _render() selects sending as index 0 and the
// countdown as index 1, while the message page is found by its pointer. A page inserted ahead of
// these would shift the indexes.
QWidget* CustomerKhataOtpDialog::_buildStatus()
{
    // Puts a spinner beside the given text, centred by a stretch on either side. The labels arrive
    // as children of the dialog and are moved under the page here. A null second label gives a
    // page with a single line.
    const auto page = [this](ThemedLabel* text, ThemedLabel* below) {
        auto* widget = new QWidget(_status);
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 4, 0, 4);
        auto* row = new QHBoxLayout();
        row->addStretch();
        row->addWidget(new KestroSpinner(18, &KestroColorsExtension::accentStrong, widget));
        text->setParent(widget);
        row->addWidget(text);
        row->addStretch();
        column->addLayout(row);
        if (below != nullptr) {
            below->setParent(widget);
            below->setAlignment(Qt::AlignCenter);
            column->addWidget(below);
        }
        return widget;
    };
    _sendingText = label(QStringLiteral("Dispatching WhatsApp 1-tap push..."), AppTypography::bodyMedium(),
                         &KestroColorsExtension::textSecondary, this);
    _status->addWidget(page(_sendingText, nullptr));
    _countdown = label(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, this);
    _countdown->setObjectName(QStringLiteral("otpCountdown"));
    _status->addWidget(page(_countdown,
                            label(QStringLiteral("Approval prompt sent to customer phone."), AppTypography::bodySmall(),
                                  &KestroColorsExtension::textSecondary, this)));
    // This page has no spinner, since a message replaces the waiting display. It wraps because its
    // text comes from the controller and can be of any length.
    _message = label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::danger, _status);
    _message->setObjectName(QStringLiteral("otpMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _status->addWidget(_message);
    return _status;
}

void CustomerKhataOtpDialog::_render()
{
    const CustomerKhataOtpState& state = _controller->state();
    // A message wins over the phase, so it hides the countdown whatever phase the state is in.
    if (state.message) {
        _message->setText(*state.message);
        _status->setCurrentWidget(_message);
        return;
    }
    if (state.phase == KhataOtpPhase::sending) {
        _status->setCurrentIndex(0);
        return;
    }
    // Every phase other than sending ends up here when there is no message. With 60 seconds
    // remaining the label reads "Expires in 60s".
    _countdown->setText(QStringLiteral("Expires in %1s").arg(state.remainingSeconds));
    _status->setCurrentIndex(1);
}

// The dialog is created without a parent and handed to showDialog(), which resumes this coroutine
// with the result.
QCoro::Task<std::optional<CustomerKhataOtpResult>> CustomerKhataOtpDialog::show(QWidget* context,
                                                                                ProviderContainer& container,
                                                                                CustomerKhataOtpRequest request)
{
    auto* dialog =
        new CustomerKhataOtpDialog({container.read(customerRepositoryProvider), container.read(authRepositoryProvider),
                                    container.read(managerAuthoriserEntry), container.read(clockProvider)},
                                   std::move(request));
    DialogOptions options;
    // A click outside the dialog must not dismiss it, or the charge would be left without an
    // explicit answer.
    options.barrierDismissible = false;
    co_return co_await showDialog<CustomerKhataOtpResult>(context, dialog, options);
}
