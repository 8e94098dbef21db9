/*
 * Lays out the refund form and ties it to its controller. Control goes in a circle: a widget
 * reports a press or a text to the controller, the controller's changed signal leads to _render,
 * and _render sets the widgets from the state and the amounts worked out from it. The handlers
 * therefore never adjust another widget themselves. Rows, their stored controls and the order's
 * cart share one line index. show wraps the form in its frame and waits for the result, while the
 * confirm button runs the controller's refund.
 */
#include "pos/presentation/screens/orders/refund_order_dialog.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_check_box.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_stepper.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/screens/orders/order_dialog_frame.h"
#include "pos/presentation/screens/orders/reason_chips.h"
#include "pos/services/manager_authoriser.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A wrapped caption breaks only between its figures, each kept whole with its
// name ("Tax: Rs. 50.40").
QString withFiguresWhole(QString caption)
{
    const QChar space(u' ');
    const QChar noBreak(u'\u00A0');
    // Every space is first made unbreakable, then those around a sign are turned back. "Items: Rs.
    // 100.00 + Tax: Rs. 5.00" can so break only beside the plus.
    caption.replace(space, noBreak);
    // These must be the very signs the controller's caption puts between figures; the minus is
    // U+2212, not a hyphen. With another sign there, the caption would no longer wrap at that
    // place.
    for (const QChar sign : {QChar(u'\u2212'), QChar(u'+')}) {
        caption.replace(QString(noBreak) + sign + noBreak, QString(space) + sign + space);
    }
    return caption;
}

} // namespace

// The controller gets the dialog as its parent, which is why the function that makes an authoriser
// may capture `this` and use the dialog as its context. It has to exist before the body runs,
// since the rows are built from the order it took over. The close button is made here but placed
// by the frame, to which show passes it.
RefundOrderDialog::RefundOrderDialog(OrderDetail order, Services services, QWidget* parent)
    : QWidget(parent)
    , _controller(new RefundOrderController(
          std::move(order), services.orders, services.repository, services.dispatcher, services.settings,
          [this, make = services.makeAuthoriser] { return make(this); }, this))
    , _clock(services.clock)
    , _close(makeDialogCloseButton(QStringLiteral("refundCloseButton"), this))
{
    setObjectName(QStringLiteral("refundOrderDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 20);
    column->setSpacing(10);
    column->addWidget(new ThemedLabel(QStringLiteral("Order Items"), AppTypography::labelLarge(),
                                      &KestroColorsExtension::textPrimary, this));
    for (int index = 0; index < _controller->order().cart.size(); ++index) {
        // Dividers stand between rows only: three lines get two.
        if (index > 0) {
            column->addWidget(new KestroDivider(Qt::Horizontal, this));
        }
        column->addWidget(_buildLine(index));
    }
    column->addWidget(new ThemedLabel(QStringLiteral("Refund Reason"), AppTypography::labelLarge(),
                                      &KestroColorsExtension::textPrimary, this));
    _reasons = new ReasonChips(
        RefundOrderController::reasons(), QStringLiteral("refundReason_"), &KestroColorsExtension::warning,
        [this](const QString& code) { _controller->selectReason(code); }, this);
    column->addWidget(_reasons);
    _notes = new KestroTextField(this);
    _notes->setObjectName(QStringLiteral("refundNotesField"));
    _notes->setPlaceholder(QStringLiteral("Optional notes..."));
    // The text goes one way. _render never writes the notes back into the field, so it cannot
    // disturb the typing.
    connect(_notes, &KestroTextField::textChanged, this, [this](const QString& text) { _controller->setNotes(text); });
    column->addWidget(_notes);
    column->addWidget(_buildFooter());

    connect(_close, &QAbstractButton::clicked, this, [this] { closeOrderDialog(this, false); });
    // Connected after the widgets are built, because _render uses pointers that are null until
    // then.
    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    // The labels were made with empty text and the steppers without a value, so this first pass
    // fills them in.
    _render(_controller->state());
}

QWidget* RefundOrderDialog::_buildLine(int index)
{
    const OrderItemDetail& item = _controller->order().cart.at(index);
    // Sets the object names of one row apart from the next, such as refundPlus_0 and refundPlus_1.
    const QString suffix = QString::number(index);
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(item.name, AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, row));
    texts->addWidget(new ThemedLabel(CurrencyFormatter::format(item.price) + QStringLiteral(" each"),
                                     AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, row));
    LineControls controls{};
    controls.left = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, row);
    controls.left->setObjectName(QStringLiteral("refundLeft_") + suffix);
    texts->addWidget(controls.left);
    layout->addLayout(texts, 1);
    controls.restock = new KestroCheckBox(QStringLiteral("Restock"), row);
    controls.restock->setObjectName(QStringLiteral("refundRestock_") + suffix);
    // Must be clicked and not toggled: setChecked in _render emits toggled as well, and
    // toggleRestock flips whatever it finds, so a mere redraw would turn the choice round again.
    connect(controls.restock, &QAbstractButton::clicked, this, [this, index] { _controller->toggleRestock(index); });
    layout->addWidget(controls.restock);
    controls.quantity =
        new KestroStepper({QStringLiteral("refundMinus_") + suffix, QStringLiteral("refundQuantity_") + suffix,
                           QStringLiteral("refundPlus_") + suffix},
                          row);
    // The stepper only reports the press. The controller decides whether the count moves, and the
    // new number comes back through _render.
    connect(controls.quantity, &KestroStepper::decreased, this, [this, index] { _controller->decrease(index); });
    connect(controls.quantity, &KestroStepper::increased, this, [this, index] { _controller->increase(index); });
    layout->addWidget(controls.quantity);
    // The place in this list is the line's index for _render, so rows must be built once each and
    // in cart order.
    _lines.append(controls);
    return row;
}

QWidget* RefundOrderDialog::_buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 8, 0, 0);
    auto* amounts = new QVBoxLayout();
    amounts->setSpacing(2);
    _caption = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, footer);
    _caption->setObjectName(QStringLiteral("refundCaption"));
    // A discounted order's caption names three figures: it wraps beside the
    // buttons rather than widen the dialog past its margins. Its two lines are
    // kept from the start, so the first unit chosen moves no key.
    _caption->setWordWrap(true);
    // Aligned to the bottom, a caption of one line stands right above the total, with the spare
    // line over it.
    _caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // A text of one newline is laid out as two lines, so its box gives the height of two in the
    // label's own font.
    const QRect twoLines = _caption->fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                                Qt::AlignLeft, QStringLiteral("\n"));
    _caption->setMinimumHeight(twoLines.height());
    amounts->addWidget(_caption);
    _total =
        new ThemedLabel(QString(), AppTypography::tabularPriceLarge(), &KestroColorsExtension::textPrimary, footer);
    _total->setObjectName(QStringLiteral("refundTotal"));
    amounts->addWidget(_total);
    row->addLayout(amounts, 1);
    _cancel = new KestroTextButton(QStringLiteral("Cancel"), &KestroColorsExtension::textSecondary, QString(), footer);
    _cancel->setObjectName(QStringLiteral("refundCancelButton"));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { closeOrderDialog(this, false); });
    row->addWidget(_cancel);
    _confirmButton = new KestroAsyncButton(QStringLiteral("Authorize Refund"), footer);
    _confirmButton->setObjectName(QStringLiteral("refundConfirmButton"));
    _confirmButton->setVariant(KestroButtonVariant::warning);
    // The task is returned to the button rather than dropped, so the button can follow the work to
    // its end.
    _confirmButton->setOnPressed([this] { return _confirm(); });
    row->addWidget(_confirmButton);
    return footer;
}

void RefundOrderDialog::_render(const RefundOrderState& state)
{
    const bool isIdle = !state.isBusy;
    for (int index = 0; index < _lines.size(); ++index) {
        const LineControls& line = _lines.at(index);
        const OrderItemDetail& item = _controller->order().cart.at(index);
        const qint64 left = _controller->unitsLeft(index);
        line.left->setText(QStringLiteral("Ordered: %1 (Left: %2)").arg(item.quantity).arg(left));
        // A line with nothing left is marked in the danger colour; its plus is off as well, as
        // canIncrease finds 0 chosen not below 0 left.
        line.left->setColorRole(left == 0 ? &KestroColorsExtension::danger : &KestroColorsExtension::textSecondary);
        const qint64 chosen = state.chosenQuantities.at(index);
        // Hiding the box does not clear it: tick it at 1, go down to 0 and up again, and it comes
        // back ticked.
        line.restock->setVisible(chosen > 0);
        line.restock->setChecked(state.restock.at(index));
        line.restock->setEnabled(isIdle);
        // Both conditions include the busy state, so the steppers lock without a check of isIdle
        // here.
        line.quantity->setCanDecrease(_controller->canDecrease(index));
        line.quantity->setCanIncrease(_controller->canIncrease(index));
        line.quantity->setValue(QString::number(chosen));
    }
    _reasons->setSelected(state.reasonCode);
    _reasons->setEnabled(isIdle);
    _notes->setEnabled(isIdle);
    const RefundPreview preview = _controller->preview();
    _caption->setText(withFiguresWhole(_controller->caption()));
    _total->setText(CurrencyFormatter::format(preview.total));
    _total->setColorRole(preview.total > 0 ? &KestroColorsExtension::warning : &KestroColorsExtension::textPrimary);
    // With both ways out disabled while busy, neither button can close the dialog in the middle of
    // a refund.
    _close->setEnabled(isIdle);
    _cancel->setEnabled(isIdle);
    // Off while busy and also while no unit is chosen, unlike the other controls, which depend on
    // isIdle alone.
    _confirmButton->setEnabled(_controller->canConfirm());
    _confirmButton->setLoading(state.isBusy);
    _confirmButton->setText(state.isBusy ? QStringLiteral("Processing...") : QStringLiteral("Authorize Refund"));
}

QCoro::Task<> RefundOrderDialog::_confirm()
{
    // Not a coroutine itself: it passes on the task that finishConfirmation makes from the
    // controller's outcome.
    return finishConfirmation(this, _clock, _controller->confirmRefund());
}

QCoro::Task<bool> RefundOrderDialog::show(QWidget* context, OrderDetail order, Services services)
{
    // Must come before the next line, which moves the order away.
    const QString title = QStringLiteral("Item Refund - Order #%1").arg(order.orderId);
    auto* dialog = new RefundOrderDialog(std::move(order), std::move(services));
    OrderDialogFrame frame{title, QStringLiteral("Select items and quantities to refund"), QStringLiteral("replay"),
                           &KestroColorsExtension::warning, 600};
    // The dialog was made without a parent; it is handed over here together with the context and
    // its close button.
    co_return co_await showOrderDialog(context, dialog, dialog->_close, std::move(frame));
}
