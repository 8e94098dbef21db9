/*
 * Builds the collapsible discounts section and keeps it in step with three sources: its own
 * controller, the cart and the point-of-sale settings. User actions go to the controller, and the
 * widget changes its display only when one of the three reports a change and `_render` reads them
 * all again. The applied coupon and the total therefore come from the cart, while the expanded
 * flag, the busy flag and the error come from the controller. The child widgets are built before
 * the first `_render`, which uses them without null checks.
 */
#include "pos/presentation/screens/checkout/discounts_accordion.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/models/pos_settings_model.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/pos_settings_notifier.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The object name is read as Latin-1, so it must be a plain ASCII literal. Word wrap is on so that
// long texts, such as an error from the back end, break into lines instead of widening the
// section.
ThemedLabel* label(const QString& text, TextStyle style, KestroColorRole color, const char* objectName, QWidget* parent)
{
    auto* created = new ThemedLabel(text, std::move(style), color, parent);
    created->setObjectName(QString::fromLatin1(objectName));
    created->setWordWrap(true);
    return created;
}

} // namespace

DiscountsAccordion::DiscountsAccordion(std::unique_ptr<DiscountsAccordionController> controller,
                                       const CartNotifier& cart, const PosSettingsNotifier& settings,
                                       QWidget* manualPanel, QWidget* parent)
    : QWidget(parent)
    , _controller(std::move(controller))
    , _cart(cart)
    , _settings(settings)
    , _manualPanel(manualPanel)
{
    setObjectName(QStringLiteral("discountsAccordion"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(_buildHeader());
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("discountsBody"));
    auto* body = new QVBoxLayout(_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    body->addWidget(_buildCouponArea());
    // A separate widget rather than layout spacing, so that `_render` can hide it when only one of
    // the two parts around it is in use.
    _gap = new QWidget(_body);
    _gap->setFixedHeight(8);
    body->addWidget(_gap);
    // The manual panel is optional: with null the body holds just the coupon area and the gap.
    // Otherwise `_body` becomes its Qt parent, which deletes it and also hides it when the section
    // collapses.
    if (_manualPanel != nullptr) {
        _manualPanel->setParent(_body);
        body->addWidget(_manualPanel);
    }
    layout->addWidget(_body);

    // All three sources lead to the same full `_render`, so it does not matter which one changed
    // or in what order they report.
    connect(_controller.get(), &NotifierBase::changed, this, &DiscountsAccordion::_render);
    connect(&_cart, &NotifierBase::changed, this, &DiscountsAccordion::_render);
    connect(&_settings, &NotifierBase::changed, this, &DiscountsAccordion::_render);
    // Must come last: `_render` dereferences widgets created by both build methods and by the
    // lines above.
    _render();
}

DiscountsAccordion::~DiscountsAccordion() = default;

QWidget* DiscountsAccordion::_buildHeader()
{
    // A flat pressable row: the header's own pieces are laid out on it.
    auto* header = new KestroTextButton(QString(), &KestroColorsExtension::textPrimary, QString(), this);
    header->setObjectName(QStringLiteral("discountsHeader"));
    header->setAccessibleName(QStringLiteral("DISCOUNTS & OFFERS"));
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setMinimumHeight(KestroTextButton::minimumHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new IconView(QStringLiteral("local_offer"), 20, &KestroColorsExtension::accentStrong, header));
    row->addWidget(label(QStringLiteral("DISCOUNTS & OFFERS"), AppTypography::labelMedium(),
                         &KestroColorsExtension::textPrimary, "discountsTitle", header),
                   1);
    // Starts empty, because `_render` fills in the amount and decides whether the label shows.
    _totalBadge =
        label(QString(), AppTypography::labelMedium(), &KestroColorsExtension::success, "discountsTotal", header);
    row->addWidget(_totalBadge);
    _arrow = new IconView(QStringLiteral("expand_more"), 24, &KestroColorsExtension::textSecondary, header);
    _arrow->setObjectName(QStringLiteral("discountsArrow"));
    row->addWidget(_arrow);
    // The click only flips the controller's flag; the body and the arrow follow through the
    // `changed` signal and `_render`.
    connect(header, &QAbstractButton::clicked, this, [this] { _controller->toggleExpanded(); });
    return header;
}

QWidget* DiscountsAccordion::_buildCouponArea()
{
    _couponArea = new QWidget(this);
    auto* layout = new QVBoxLayout(_couponArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label(QStringLiteral("Promo / Coupon Code"), AppTypography::labelSmall(),
                            &KestroColorsExtension::textSecondary, "couponLabel", _couponArea));
    auto* row = new QHBoxLayout();
    _code = new KestroTextField(_couponArea);
    _code->setObjectName(QStringLiteral("couponCodeField"));
    _code->setPlaceholder(QStringLiteral("Enter promo code..."));
    // Enter goes through the button's click, so both ways of applying share one path. The lambda
    // reads `_apply` when the key is pressed, which is why it may be connected before the button
    // is created below.
    connect(_code->lineEdit(), &QLineEdit::returnPressed, this, [this] { _apply->click(); });
    row->addWidget(_code, 1);
    _apply = new KestroAsyncButton(QStringLiteral("Apply"), _couponArea);
    _apply->setObjectName(QStringLiteral("couponApplyButton"));
    // The task is handed back to the button, which takes a coroutine here rather than a plain
    // callback.
    _apply->setOnPressed([this] { return _applyTypedCode(); });
    row->addWidget(_apply);
    layout->addLayout(row);
    _couponError =
        label(QString(), AppTypography::bodySmall(), &KestroColorsExtension::danger, "couponError", _couponArea);
    layout->addWidget(_couponError);
    // Groups the badge with its remove button, so that `_render` shows or hides both with one
    // call.
    _appliedCoupon = new QWidget(_couponArea);
    auto* applied = new QHBoxLayout(_appliedCoupon);
    applied->setContentsMargins(0, 0, 0, 0);
    _appliedBadge = new KestroBadge(QString(), KestroBadgeVariant::success, _appliedCoupon);
    _appliedBadge->setObjectName(QStringLiteral("appliedCouponBadge"));
    applied->addWidget(_appliedBadge);
    auto* remove = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Remove coupon"), _appliedCoupon);
    remove->setObjectName(QStringLiteral("removeCouponButton"));
    connect(remove, &QAbstractButton::clicked, this, [this] { _controller->removeCoupon(); });
    applied->addWidget(remove);
    applied->addStretch();
    layout->addWidget(_appliedCoupon);
    return _couponArea;
}

QCoro::Task<> DiscountsAccordion::_applyTypedCode()
{
    // The widget can be deleted while the back end is answering, and a coroutine does not keep
    // `this` alive. The guarded pointer turns null in that case and is checked before any member
    // is used again.
    const QPointer<DiscountsAccordion> self(this);
    const bool isApplied = co_await _controller->applyCouponCode(_code->text());
    // A refused code stays in the field, so the user can correct it instead of typing it again.
    if (self && isApplied) {
        self->_code->setText(QString());
    }
}

// Writes the whole display from the current states and keeps nothing of its own, so it can run at
// any time and any number of times.
void DiscountsAccordion::_render()
{
    const PosSettingsModel& settings = _settings.state();
    const CartState& cart = _cart.state();
    const DiscountsAccordionState& state = _controller->state();
    // Either setting keeps the section on screen. With promo codes on and discounts off, for
    // example, the coupon area shows and the gap does not.
    setVisible(settings.enableDiscounts || settings.enablePromoCodes);
    const double discounts = cart.totalDiscounts();
    // The total is shown as a deduction with a leading minus, and hidden at zero so that the
    // header never reads as minus nothing.
    _totalBadge->setVisible(discounts > 0);
    _totalBadge->setText(QStringLiteral("-") + CurrencyFormatter::format(discounts));
    const QString arrow = state.isExpanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more");
    _arrow->setName(arrow);
    _body->setVisible(state.isExpanded);
    _couponArea->setVisible(settings.enablePromoCodes);
    // The gap only makes sense between two parts, so both settings must be on.
    _gap->setVisible(settings.enablePromoCodes && settings.enableDiscounts);
    // The busy look follows the controller's flag, which also makes it refuse a second request
    // meanwhile.
    _apply->setLoading(state.isApplying);
    _couponError->setVisible(state.couponError.has_value());
    _couponError->setText(state.couponError.value_or(QString()));
    _appliedCoupon->setVisible(cart.coupon.has_value());
    // The coupon may be dereferenced only inside this check; without one the badge keeps its old
    // text, unseen because its row was just hidden.
    if (cart.coupon.has_value()) {
        _appliedBadge->setText(DiscountsAccordionController::appliedText(*cart.coupon));
    }
}
