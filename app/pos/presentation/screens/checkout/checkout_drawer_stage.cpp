/*
 * Builds the checkout panel and redraws it from three sources of state: the cart, the shop
 * settings and the controller's own drawer state. The constructor creates the widgets once, mostly
 * with empty texts, and connects each source's change signal to one render pass. That pass fills
 * the totals, then the chosen tender's panel, then the error line and the Settle button. Taps go
 * the other way: buttons and pad call the controller, whose changed state comes back through the
 * render pass. The body also scrolls by itself to keep the cash pad in view while cash is chosen
 * and the cashier has not scrolled.
 */
#include "pos/presentation/screens/checkout/checkout_drawer_stage.h"

#include "core/constants/tenders.h"
#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_numeric_pad.h"
#include "core/controls/themed_label.h"
#include "core/models/pos_settings_model.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/detached_task.h"
#include "core/utils/immediate_task.h"
#include "core/utils/money.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/screens/checkout/house_credit_account.h"
#include "pos/presentation/screens/checkout/scroll_stop.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "ui/first_frame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <tuple>

namespace {

const QString source = QStringLiteral("CheckoutDrawerStage");

// Creates a label that wraps by default. A caller that puts the label beside another widget in one
// row may have to turn wrapping off again, as the card terminal heading does. The object name may
// be empty.
ThemedLabel* label(const QString& text, TextStyle style, KestroColorRole color, const char* objectName, QWidget* parent)
{
    auto* created = new ThemedLabel(text, std::move(style), color, parent);
    created->setObjectName(QString::fromLatin1(objectName));
    created->setWordWrap(true);
    return created;
}

ThemedLabel* caption(const QString& text, QWidget* parent)
{
    return label(text, AppTypography::labelSmall(), &KestroColorsExtension::textSecondary, "", parent);
}

KestroAsyncButton* button(const QString& text, KestroButtonVariant variant, const char* objectName, QWidget* parent)
{
    auto* created = new KestroAsyncButton(text, parent);
    created->setObjectName(QString::fromLatin1(objectName));
    created->setVariant(variant);
    return created;
}

// Clears the layout's margins, so nested columns add no inset of their own. The body and the
// footer set their margins again after this call.
QVBoxLayout* column(QWidget* widget, int spacing = 10)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The returned row has no parent yet. The caller must add it to a layout, which then takes
// ownership. The left label gets the spare width and the right one stays at the edge, which lines
// the figures up.
QHBoxLayout* pair(ThemedLabel* left, ThemedLabel* right)
{
    auto* row = new QHBoxLayout();
    row->addWidget(left, 1);
    row->addWidget(right, 0, Qt::AlignRight);
    return row;
}

// House credit needs both switches: customer tabs enabled for the shop and tabs enabled here.
// Either one being off hides the Credit tab.
bool isHouseCreditOffered(const PosSettingsModel& settings)
{
    return settings.enableCustomerTabs && settings.isTabEnabledHere;
}

// Takes the callable by value on purpose: the coroutine frame holds its own copy, so the function
// and its captures stay alive until the hub closes, even if the stage that started it has gone by
// then.
QCoro::Task<> openHub(CheckoutDrawerStage::OpenCustomerHub open, QWidget* context)
{
    co_await open(context);
}

} // namespace

// The order of the steps matters. The parts come first because the discounts widget goes into the
// body; every widget must exist before the first render, which uses them without null checks; and
// the signals are connected before the controller opens, so that what opening changes is drawn.
CheckoutDrawerStage::CheckoutDrawerStage(const MakeParts& makeParts, const CartNotifier& cart,
                                         const PosSettingsNotifier& settings, std::function<void()> onBack,
                                         OpenCustomerHub openCustomerHub, QWidget* parent)
    : QWidget(parent)
    , _cart(cart)
    , _settings(settings)
    , _onBack(std::move(onBack))
    , _openHub(std::move(openCustomerHub))
{
    setObjectName(QStringLiteral("checkoutStage"));
    // The factory receives a stage that is still being constructed and has no layout or child
    // controls yet. It may use it as a parent or dialog context, but must not expect a finished
    // panel.
    Parts parts = makeParts(this);
    _controller = std::move(parts.controller);
    _discounts = parts.discounts;
    auto* body = new QWidget(this);
    QVBoxLayout* bodyLayout = column(body, 10);
    bodyLayout->setContentsMargins(16, 0, 16, 8);
    bodyLayout->addWidget(_buildTotals());
    // Discounts are optional. When present, the widget is handed over to the body, which then owns
    // and deletes it through the Qt parent link.
    if (_discounts != nullptr) {
        _discounts->setParent(body);
        bodyLayout->addWidget(_discounts);
    }
    bodyLayout->addWidget(_buildTenderTabs());
    // Only the chosen tender's panel shows, and it takes its own height.
    _cashPanel = _buildCashPanel();
    _cardPanel = _buildCardPanel();
    _houseCreditPanel = _buildHouseCreditPanel();
    // The panels are created without a parent; adding them to the body's layout gives them one.
    // All three stay in the layout for the life of the stage, and switching tender only changes
    // which is visible.
    for (QWidget* panel : {_cashPanel, _cardPanel, _houseCreditPanel}) {
        bodyLayout->addWidget(panel);
    }
    bodyLayout->addStretch();

    QVBoxLayout* layout = column(this, 0);
    layout->addWidget(_buildHeader());
    _body = pageScrollArea(body, this);
    _body->setObjectName(QStringLiteral("checkoutBody"));
    layout->addWidget(_body, 1);
    layout->addWidget(_buildFooter());
    // Where the window is too short for the whole stage, the body keeps the
    // cash pad wholly in view above Settle (whose label carries the total) as
    // it is laid out, until the cashier scrolls it. The other tenders show
    // from the top, the totals first.
    connect(_body->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CheckoutDrawerStage::_revealCashPad);
    // This signal comes from actions on the scroll bar, not from setValue, so the stage's own
    // scrolling in _revealCashPad does not cancel the reveal. Once the cashier scrolls, later
    // layout changes leave the position alone until cash is chosen anew.
    connect(_body->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { _isPadRevealDue = false; });

    connect(_controller.get(), &NotifierBase::changed, this, &CheckoutDrawerStage::_render);
    connect(&_cart, &NotifierBase::changed, this, &CheckoutDrawerStage::_render);
    connect(&_settings, &NotifierBase::changed, this, &CheckoutDrawerStage::_render);
    // Draws once from the present state so the first frame already has its texts; open() runs only
    // after that frame and its changes arrive through the signals connected above.
    _render();
    afterFirstFrame(this, source, [this] { return runAtOnce([this] { _controller->open(); }); });
}

CheckoutDrawerStage::~CheckoutDrawerStage() = default;

// The title is fixed, while the items line under it stays empty until _render fills it. The back
// button calls _onBack without testing it, so the stage must be given a callable one.
QWidget* CheckoutDrawerStage::_buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 16, 4);
    auto* back = new KestroIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back to Ticket"), header);
    back->setObjectName(QStringLiteral("checkoutBackButton"));
    back->setColorRole(&KestroColorsExtension::textPrimary);
    back->setGlyphSize(24);
    connect(back, &QAbstractButton::clicked, this, [this] { _onBack(); });
    row->addWidget(back);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Checkout & Settlement"), AppTypography::titleMedium(),
                            &KestroColorsExtension::textPrimary, "checkoutTitle", header));
    _itemsLine = label(QString(), AppTypography::labelSmall(), &KestroColorsExtension::textSecondary,
                       "checkoutItemsLine", header);
    titles->addWidget(_itemsLine);
    row->addLayout(titles, 1);
    return header;
}

// Only the structure is made here. _render sets all four figures and hides the discounts and tax
// lines when they do not apply, which closes the gap because hidden widgets take no room in the
// layout.
QWidget* CheckoutDrawerStage::_buildTotals()
{
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("checkoutTotalsCard"));
    QVBoxLayout* layout = column(card, 2);
    _totalPayable = label(QString(), AppTypography::headlineMedium(), &KestroColorsExtension::textPrimary,
                          "checkoutTotalPayable", card);
    layout->addLayout(pair(caption(QStringLiteral("Total Payable"), card), _totalPayable));
    _subtotal =
        label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary, "checkoutSubtotal", card);
    layout->addWidget(_subtotal);
    _discountsLine =
        label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::success, "checkoutDiscountsLine", card);
    layout->addWidget(_discountsLine);
    _taxLine =
        label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary, "checkoutTaxLine", card);
    layout->addWidget(_taxLine);
    return card;
}

// A tap only tells the controller which tender was picked. The tab's highlight and its panel
// follow when the changed state reaches _showTender, so the tabs cannot disagree with the
// controller's state.
QWidget* CheckoutDrawerStage::_buildTenderTabs()
{
    auto* tabs = new QWidget(this);
    QVBoxLayout* layout = column(tabs, 6);
    layout->addWidget(caption(QStringLiteral("SELECT TENDER METHOD"), tabs));
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    _cashTab = button(QStringLiteral("Cash"), KestroButtonVariant::outline, "tenderCashTab", tabs);
    _cardTab = button(QStringLiteral("Card"), KestroButtonVariant::outline, "tenderCardTab", tabs);
    _creditTab = button(QStringLiteral("Credit"), KestroButtonVariant::outline, "tenderCreditTab", tabs);
    // Ties each tab to its tender code. The tab labelled Credit stands for the khata tender, the
    // same code the settle steps test for. _showTender keeps a matching table, so a new tender
    // must be added to both.
    const std::pair<KestroAsyncButton*, QString> tenders[] = {
        {_cashTab, Tenders::cash}, {_cardTab, Tenders::card}, {_creditTab, Tenders::khata}};
    for (const auto& [tab, tender] : tenders) {
        tab->setExpanded(true);
        // The code is captured by copy because the table it comes from is local and ends with this
        // method, while the tab keeps the callback.
        tab->setOnTap([this, tender] { _controller->selectTender(tender); });
        row->addWidget(tab, 1);
    }
    layout->addLayout(row);
    return tabs;
}

// The pad's digits and both ways to delete, the pad's own key and the separate backspace button,
// go to the controller. The amount label is therefore a display of the controller's state and
// never a source of it.
QWidget* CheckoutDrawerStage::_buildCashPanel()
{
    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("cashPanel"));
    QVBoxLayout* layout = column(panel, 6);
    layout->addWidget(caption(QStringLiteral("QUICK TENDER"), panel));
    auto* quick = new QGridLayout();
    quick->setSpacing(6);
    layout->addLayout(quick);
    // The row of quick amounts starts empty. _renderCash fills it, because the amounts depend on
    // the total, which can change while the stage is open.
    _quickAmounts = std::make_unique<ButtonRow>(quick, 2);
    _cashReceived =
        label(QString(), AppTypography::titleMedium(), &KestroColorsExtension::textPrimary, "cashReceived", panel);
    _backspace = button(QString(), KestroButtonVariant::outline, "cashBackspaceButton", panel);
    _backspace->setIcon(AppIcons::icon(QStringLiteral("backspace")));
    _backspace->setToolTip(QStringLiteral("Clear / Backspace"));
    _backspace->setOnTap([this] { _controller->pressBackspace(); });
    auto* received = new QHBoxLayout();
    received->addWidget(caption(QStringLiteral("Cash Received:"), panel));
    received->addWidget(_cashReceived, 1);
    received->addWidget(_backspace);
    layout->addLayout(received);
    _balanceLine =
        label(QString(), AppTypography::titleSmall(), &KestroColorsExtension::success, "cashBalanceLine", panel);
    layout->addWidget(_balanceLine);
    auto* pad = new KestroNumericPad([this](const QString& digit) { _controller->pressDigit(digit); },
                                     [this] { _controller->pressBackspace(); }, {}, false, panel);
    pad->setObjectName(QStringLiteral("cashPad"));
    layout->addWidget(pad);
    // Kept so that _revealCashPad can work out how far the body must scroll to show the pad.
    _cashPad = pad;
    return panel;
}

// The instruction is always shown on this panel. Everything about choosing a machine sits in
// _terminalSection, so that _renderCard can hide it as one piece when terminals are not tracked.
QWidget* CheckoutDrawerStage::_buildCardPanel()
{
    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("cardPanel"));
    QVBoxLayout* layout = column(panel);
    layout->addWidget(label(QStringLiteral("Swipe, tap, or insert customer card on the terminal machine."),
                            AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, "cardInstruction",
                            panel));
    _terminalSection = new QWidget(panel);
    QVBoxLayout* section = column(_terminalSection, 8);
    auto* heading = new QHBoxLayout();
    // One line beside its badge: a wrapping text there is squeezed to its narrowest.
    ThemedLabel* headingText = caption(QStringLiteral("CARD TERMINAL MACHINE"), _terminalSection);
    headingText->setWordWrap(false);
    heading->addWidget(headingText);
    _requiredBadge = new KestroBadge(QStringLiteral("REQUIRED"), KestroBadgeVariant::warning, _terminalSection);
    heading->addWidget(_requiredBadge);
    heading->addStretch();
    section->addLayout(heading);
    auto* chips = new QGridLayout();
    chips->setSpacing(6);
    section->addLayout(chips);
    // The chips are filled by _renderCard from the configured partners; an empty list leaves no
    // chips and shows the "no machines" note instead.
    _partnerChips = std::make_unique<ButtonRow>(chips, 1);
    _surcharge = label(QString(), AppTypography::bodySmall(), &KestroColorsExtension::accentStrong, "cardSurcharge",
                       _terminalSection);
    section->addWidget(_surcharge);
    _noPartners =
        label(QStringLiteral("External Card Terminal • Direct Settlement (No machines configured in Accounting)"),
              AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, "cardNoPartners", _terminalSection);
    section->addWidget(_noPartners);
    layout->addWidget(_terminalSection);
    return panel;
}

// Holds two alternatives, of which _renderHouseCredit shows one: a prompt to attach a customer, or
// the attached customer's box. Inside the box there is a second choice, between the "not enabled"
// notice with its hub button and the credit figures.
QWidget* CheckoutDrawerStage::_buildHouseCreditPanel()
{
    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("houseCreditPanel"));
    QVBoxLayout* layout = column(panel);

    _noCustomer = new QWidget(panel);
    QVBoxLayout* none = column(_noCustomer, 8);
    auto* required = new QHBoxLayout();
    required->setSpacing(8);
    required->addWidget(new IconView(QStringLiteral("warning"), 20, &KestroColorsExtension::warning, _noCustomer));
    required->addWidget(label(QStringLiteral("Customer Required for Khata"), AppTypography::titleSmall(),
                              &KestroColorsExtension::textPrimary, "khataCustomerRequired", _noCustomer),
                        1);
    none->addLayout(required);
    none->addWidget(
        label(QStringLiteral("Please attach a registered customer to this ticket before charging to House Credit."),
              AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, "", _noCustomer));
    auto* select = button(QStringLiteral("Select or Register Customer"), KestroButtonVariant::primary,
                          "selectCustomerButton", _noCustomer);
    // The three buttons that lead to the hub return its task rather than starting it and moving
    // on, so the button can tell when the hub has closed. A customer picked there shows up through
    // the cart's change signal, not through a result returned here.
    select->setOnPressed([this] { return _openCustomerHub(); });
    none->addWidget(select);
    layout->addWidget(_noCustomer);

    _customerBox = new QWidget(panel);
    QVBoxLayout* box = column(_customerBox, 8);
    auto* heading = new QHBoxLayout();
    heading->addWidget(caption(QStringLiteral("CUSTOMER HOUSE CREDIT"), _customerBox), 1);
    auto* change = button(QStringLiteral("Change"), KestroButtonVariant::outline, "changeCustomerButton", _customerBox);
    change->setOnPressed([this] { return _openCustomerHub(); });
    heading->addWidget(change);
    box->addLayout(heading);
    _customerName = label(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary,
                          "khataCustomerName", _customerBox);
    box->addWidget(_customerName);
    _customerPhone = label(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary,
                           "khataCustomerPhone", _customerBox);
    box->addWidget(_customerPhone);
    _notEnabled =
        label(QStringLiteral("House Credit is not enabled for this customer. Please change customer or enable Khata on "
                             "their profile."),
              AppTypography::bodySmall(), &KestroColorsExtension::accentStrong, "khataNotEnabled", _customerBox);
    box->addWidget(_notEnabled);
    _openHubButton = button(QStringLiteral("Open Customer Hub"), KestroButtonVariant::outline, "openCustomerHubButton",
                            _customerBox);
    _openHubButton->setOnPressed([this] { return _openCustomerHub(); });
    box->addWidget(_openHubButton);
    // Debt, limit and badge share one container so they appear and vanish together with the
    // customer's permission to buy on credit.
    _creditFigures = new QWidget(_customerBox);
    QVBoxLayout* figures = column(_creditFigures, 6);
    _currentDebt =
        label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary, "khataDebt", _creditFigures);
    figures->addLayout(pair(caption(QStringLiteral("Current Debt"), _creditFigures), _currentDebt));
    _availableLimit = label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary,
                            "khataAvailable", _creditFigures);
    figures->addLayout(pair(caption(QStringLiteral("Available Limit"), _creditFigures), _availableLimit));
    _creditBadge = new KestroBadge(QString(), KestroBadgeVariant::success, _creditFigures);
    _creditBadge->setObjectName(QStringLiteral("khataCreditBadge"));
    figures->addWidget(_creditBadge, 0, Qt::AlignLeft);
    box->addWidget(_creditFigures);
    layout->addWidget(_customerBox);
    return panel;
}

// The footer sits outside the scrolling body, so the error and Settle stay in place wherever the
// body is scrolled.
QWidget* CheckoutDrawerStage::_buildFooter()
{
    auto* footer = new QWidget(this);
    QVBoxLayout* layout = column(footer, 6);
    layout->setContentsMargins(16, 6, 16, 12);
    _error = label(QString(), AppTypography::bodySmall(), &KestroColorsExtension::danger, "checkoutError", footer);
    layout->addWidget(_error);
    _settle = button(QString(), KestroButtonVariant::success, "settleButton", footer);
    _settle->setExpanded(true);
    _settle->setIcon(AppIcons::icon(QStringLiteral("check_circle")));
    // Hands the controller's task to the button. The loading look is also driven from the
    // controller's isSubmitting flag in _render.
    _settle->setOnPressed([this] { return _controller->submit(); });
    layout->addWidget(_settle);
    return footer;
}

// Not a coroutine itself: it passes a copy of _openHub to openHub and returns that task, so the
// running task does not read this object's members afterwards.
QCoro::Task<> CheckoutDrawerStage::_openCustomerHub()
{
    return openHub(_openHub, this);
}

// Redraws everything from current state on each change of cart, settings or controller. It keeps
// no difference from the last pass apart from _shownTender, so it can run any number of times and
// in any order of signals.
void CheckoutDrawerStage::_render()
{
    const CartState& cart = _cart.state();
    const PosSettingsModel& settings = _settings.state();
    const CheckoutDrawerState& state = _controller->state();
    const double total = cart.totalPayable();

    _itemsLine->setText(QStringLiteral("%1 items • %2").arg(cart.totalItemsCount()).arg(cart.orderType.toUpper()));
    _totalPayable->setText(CurrencyFormatter::format(total));
    _subtotal->setText(QStringLiteral("Subtotal (%1 items)   %2")
                           .arg(cart.totalItemsCount())
                           .arg(CurrencyFormatter::format(cart.subtotal())));
    // Shown only for a discount above zero; the text is set regardless, since a hidden label may
    // hold any value.
    _discountsLine->setVisible(cart.totalDiscounts() > 0);
    _discountsLine->setText(QStringLiteral("Discounts   -%1").arg(CurrencyFormatter::format(cart.totalDiscounts())));
    // Needs both tax switched on and a rate above zero. With a rate of 5 the line starts "Tax
    // (5%)", followed by the amount.
    _taxLine->setVisible(cart.isTaxEnabled && cart.taxRate > 0);
    _taxLine->setText(QStringLiteral("Tax (%1%)   %2")
                          .arg(money::formatNoDecimals(cart.taxRate), CurrencyFormatter::format(cart.taxAmount())));
    // The discounts widget may be absent. When there is one, either manual discounts or promo
    // codes being enabled is enough to show it.
    if (_discounts != nullptr) {
        _discounts->setVisible(settings.enableDiscounts || settings.enablePromoCodes);
    }

    _creditTab->setVisible(isHouseCreditOffered(settings));
    // Only the chosen tender's panel is brought up to date; the hidden ones may hold old content.
    // That is harmless because choosing a tender changes the state, which runs this pass and fills
    // the panel before _showTender reveals it.
    if (state.selectedTender == Tenders::card) {
        _renderCard(total);
    } else if (state.selectedTender == Tenders::khata) {
        _renderHouseCredit(total);
    } else {
        _renderCash(total);
    }
    _showTender(state.selectedTender);

    _error->setVisible(state.errorMessage.has_value());
    _error->setText(state.errorMessage.value_or(QString()));
    _settle->setText(QStringLiteral("Settle ") + CurrencyFormatter::format(total));
    _settle->setLoading(state.isSubmitting);
}

// Marks the chosen tender's tab and shows its panel alone, called once the
// panel's content is set so that it is first laid out for that content. Cash
// brings its pad into view; another tender shows the body from the top.
void CheckoutDrawerStage::_showTender(const QString& selected)
{
    // Goes through all tabs on every pass, so exactly the matching tab is highlighted and the
    // matching panel visible. A code outside this table would leave all three panels hidden.
    const std::tuple<KestroAsyncButton*, QWidget*, QString> tenders[] = {
        {_cashTab, _cashPanel, Tenders::cash},
        {_cardTab, _cardPanel, Tenders::card},
        {_creditTab, _houseCreditPanel, Tenders::khata}};
    for (const auto& [tab, panel, tender] : tenders) {
        const bool isSelected = selected == tender;
        tab->setVariant(isSelected ? KestroButtonVariant::primary : KestroButtonVariant::outline);
        panel->setVisible(isSelected);
    }
    // Scrolling is reset only when the tender really changes. Without this return, each key press
    // on the pad would render again and throw away the cashier's scroll position.
    if (selected == _shownTender) {
        return;
    }
    _shownTender = selected;
    // For cash this only arms the reveal; the scrolling happens in _revealCashPad when the scroll
    // bar's range next changes, by which time the new panel has been laid out.
    _isPadRevealDue = selected == Tenders::cash;
    if (!_isPadRevealDue) {
        // Undoes the extra height _revealCashPad may have given the body, which would otherwise
        // leave blank space to scroll through under a shorter panel.
        _body->widget()->setMinimumHeight(0);
        _body->verticalScrollBar()->setValue(0);
    }
}

// Compares money after rounding to the cent, so leftover fractions of a binary double do not
// change a label. A quick amount equal to the total is marked EXACT; the others show the plain
// amount.
void CheckoutDrawerStage::_renderCash(double total)
{
    const CheckoutDrawerState& state = _controller->state();
    const QList<double> amounts = CheckoutDrawerController::quickAmounts(total);
    QStringList labels;
    for (const double amount : amounts) {
        const QString text = CurrencyFormatter::format(amount);
        labels.append(money::round2(amount) == money::round2(total) ? QStringLiteral("EXACT ") + text : text);
    }
    // Stored before the buttons are shown because a tap looks its amount up here by index. The
    // list and the labels come from the same pass, so the index on a button matches the amount it
    // displays.
    _shownQuickAmounts = amounts;
    _quickAmounts->show(labels, QStringLiteral("quickAmount"),
                        [this](int index) { _controller->chooseQuickAmount(_shownQuickAmounts.value(index)); });
    for (int index = 0; index < _quickAmounts->buttons().size(); ++index) {
        // Highlights the button that equals the cash received, however it was entered: typing the
        // same amount on the pad marks it too.
        const bool isChosen = money::round2(amounts.value(index)) == state.tenderedAmount;
        _quickAmounts->buttons().at(index)->setVariant(isChosen ? KestroButtonVariant::primary
                                                                : KestroButtonVariant::outline);
    }
    _cashReceived->setText(CurrencyFormatter::format(state.tenderedAmount));
    _backspace->setVisible(state.tenderedAmount > 0);
    // With a total of 1234.50, receiving 1500 is covered and shows a change of 265.50; receiving
    // 1000 is not and shows 234.50 remaining. Cash equal to the total counts as covered, with zero
    // change. The floor at zero keeps a fraction of a cent in the unrounded total from giving
    // negative change.
    const bool isCovered = state.tenderedAmount >= money::round2(total);
    _balanceLine->setColorRole(isCovered ? &KestroColorsExtension::success : &KestroColorsExtension::warning);
    _balanceLine->setText(
        isCovered ? QStringLiteral("Change Due   %1")
                        .arg(CurrencyFormatter::format(std::max(0.0, money::round2(state.tenderedAmount - total))))
                  : QStringLiteral("Remaining Due   %1")
                        .arg(CurrencyFormatter::format(money::round2(total - state.tenderedAmount))));
}

// The tracking setting has two values that matter here: "disabled" hides the whole terminal
// section and "enforced" adds the REQUIRED badge. Any other value shows the machines as an
// optional choice.
void CheckoutDrawerStage::_renderCard(double total)
{
    const PosSettingsModel& settings = _settings.state();
    const CheckoutDrawerState& state = _controller->state();
    _terminalSection->setVisible(settings.cardMachineTracking != QLatin1String("disabled"));
    _requiredBadge->setVisible(settings.cardMachineTracking == QLatin1String("enforced"));
    QStringList labels;
    for (const PaymentPartnerModel& partner : settings.paymentPartners) {
        // Both values go into one arg() call, which replaces the places in a single pass. Chained
        // calls would search the inserted partner name again, and a name containing something like
        // "%2" would be garbled. A partner without a charge shows its name only.
        labels.append(partner.chargePercentage > 0 ? QStringLiteral("%1  %2").arg(
                          partner.name, CheckoutDrawerController::percentText(partner.chargePercentage))
                                                   : partner.name);
    }
    // The tap handler captures this copy, so a chip refers to the partner it was drawn for even if
    // the settings change before the next render.
    const QList<PaymentPartnerModel> partners = settings.paymentPartners;
    _partnerChips->show(labels, QStringLiteral("cardPartnerChip"),
                        [this, partners](int index) { _controller->tapPartner(partners.value(index)); });
    for (int index = 0; index < _partnerChips->buttons().size(); ++index) {
        // Partners are matched by id, so the chip stays marked when other details of the partner
        // are edited in the settings. The at() call relies on the row having no more buttons than
        // labels.
        const bool isChosen = state.selectedPartner.has_value() && state.selectedPartner->id == partners.at(index).id;
        _partnerChips->buttons().at(index)->setVariant(isChosen ? KestroButtonVariant::primary
                                                                : KestroButtonVariant::outline);
    }
    _noPartners->setVisible(partners.isEmpty());
    const bool hasSurcharge = state.selectedPartner.has_value() && state.selectedPartner->chargePercentage > 0;
    _surcharge->setVisible(hasSurcharge);
    if (hasSurcharge) {
        // At 2.5% on a total of 1000 this shows 25.00. The figure is for information on this line:
        // it is not added to the total shown on the Settle button.
        const double percentage = state.selectedPartner->chargePercentage;
        _surcharge->setText(QStringLiteral("Partner Card Surcharge (%1): %2")
                                .arg(CheckoutDrawerController::percentText(percentage),
                                     CurrencyFormatter::format(money::round2(total * percentage / 100))));
    }
}

// Without a customer only the prompt is shown and the method ends, because everything below reads
// the customer record. With one, the box shows either the credit figures or the notice that credit
// is not enabled.
void CheckoutDrawerStage::_renderHouseCredit(double total)
{
    const std::optional<Json>& customer = _cart.state().customer;
    _noCustomer->setVisible(!customer.has_value());
    _customerBox->setVisible(customer.has_value());
    if (!customer.has_value()) {
        return;
    }
    _customerName->setText(HouseCreditAccount::name(*customer, QStringLiteral("Registered Customer")));
    _customerPhone->setText(HouseCreditAccount::phone(*customer));
    const bool isEnabled = HouseCreditAccount::isEnabled(*customer);
    _notEnabled->setVisible(!isEnabled);
    _openHubButton->setVisible(!isEnabled);
    _creditFigures->setVisible(isEnabled);
    const double available = HouseCreditAccount::availableCredit(*customer);
    _currentDebt->setText(CurrencyFormatter::format(HouseCreditAccount::currentBalance(*customer)));
    _availableLimit->setText(CurrencyFormatter::format(available));
    // The same cent comparison the settle steps use for the limit, so the badge and the outcome
    // agree: with 500.00 available, a total of 500.00 is authorised and 500.01 exceeds it.
    const bool isOverLimit = money::round2(total) > money::round2(available);
    _creditBadge->setText(isOverLimit ? QStringLiteral("EXCEEDS CREDIT LIMIT (PIN OVERRIDE)")
                                      : QStringLiteral("HOUSE CREDIT AUTHORIZED"));
    _creditBadge->setVariant(isOverLimit ? KestroBadgeVariant::warning : KestroBadgeVariant::success);
    // The badge is reused between renders, so the empty icon is needed to remove a lock left by an
    // earlier total.
    _creditBadge->setIcon(isOverLimit ? AppIcons::icon(QStringLiteral("lock")) : QIcon());
}

// Runs each time the body's scroll range changes, which covers both the first layout and a later
// resize of the window. It does nothing unless cash is chosen and the cashier has not scrolled
// since.
void CheckoutDrawerStage::_revealCashPad()
{
    if (!_isPadRevealDue) {
        return;
    }
    const int stop = ScrollStop::showingAtBottom(*_body, *_cashPad);
    // A row the top edge would cut goes out of view whole: the body grows
    // below the pad as far as it must to scroll that far (at once, so the
    // range reaches the stop before the next frame).
    _body->widget()->setMinimumHeight(stop + _body->viewport()->height());
    _body->verticalScrollBar()->setValue(stop);
}
