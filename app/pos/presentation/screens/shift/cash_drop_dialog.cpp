/*
 * Builds the form for a cash movement and keeps it in step with a controller that holds its state.
 * The type chips and the reason list pass each choice to the controller, whose change signal runs
 * one render pass that rewrites labels, selection, error and lock from that state. The typed
 * amount and notes stay in their fields and are read when submit is pressed. Every widget the
 * render pass touches must exist before its first run, so the constructor calls it last. The card
 * takes its leading mark and footer from the finished dialog, and a recorded result closes the
 * route.
 */
#include "pos/presentation/screens/shift/cash_drop_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_drop_down.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/components/error_box.h"
#include "pos/presentation/screens/shift/dismiss_lock.h"
#include "pos/presentation/screens/shift/till_dialog_footer.h"
#include "pos/services/manager_authoriser.h"
#include "ui/fluid_modal_container.h"
#include "ui/route.h"

#include <QComboBox>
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

// One half of the movement's type: filled in its own colour while chosen.
KestroChip* typeChip(const QString& text, const QString& icon, KestroColorRole tone, QWidget* parent)
{
    auto* chip = new KestroChip(text, parent);
    chip->setIconName(icon);
    chip->setTone(tone);
    chip->setSelectedLook(KestroChip::SelectedLook::filled);
    chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return chip;
}

} // namespace

// The controller takes its parts from `_till`, not from the moved `till`. This works because
// `_till` is declared before `_controller` in the class, so keep that order.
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
    _reasons = new KestroDropDown(this);
    _reasons->setObjectName(QStringLiteral("cashDropReason"));
    // `activated` fires for a choice by the user and not for `setCurrentIndex`, so the selection
    // made in `_render` does not come back here as a new choice.
    connect(_reasons, &QComboBox::activated, this,
            [this](int index) { _controller->chooseReason(_reasons->itemData(index).toString()); });
    column->addWidget(_reasons);

    column->addWidget(caption(QStringLiteral("Audit Notes (Required)"), this));
    _notesField = new KestroTextField(this);
    _notesField->setObjectName(QStringLiteral("cashDropNotesField"));
    column->addWidget(_notesField);

    _error = new ErrorBox(this);
    _error->setObjectName(QStringLiteral("cashDropError"));
    // The centred card keeps its height, so a failure moves none of its keys.
    _error->keepPlace();
    column->addWidget(_error);

    // Both are made without a parent, since `makeCard` places them in the modal's own slots,
    // outside this widget. They come before `_render`, which sets the marks and the buttons inside
    // them.
    _leading = _buildLeading();
    _footer = _buildFooter();
    connect(_controller, &NotifierBase::changed, this, &CashDropDialog::_render);
    // No change has been signalled yet, so this first pass fills in the caption, submit label and
    // reasons that were created empty.
    _render();
}

// Hands the dialog and the two parts it built to one container. The subtitle given here is the
// pay-in text; once the card sits in a route, a render pass replaces it with the text of the
// current type.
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

// Both marks are built once and stay in the layout; `_render` shows the one that matches the type
// and hides the other.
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

// A click only tells the controller the new type. Which half looks chosen is decided in `_render`,
// so the chips cannot disagree with the state.
QWidget* CashDropDialog::_buildTypeSelector()
{
    auto* selector = new QWidget(this);
    auto* row = new QHBoxLayout(selector);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    _payInHalf =
        typeChip(QStringLiteral("Paid In (Deposit)"), QStringLiteral("add"), &KestroColorsExtension::success, selector);
    _payInHalf->setObjectName(QStringLiteral("paidInButton"));
    _payOutHalf = typeChip(QStringLiteral("Paid Out (Expense)"), QStringLiteral("remove"),
                           &KestroColorsExtension::danger, selector);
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
        // The field gets bare digits while the chip shows the formatted currency: 500.0 gives
        // "500" here. Zero decimals would round a fractional amount, so the quick amounts should
        // be whole.
        const QString plain = QString::number(amount, 'f', 0);
        auto* chip = new KestroChip(CurrencyFormatter::format(amount), chips);
        chip->setObjectName(QStringLiteral("quickAmount") + plain);
        // `plain` is captured by value because it ends with this pass of the loop. The chip only
        // fills the field; nothing is submitted.
        connect(chip, &QAbstractButton::clicked, this, [this, plain] { _amountField->setText(plain); });
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(chip, 1);
    }
    return chips;
}

QWidget* CashDropDialog::_buildFooter()
{
    // The label stays empty here because its text, icon and colour depend on the type and are set
    // in `_render`.
    _submit = new KestroAsyncButton(QString());
    _submit->setObjectName(QStringLiteral("cashDropSubmitButton"));
    _submit->setOnPressed([this] { return _handleSubmit(); });
    _cancel = makeCancelButton(this, QStringLiteral("cashDropCancelButton"));
    return makeTillFooter(nullptr, {_cancel, _submit});
}

// Writes the whole state to the widgets, so it can run after any change without knowing what
// changed.
void CashDropDialog::_render()
{
    const CashDropState& state = _controller->state();
    const CashDropTypeTexts texts = CashDropController::textsFor(state.dropType);
    _payInHalf->setSelected(texts.isPayIn);
    _payOutHalf->setSelected(!texts.isPayIn);
    _payInMark->setVisible(texts.isPayIn);
    _payOutMark->setVisible(!texts.isPayIn);
    _amountCaption->setText(QStringLiteral("Amount to ") + texts.amountVerb);
    _notesField->setHint(texts.notesHint);
    // Refilled only when the type differs from the one last shown; other changes, such as an error
    // or the start of a submit, leave the list alone.
    if (_shownType != state.dropType) {
        _shownType = state.dropType;
        _fillReasons();
    }
    // Must come after the refill, as the code is looked up among the current items. A code that is
    // not in the list gives -1, which clears the selection.
    _reasons->setCurrentIndex(_reasons->findData(state.reasonCode));
    _error->setMessage(state.errorText.value_or(QString()));
    _submit->setText(texts.submitLabel);
    _submit->setVariant(texts.isPayIn ? KestroButtonVariant::success : KestroButtonVariant::danger);
    _submit->setIcon(AppIcons::icon(texts.isPayIn ? QStringLiteral("check") : QStringLiteral("lock")));
    _submit->setLoading(state.isSubmitting);
    // While the movement is recorded nothing closes the dialog: its result
    // must reach the control centre.
    _dismissLock->setHeld(state.isSubmitting);
    _cancel->setEnabled(!state.isSubmitting);
    // The header belongs to the container, so its subtitle is reached through the route by object
    // name. Without a route, as when the card is not yet shown, this step is skipped.
    if (Route* route = Route::of(this)) {
        for (QLabel* subtitle : route->findChildren<QLabel*>(QStringLiteral("kestroModalSubtitle"))) {
            subtitle->setText(texts.subtitle);
        }
    }
}

// Reads `_shownType`, so the caller must set that first. The label is what the user sees; the code
// travels as item data and is what the controller receives.
void CashDropDialog::_fillReasons()
{
    _reasons->clear();
    for (const CashDropReason& reason : CashDropController::reasonsFor(_shownType)) {
        _reasons->addItem(reason.label, reason.code);
    }
}

QCoro::Task<> CashDropDialog::_handleSubmit()
{
    // The dialog can be destroyed while the submit is awaited. This guarded pointer turns null
    // then, and it is checked before anything of the dialog is used again.
    const QPointer<CashDropDialog> self(this);
    // Owned by the coroutine, so the reference passed to `submit` stays valid until the awaited
    // work ends.
    const std::unique_ptr<ManagerAuthoriser> manager = _till.managerAuthoriser(this);
    const std::optional<CashDropResult> result =
        co_await _controller->submit(_amountField->text(), _notesField->text(), *manager, QPointer<QObject>(this));
    // Without a result the dialog stays open. With one, it closes only if it still exists and its
    // route is still mounted.
    if (result && self && Route::isMounted(self)) {
        closeRouteOf(self, *result);
    }
}
