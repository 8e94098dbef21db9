/*
 * Lays out the void form: a warning, the reasons, notes, a restock switch and the footer with its
 * buttons. Input goes to the controller, whose changed signal brings the state back through
 * _render, so the widgets follow the state and not each other. The builders each create the
 * widgets they later leave to _render, and must all have run before its first call. show gives the
 * form its frame and waits for the result.
 */
#include "pos/presentation/screens/orders/void_order_dialog.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_switch.h"
#include "core/controls/kestro_text_area.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/screens/orders/order_dialog_frame.h"
#include "pos/presentation/screens/orders/reason_chips.h"
#include "pos/services/manager_authoriser.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Gives the headings over the reasons and the notes one style.
ThemedLabel* sectionLabel(const QString& text, QWidget* parent)
{
    return new ThemedLabel(text, AppTypography::labelLarge(), &KestroColorsExtension::textPrimary, parent);
}

} // namespace

// The controller is created first, with the dialog as its parent, and takes over the order. Its
// authoriser function captures the dialog, so the PIN is asked for with this dialog as the
// context. The close button is made here too, but show hands it to the frame, which is why no
// layout below adds it.
VoidOrderDialog::VoidOrderDialog(OrderDetail order, OrdersNotifier& orders, MakeAuthoriserOver makeAuthoriser,
                                 const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , _controller(new VoidOrderController(
          std::move(order), orders, [this, makeAuthoriser] { return makeAuthoriser(this); }, this))
    , _clock(clock)
    , _close(makeDialogCloseButton(QStringLiteral("voidCloseButton"), this))
{
    setObjectName(QStringLiteral("voidOrderDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 20);
    column->setSpacing(12);
    auto* warning = new ThemedLabel(QStringLiteral("This will permanently cancel the order and log a supervisory void "
                                                   "event in the shift audit trail."),
                                    AppTypography::bodySmall(), &KestroColorsExtension::warning, this);
    warning->setObjectName(QStringLiteral("voidWarningBanner"));
    warning->setWordWrap(true);
    column->addWidget(warning);
    column->addWidget(sectionLabel(QStringLiteral("Select Void Reason"), this));
    column->addWidget(_buildReasons());
    column->addWidget(sectionLabel(QStringLiteral("Notes / Specific Explanation"), this));
    _notes = new KestroTextArea(2, this);
    _notes->setObjectName(QStringLiteral("voidNotesField"));
    _notes->setHint(QStringLiteral("Enter reason details..."));
    // Notes only flow to the controller; _render leaves the text alone and just enables or
    // disables the area.
    connect(_notes, &KestroTextArea::textChanged, this, [this](const QString& text) { _controller->setNotes(text); });
    column->addWidget(_notes);
    column->addWidget(_buildRestock());
    column->addWidget(_buildFooter());

    connect(_close, &QAbstractButton::clicked, this, [this] { closeOrderDialog(this, false); });
    // Comes after the builders, since _render uses the reasons, the switch and the footer buttons
    // without a null check.
    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    _render(_controller->state());
}

QWidget* VoidOrderDialog::_buildReasons()
{
    // The chips only report a code. Which one looks selected is set by _render from the state.
    _reasons = new ReasonChips(
        VoidOrderController::reasons(), QStringLiteral("voidReason_"), &KestroColorsExtension::danger,
        [this](const QString& code) { _controller->selectReason(code); }, this);
    return _reasons;
}

QWidget* VoidOrderDialog::_buildRestock()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(QStringLiteral("Restock Inventory"), AppTypography::titleSmall(),
                                     &KestroColorsExtension::textPrimary, row));
    texts->addWidget(new ThemedLabel(QStringLiteral("Return items to active kitchen stock (disable if wasted)"),
                                     AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, row));
    layout->addLayout(texts, 1);
    _restock = new KestroSwitch(row);
    _restock->setObjectName(QStringLiteral("voidRestockSwitch"));
    _restock->setAccessibleName(QStringLiteral("Restock Inventory"));
    // toggled also fires when _render calls setChecked. That does no harm, because setRestocked is
    // given the value to hold and does not flip it, and setChecked emits nothing once the switch
    // already has that value, so the circle ends.
    connect(_restock, &QAbstractButton::toggled, this,
            [this](bool isChecked) { _controller->setRestocked(isChecked); });
    layout->addWidget(_restock);
    return row;
}

QWidget* VoidOrderDialog::_buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 8, 0, 0);
    // The stretch takes the free width and pushes both buttons to the right edge.
    row->addStretch();
    _cancel = new KestroTextButton(QStringLiteral("Cancel"), &KestroColorsExtension::textSecondary, QString(), footer);
    _cancel->setObjectName(QStringLiteral("voidCancelButton"));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { closeOrderDialog(this, false); });
    row->addWidget(_cancel);
    _confirmButton = new KestroAsyncButton(QStringLiteral("Authorize & Void"), footer);
    _confirmButton->setObjectName(QStringLiteral("voidConfirmButton"));
    _confirmButton->setVariant(KestroButtonVariant::danger);
    // Returns the task to the button, which can so follow the void until it is done.
    _confirmButton->setOnPressed([this] { return _confirm(); });
    row->addWidget(_confirmButton);
    return footer;
}

void VoidOrderDialog::_render(const VoidOrderState& state)
{
    const bool isIdle = !state.isBusy;
    _reasons->setSelected(state.reasonCode);
    _reasons->setEnabled(isIdle);
    _notes->setEnabled(isIdle);
    _restock->setChecked(state.isRestocked);
    _restock->setEnabled(isIdle);
    // Close and Cancel are both off while busy, so neither can dismiss the dialog while a void is
    // under way.
    _close->setEnabled(isIdle);
    _cancel->setEnabled(isIdle);
    // Being idle is enough here: a reason is set from the start and the notes may stay empty, so
    // no input has to be waited for.
    _confirmButton->setEnabled(isIdle);
    _confirmButton->setLoading(state.isBusy);
    _confirmButton->setText(state.isBusy ? QStringLiteral("Voiding...") : QStringLiteral("Authorize & Void"));
}

QCoro::Task<> VoidOrderDialog::_confirm()
{
    // Passes on the task made from the controller's outcome and awaits nothing itself.
    return finishConfirmation(this, _clock, _controller->confirmVoid());
}

QCoro::Task<bool> VoidOrderDialog::show(QWidget* context, OrderDetail order, OrdersNotifier& orders,
                                        MakeAuthoriserOver makeAuthoriser, const Clock& clock)
{
    auto* dialog = new VoidOrderDialog(std::move(order), orders, std::move(makeAuthoriser), clock);
    // The title is asked of the dialog's controller because the order was moved into it on the
    // line before and can no longer be read here.
    OrderDialogFrame frame{dialog->controller().title(), QStringLiteral("Supervisor authorization required"),
                           QStringLiteral("cancel"), &KestroColorsExtension::danger, 520};
    // The form has no parent of its own until this point; the context goes along with it, and the
    // caller gets the result as a bool.
    co_return co_await showOrderDialog(context, dialog, dialog->_close, std::move(frame));
}
