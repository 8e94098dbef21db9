#include "pos/presentation/screens/orders/refund_order_dialog.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/screens/orders/order_dialog_frame.h"
#include "pos/presentation/screens/orders/reason_chips.h"
#include "pos/services/manager_authoriser.h"
#include "ui/route.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton* stepButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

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
        if (index > 0) {
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            column->addWidget(divider);
        }
        column->addWidget(_buildLine(index));
    }
    column->addWidget(new ThemedLabel(QStringLiteral("Refund Reason"), AppTypography::labelLarge(),
                                      &KestroColorsExtension::textPrimary, this));
    _reasons = new ReasonChips(
        RefundOrderController::reasons(), QStringLiteral("refundReason_"), &KestroColorsExtension::warning,
        [this](const QString& code) { _controller->selectReason(code); }, this);
    column->addWidget(_reasons);
    _notes = new QLineEdit(this);
    _notes->setObjectName(QStringLiteral("refundNotesField"));
    _notes->setPlaceholderText(QStringLiteral("Optional notes..."));
    connect(_notes, &QLineEdit::textChanged, this, [this](const QString& text) { _controller->setNotes(text); });
    column->addWidget(_notes);
    column->addWidget(_buildFooter());

    connect(_close, &QToolButton::clicked, this, [this] { closeOrderDialog(this, false); });
    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    _render(_controller->state());
}

QWidget* RefundOrderDialog::_buildLine(int index)
{
    const OrderItemDetail& item = _controller->order().cart.at(index);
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
    controls.left = new QLabel(row);
    controls.left->setObjectName(QStringLiteral("refundLeft_") + suffix);
    texts->addWidget(controls.left);
    layout->addLayout(texts, 1);
    controls.restock = new QCheckBox(QStringLiteral("Restock"), row);
    controls.restock->setObjectName(QStringLiteral("refundRestock_") + suffix);
    connect(controls.restock, &QCheckBox::clicked, this, [this, index] { _controller->toggleRestock(index); });
    layout->addWidget(controls.restock);
    controls.minus = stepButton(QStringLiteral("−"), QStringLiteral("refundMinus_") + suffix, row);
    connect(controls.minus, &QPushButton::clicked, this, [this, index] { _controller->decrease(index); });
    layout->addWidget(controls.minus);
    controls.quantity = new QLabel(row);
    controls.quantity->setObjectName(QStringLiteral("refundQuantity_") + suffix);
    controls.quantity->setMinimumWidth(28);
    controls.quantity->setAlignment(Qt::AlignCenter);
    layout->addWidget(controls.quantity);
    controls.plus = stepButton(QStringLiteral("+"), QStringLiteral("refundPlus_") + suffix, row);
    connect(controls.plus, &QPushButton::clicked, this, [this, index] { _controller->increase(index); });
    layout->addWidget(controls.plus);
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
    amounts->addWidget(_caption);
    _total =
        new ThemedLabel(QString(), AppTypography::tabularPriceLarge(), &KestroColorsExtension::textPrimary, footer);
    _total->setObjectName(QStringLiteral("refundTotal"));
    amounts->addWidget(_total);
    row->addLayout(amounts, 1);
    _cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    _cancel->setObjectName(QStringLiteral("refundCancelButton"));
    connect(_cancel, &QPushButton::clicked, this, [this] { closeOrderDialog(this, false); });
    row->addWidget(_cancel);
    _confirmButton = new KestroAsyncButton(QStringLiteral("Authorize Refund"), footer);
    _confirmButton->setObjectName(QStringLiteral("refundConfirmButton"));
    _confirmButton->setVariant(KestroButtonVariant::warning);
    _confirmButton->setOnPressed([this] { return _confirm(); });
    row->addWidget(_confirmButton);
    return footer;
}

void RefundOrderDialog::_render(const RefundOrderState& state)
{
    const bool isIdle = !state.isBusy;
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    for (int index = 0; index < _lines.size(); ++index) {
        const LineControls& line = _lines.at(index);
        const OrderItemDetail& item = _controller->order().cart.at(index);
        const qint64 left = _controller->unitsLeft(index);
        line.left->setText(QStringLiteral("Ordered: %1 (Left: %2)").arg(item.quantity).arg(left));
        QPalette palette = line.left->palette();
        palette.setColor(QPalette::WindowText, left == 0 ? colors.danger : colors.textSecondary);
        line.left->setPalette(palette);
        const qint64 chosen = state.chosenQuantities.at(index);
        line.restock->setVisible(chosen > 0);
        line.restock->setChecked(state.restock.at(index));
        line.restock->setEnabled(isIdle);
        line.minus->setEnabled(_controller->canDecrease(index));
        line.plus->setEnabled(_controller->canIncrease(index));
        line.quantity->setText(QString::number(chosen));
    }
    _reasons->setSelected(state.reasonCode);
    _reasons->setEnabled(isIdle);
    _notes->setEnabled(isIdle);
    const RefundPreview preview = _controller->preview();
    _caption->setText(_controller->caption());
    _total->setText(CurrencyFormatter::format(preview.total));
    _total->setColorRole(preview.total > 0 ? &KestroColorsExtension::warning : &KestroColorsExtension::textPrimary);
    _close->setEnabled(isIdle);
    _cancel->setEnabled(isIdle);
    _confirmButton->setEnabled(_controller->canConfirm());
    _confirmButton->setLoading(state.isBusy);
    _confirmButton->setText(state.isBusy ? QStringLiteral("Processing...") : QStringLiteral("Authorize Refund"));
}

QCoro::Task<> RefundOrderDialog::_confirm()
{
    return finishConfirmation(this, _clock, _controller->confirmRefund());
}

QCoro::Task<bool> RefundOrderDialog::show(QWidget* context, OrderDetail order, Services services)
{
    const QString title = QStringLiteral("Item Refund - Order #%1").arg(order.orderId);
    auto* dialog = new RefundOrderDialog(std::move(order), std::move(services));
    OrderDialogFrame frame{title, QStringLiteral("Select items and quantities to refund"), QStringLiteral("replay"),
                           &KestroColorsExtension::warning, 600};
    co_return co_await showOrderDialog(context, dialog, dialog->_close, std::move(frame));
}
