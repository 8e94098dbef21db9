#include "pos/presentation/screens/shift/cash_drop_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/components/error_box.h"
#include "pos/presentation/screens/shift/dismiss_lock.h"
#include "pos/presentation/screens/shift/till_chip.h"
#include "pos/presentation/screens/shift/till_dialog_footer.h"
#include "pos/presentation/screens/shift/till_text_button.h"
#include "pos/services/manager_authoriser.h"
#include "ui/fluid_modal_container.h"
#include "ui/route.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The barrier of this dialog: black at 26 %.
const QColor barrierColor = QColor::fromRgba(0x42000000);

ThemedLabel* caption(const QString& text, QWidget* parent)
{
    return new ThemedLabel(text, AppTypography::labelMedium(), &KestroColorsExtension::textSecondary, parent);
}

} // namespace

CashDropDialog::CashDropDialog(TillCollaborators till, QWidget* parent)
    : QWidget(parent)
    , _till(std::move(till))
    , _controller(new CashDropController(_till.shift, _till.printer, _till.config, this))
    , _dismissLock(new DismissLock(this))
{
    setObjectName(QStringLiteral("cashDropDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_buildTypeSelector());

    _amountCaption =
        new ThemedLabel(QString(), AppTypography::labelMedium(), &KestroColorsExtension::textSecondary, this);
    column->addWidget(_amountCaption);
    _amountField = new KestroTextField(this);
    _amountField->setObjectName(QStringLiteral("cashDropAmountField"));
    _amountField->setHint(QStringLiteral("0.00"));
    _amountField->setPrefixIcon(AppIcons::icon(QStringLiteral("payments")));
    _amountField->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    column->addWidget(_amountField);
    column->addWidget(_buildQuickAmounts());

    column->addWidget(caption(QStringLiteral("Reason Code"), this));
    _reasons = new QComboBox(this);
    _reasons->setObjectName(QStringLiteral("cashDropReason"));
    _reasons->setMinimumHeight(44);
    connect(_reasons, &QComboBox::activated, this,
            [this](int index) { _controller->chooseReason(_reasons->itemData(index).toString()); });
    column->addWidget(_reasons);

    column->addWidget(caption(QStringLiteral("Audit Notes (Required)"), this));
    _notesField = new KestroTextField(this);
    _notesField->setObjectName(QStringLiteral("cashDropNotesField"));
    column->addWidget(_notesField);

    _error = new ErrorBox(this);
    _error->setObjectName(QStringLiteral("cashDropError"));
    column->addWidget(_error);

    _leading = _buildLeading();
    _footer = _buildFooter();
    connect(_controller, &NotifierBase::changed, this, &CashDropDialog::_render);
    _render();
}

bool CashDropDialog::event(QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        _applyReasonColors();
    }
    return QWidget::event(event);
}

void CashDropDialog::_applyReasonColors()
{
    // The drop-down draws with the platform's palette unless told the theme's.
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    _reasons->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; "
                                           "border-radius: 12px; padding: 0 14px; }"
                                           "QComboBox QAbstractItemView { background: %1; color: %2; }")
                                .arg(colors.surfaceSubtle.name(), colors.textPrimary.name(), colors.border.name()));
}

QWidget* CashDropDialog::makeCard(TillCollaborators till)
{
    auto* dialog = new CashDropDialog(std::move(till));
    return new FluidModalContainer(FluidModalContainer::Parameters{
        .title = QStringLiteral("Record Cash Movement"),
        .subtitle = CashDropController::textsFor(CashDropController::payIn).subtitle,
        .leading = dialog->_leading,
        .child = dialog,
        .footer = dialog->_footer,
        .width = width,
    });
}

QCoro::Task<std::optional<CashDropResult>> CashDropDialog::show(QWidget* context, TillCollaborators till)
{
    QWidget* card = makeCard(std::move(till));
    co_return co_await FluidModalContainer::show<CashDropResult>(context, card, true, barrierColor);
}

QWidget* CashDropDialog::_buildLeading()
{
    auto* leading = new QWidget();
    auto* stack = new QHBoxLayout(leading);
    stack->setContentsMargins(0, 0, 0, 0);
    _payInMark = new IconView(QStringLiteral("arrow_downward"), 28, &KestroColorsExtension::success, leading);
    _payOutMark = new IconView(QStringLiteral("arrow_upward"), 28, &KestroColorsExtension::danger, leading);
    stack->addWidget(_payInMark);
    stack->addWidget(_payOutMark);
    return leading;
}

QWidget* CashDropDialog::_buildTypeSelector()
{
    auto* selector = new QWidget(this);
    auto* row = new QHBoxLayout(selector);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    _payInHalf = new TillChip(QStringLiteral("Paid In (Deposit)"), &KestroColorsExtension::success,
                              TillChip::Look::filled, selector);
    _payInHalf->setObjectName(QStringLiteral("paidInButton"));
    _payOutHalf = new TillChip(QStringLiteral("Paid Out (Expense)"), &KestroColorsExtension::danger,
                               TillChip::Look::filled, selector);
    _payOutHalf->setObjectName(QStringLiteral("paidOutButton"));
    connect(_payInHalf, &QAbstractButton::clicked, this,
            [this] { _controller->changeType(CashDropController::payIn); });
    connect(_payOutHalf, &QAbstractButton::clicked, this,
            [this] { _controller->changeType(CashDropController::payOut); });
    row->addWidget(_payInHalf, 1);
    row->addWidget(_payOutHalf, 1);
    return selector;
}

QWidget* CashDropDialog::_buildQuickAmounts()
{
    auto* chips = new QWidget(this);
    auto* row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const double amount : CashDropController::quickAmounts) {
        const QString plain = QString::number(amount, 'f', 0);
        auto* chip = new TillChip(CurrencyFormatter::format(amount), &KestroColorsExtension::accent,
                                  TillChip::Look::tinted, chips);
        chip->setObjectName(QStringLiteral("quickAmount") + plain);
        connect(chip, &QAbstractButton::clicked, this, [this, plain] { _amountField->setText(plain); });
        row->addWidget(chip, 1);
    }
    return chips;
}

QWidget* CashDropDialog::_buildFooter()
{
    _submit = new KestroAsyncButton(QString());
    _submit->setObjectName(QStringLiteral("cashDropSubmitButton"));
    _submit->setOnPressed([this] { return _handleSubmit(); });
    _cancel = makeCancelButton(this, QStringLiteral("cashDropCancelButton"));
    return makeTillFooter(nullptr, {_cancel, _submit});
}

void CashDropDialog::_render()
{
    const CashDropState& state = _controller->state();
    const CashDropTypeTexts texts = CashDropController::textsFor(state.dropType);
    _payInHalf->setSelected(texts.isPayIn);
    _payOutHalf->setSelected(!texts.isPayIn);
    _payInHalf->setIcon(AppIcons::icon(QStringLiteral("add"), texts.isPayIn ? Qt::white : QColor(0x64, 0x74, 0x8B)));
    _payOutHalf->setIcon(
        AppIcons::icon(QStringLiteral("remove"), texts.isPayIn ? QColor(0x64, 0x74, 0x8B) : Qt::white));
    _payInMark->setVisible(texts.isPayIn);
    _payOutMark->setVisible(!texts.isPayIn);
    _amountCaption->setText(QStringLiteral("Amount to ") + texts.amountVerb);
    _notesField->setHint(texts.notesHint);
    if (_shownType != state.dropType) {
        _shownType = state.dropType;
        _fillReasons();
    }
    _reasons->setCurrentIndex(_reasons->findData(state.reasonCode));
    _error->setMessage(state.errorText.value_or(QString()));
    _submit->setText(texts.submitLabel);
    _submit->setVariant(texts.isPayIn ? KestroButtonVariant::success : KestroButtonVariant::danger);
    _submit->setIcon(AppIcons::icon(texts.isPayIn ? QStringLiteral("check") : QStringLiteral("lock"), Qt::white));
    _submit->setLoading(state.isSubmitting);
    // While the movement is recorded nothing closes the dialog: its result
    // must reach the control centre.
    _dismissLock->setHeld(state.isSubmitting);
    _cancel->setEnabled(!state.isSubmitting);
    if (Route* route = Route::of(this)) {
        for (QLabel* subtitle : route->findChildren<QLabel*>(QStringLiteral("kestroModalSubtitle"))) {
            subtitle->setText(texts.subtitle);
        }
    }
}

void CashDropDialog::_fillReasons()
{
    _reasons->clear();
    for (const CashDropReason& reason : CashDropController::reasonsFor(_shownType)) {
        _reasons->addItem(reason.label, reason.code);
    }
}

QCoro::Task<> CashDropDialog::_handleSubmit()
{
    const QPointer<CashDropDialog> self(this);
    const std::unique_ptr<ManagerAuthoriser> manager = _till.managerAuthoriser(this);
    const std::optional<CashDropResult> result =
        co_await _controller->submit(_amountField->text(), _notesField->text(), *manager, QPointer<QObject>(this));
    if (result && self && Route::isMounted(self)) {
        closeRouteOf(self, *result);
    }
}
