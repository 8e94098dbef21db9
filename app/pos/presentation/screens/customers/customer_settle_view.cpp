/*
 * Builds the settlement form once, then repaints it from the hub controller's state. Typing and
 * taps on a tender, shortcut or terminal only call the controller; the widgets follow when
 * render() next reads the state back. The constructor therefore has to finish the _build methods,
 * which set the widget pointers, before its first render(). The pages stack shows index 0 while no
 * customer is selected and the form, index 1, otherwise. Shortcut chips and terminal rows depend
 * on data, so their layouts start empty and are filled while rendering.
 */
#include "pos/presentation/screens/customers/customer_settle_view.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_choice_card.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/screens/customers/customer_hub_controller.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"
#include "pos/presentation/screens/customers/typed_amount.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using CustomerHubPieces::label;

// These codes go to chooseTender() and are compared with settlement.tender in render(), so they
// have to match the values the controller keeps. They also end the cards' object names, as in
// settleTender_cash.
const QString cashTender = QStringLiteral("cash");
const QString cardTender = QStringLiteral("card");

// One tender: its icon, its name and, for the card, the fee it carries.
class TenderCard : public KestroChoiceCard {
public:
    // Both labels start empty and the card starts without a choice of its own; present() has to
    // run before it shows anything useful.
    TenderCard(const QString& objectName, const QString& iconName, QWidget* parent)
        : KestroChoiceCard(parent)
        , _icon(new IconView(iconName, 24, &KestroColorsExtension::textSecondary, this))
        , _title(new ThemedLabel(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, this))
        , _subtitle(new ThemedLabel(QString(), AppTypography::caption(), &KestroColorsExtension::textSecondary, this))
    {
        setObjectName(objectName);
        setMinimumHeight(64);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 14, 8);
        row->setSpacing(12);
        row->addWidget(_icon);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        // The stretches above and below keep the texts centred in the card's height, also when the
        // subtitle is hidden and the title stands alone.
        texts->addStretch();
        texts->addWidget(_title);
        texts->addWidget(_subtitle);
        texts->addStretch();
        row->addLayout(texts, 1);
    }

    void present(const QString& title, const QString& subtitle, bool isChosen)
    {
        // The title is set on the button itself as well as on the visible label, because the label
        // is a separate child and gives the button no text.
        setText(title);
        _title->setText(title);
        _subtitle->setText(subtitle);
        // An empty subtitle is hidden, not just blanked, so it takes up no line and the title
        // moves to the middle.
        _subtitle->setVisible(!subtitle.isEmpty());
        _icon->setColorRole(isChosen ? &KestroColorsExtension::accentStrong : &KestroColorsExtension::textSecondary);
        setChosen(isChosen);
    }

private:
    IconView* _icon;
    ThemedLabel* _title;
    ThemedLabel* _subtitle;
};

// One card terminal: its radio mark, its name and the fee it charges.
KestroChoiceCard* terminalCard(const PaymentPartnerModel& partner, QWidget* parent)
{
    auto* card = new KestroChoiceCard(parent);
    card->setObjectName(QStringLiteral("settleTerminal_%1").arg(partner.id));
    card->setText(partner.name);
    card->setShowsRadio(true);
    card->setMinimumHeight(48);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 6, 12, 6);
    // The name takes all the spare width, which pushes a fee badge to the right edge.
    row->addWidget(
        new ThemedLabel(partner.name, AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary, card), 1);
    // A charge of zero or less gets no badge. In the pattern only %1 is replaced and the second
    // percent sign stays, so a charge text of "2" reads "+2% Fee".
    if (partner.chargePercentage > 0) {
        row->addWidget(
            new KestroBadge(QStringLiteral("+%1% Fee").arg(TypedAmount::plainDecimalText(partner.chargePercentage)),
                            KestroBadgeVariant::warning, card));
    }
    return card;
}

// The row comes back without a parent, so the caller has to add it to a layout or set it on a
// widget; _buildSummary() does both. The caption stretches, which lines the values up on the
// right.
QHBoxLayout* summaryRow(ThemedLabel* caption, ThemedLabel* value)
{
    auto* row = new QHBoxLayout();
    row->addWidget(caption, 1);
    row->addWidget(value);
    return row;
}

} // namespace

CustomerSettleView::CustomerSettleView(CustomerHubController& hub, QWidget* parent)
    : QWidget(parent)
    , _hub(hub)
    , _pages(CustomerHubPieces::pagesForSelectedCustomer(this))
{
    setObjectName(QStringLiteral("customerSettle"));
    // The button that records the settlement stands below the scrolling form,
    // so it is whole in view however short the window, and a message that
    // appears above it leaves it where the finger is.
    auto* page = new QWidget(_pages);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With stretch 1 the scroll area takes the height the footer leaves.
    column->addWidget(pageScrollArea(_buildForm(), page), 1);
    column->addWidget(_buildFooter(page));
    // render() shows the form as index 1, which relies on pagesForSelectedCustomer() returning a
    // stack that already holds exactly one page.
    _pages->addWidget(page);
    // This comes last because render() writes to widgets of both the form and the footer.
    render();
}

// Stacks the customer's balance, the amount, the tenders, the summary and the notes from top to
// bottom. The form is made without a parent; the constructor hands it straight to
// pageScrollArea().
QWidget* CustomerSettleView::_buildForm()
{
    auto* form = new QWidget();
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto* card = new KestroCard(KestroCard::Look{.radius = 12}, form);
    card->setFill(&KestroColorsExtension::warning, 0.08);
    card->setOutline(&KestroColorsExtension::warning, 1);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    _customerName = label(QString(), AppTypography::titleMedium(), &KestroColorsExtension::textPrimary, card);
    cardRow->addWidget(_customerName, 1);
    auto* owed = new QVBoxLayout();
    auto* owedCaption = label(QStringLiteral("Outstanding Balance"), AppTypography::caption(),
                              &KestroColorsExtension::textSecondary, card);
    owedCaption->setAlignment(Qt::AlignRight);
    _outstanding = label(QString(), AppTypography::tabularPriceLarge(), &KestroColorsExtension::warning, card);
    _outstanding->setObjectName(QStringLiteral("settleOutstanding"));
    _outstanding->setAlignment(Qt::AlignRight);
    owed->addWidget(owedCaption);
    owed->addWidget(_outstanding);
    cardRow->addLayout(owed);
    column->addWidget(card);

    column->addWidget(_buildAmount(form));
    column->addWidget(_buildTenders(form));
    column->addWidget(_buildSummary(form));

    _notes = new KestroTextField(form);
    _notes->setObjectName(QStringLiteral("settleNotesField"));
    _notes->setLabel(QStringLiteral("Notes / Reference (Optional)"));
    _notes->setHint(QStringLiteral("e.g. Cleared at front counter with card slip #402"));
    connect(_notes, &KestroTextField::textChanged, this, [this](const QString& text) { _hub.setNotes(text); });
    column->addWidget(_notes);
    // The stretch gathers spare height at the bottom, so a tall window does not pull the sections
    // apart.
    column->addStretch();
    return form;
}

// Puts the error message above the submit button. Both texts start empty: render() fills the
// message and _renderSummary() the button, which carries the total.
QWidget* CustomerSettleView::_buildFooter(QWidget* page)
{
    QWidget* footer = CustomerHubPieces::footerBar(page);
    auto* content = new QVBoxLayout();
    content->setContentsMargins(20, 12, 20, 12);
    content->setSpacing(8);
    _error = label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::danger, footer);
    _error->setObjectName(QStringLiteral("settleError"));
    // Wrapping lets a long message take more lines instead of forcing the window wider.
    _error->setWordWrap(true);
    content->addWidget(_error);
    _submit = CustomerHubPieces::button(QStringLiteral("recordSettlementButton"), QString(), QString(),
                                        KestroButtonVariant::primary, footer);
    _submit->setExpanded(true);
    // The result of submitSettlement() is returned to the button, not dropped, so the button can
    // follow the work it started.
    _submit->setOnPressed([this] { return _hub.submitSettlement(); });
    content->addWidget(_submit);
    // The cast holds only while footerBar() gives its widget a QVBoxLayout; with another layout
    // class this would be undefined behaviour.
    static_cast<QVBoxLayout*>(footer->layout())->addLayout(content);
    return footer;
}

QWidget* CustomerSettleView::_buildAmount(QWidget* form)
{
    QWidget* section = CustomerHubPieces::titledSection(QStringLiteral("Amount to Clear from Debt"), form);
    // As with the footer, the cast depends on titledSection() using a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    _amount = new KestroTextField(section);
    _amount->setObjectName(QStringLiteral("settleAmountField"));
    _amount->setPrefixText(QStringLiteral("Rs. "));
    _amount->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    connect(_amount, &KestroTextField::textChanged, this, [this](const QString& text) { _hub.setAmountText(text); });
    column->addWidget(_amount);
    // The row stays empty here because the number of chips and their amounts come from the
    // balance, which only _renderShortcuts() knows.
    _shortcutRow = new QHBoxLayout();
    _shortcutRow->setSpacing(8);
    column->addLayout(_shortcutRow);
    return section;
}

QWidget* CustomerSettleView::_buildTenders(QWidget* form)
{
    QWidget* section = CustomerHubPieces::titledSection(QStringLiteral("Payment Method"), form);
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    // The order is a rule: render() addresses _tenders by index, 0 for cash and 1 for card, with
    // its own arrays of rates, titles and codes. A further tender needs an entry in each of them
    // and a higher loop bound.
    const std::pair<QString, QString> tenders[] = {{cashTender, QStringLiteral("payments")},
                                                   {cardTender, QStringLiteral("credit_card")}};
    for (const auto& [code, iconName] : tenders) {
        auto* option = new TenderCard(QStringLiteral("settleTender_") + code, iconName, section);
        // The code is captured by value, since the array it comes from is gone once this method
        // returns.
        connect(option, &QAbstractButton::clicked, this, [this, code] { _hub.chooseTender(code); });
        _tenders.append(option);
        row->addWidget(option, 1);
    }
    column->addLayout(row);

    // One container holds the caption, the list of machines and the notice for when there are
    // none. _renderTerminals() shows or hides it as a whole and then picks between the list and
    // the notice.
    _terminals = new QWidget(section);
    auto* terminals = new QVBoxLayout(_terminals);
    terminals->setContentsMargins(0, 4, 0, 0);
    terminals->setSpacing(8);
    _terminalsLabel = label(QString(), AppTypography::labelLarge(), &KestroColorsExtension::textPrimary, _terminals);
    terminals->addWidget(_terminalsLabel);
    _terminalList = new KestroCard(KestroCard::Look{.radius = 10}, _terminals);
    _terminalRows = new QVBoxLayout(_terminalList);
    _terminalRows->setContentsMargins(2, 2, 2, 2);
    _terminalRows->setSpacing(0);
    terminals->addWidget(_terminalList);
    auto* noTerminals = new KestroCard(KestroCard::Look{.radius = 10}, _terminals);
    noTerminals->setFill(&KestroColorsExtension::warning, 0.10);
    noTerminals->setOutline(&KestroColorsExtension::warning, 1);
    auto* noTerminalsRow = new QHBoxLayout(noTerminals);
    noTerminalsRow->setContentsMargins(12, 10, 12, 10);
    auto* noTerminalsText =
        label(QStringLiteral("External Card Terminal \u2022 Direct Settlement (No machines configured in Accounting)"),
              AppTypography::bodySmall(), &KestroColorsExtension::warning, noTerminals);
    noTerminalsText->setWordWrap(true);
    noTerminalsRow->addWidget(noTerminalsText);
    _noTerminals = noTerminals;
    terminals->addWidget(_noTerminals);
    column->addWidget(_terminals);
    return section;
}

QWidget* CustomerSettleView::_buildSummary(QWidget* form)
{
    auto* card = new KestroCard(KestroCard::Look{.radius = 12}, form);
    card->setFill(&KestroColorsExtension::surfaceSubtle);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    // The two helpers give captions and values one look each, with the card as parent. The values
    // stay empty until _renderSummary() runs.
    const auto caption = [card](const QString& text) {
        return label(text, AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, card);
    };
    const auto figure = [card](const QString& objectName) {
        ThemedLabel* value =
            label(QString(), AppTypography::tabularPriceSmall(), &KestroColorsExtension::textPrimary, card);
        value->setObjectName(objectName);
        return value;
    };
    _netDebt = figure(QStringLiteral("settleNetDebt"));
    column->addLayout(summaryRow(caption(QStringLiteral("Net Debt Cleared")), _netDebt));
    _taxRow = new QWidget(card);
    _taxLabel = caption(QString());
    // The tax caption and figure are moved from the card to _taxRow, so hiding that one widget
    // removes the whole row.
    _taxLabel->setParent(_taxRow);
    _tax = figure(QStringLiteral("settleTax"));
    _tax->setParent(_taxRow);
    auto* taxLayout = summaryRow(_taxLabel, _tax);
    // A layout set on a widget gets the style's margins by default, unlike the nested rows around
    // it; zero margins keep the tax row in line with them.
    taxLayout->setContentsMargins(0, 0, 0, 0);
    _taxRow->setLayout(taxLayout);
    column->addWidget(_taxRow);
    column->addWidget(new KestroDivider(Qt::Horizontal, card));
    _toCollect = label(QString(), AppTypography::tabularPriceMedium(), &KestroColorsExtension::accentStrong, card);
    _toCollect->setObjectName(QStringLiteral("settleToCollect"));
    column->addLayout(summaryRow(label(QStringLiteral("Total to Collect"), AppTypography::titleSmall(),
                                       &KestroColorsExtension::textPrimary, card),
                                 _toCollect));
    _remaining = figure(QStringLiteral("settleRemaining"));
    column->addLayout(summaryRow(caption(QStringLiteral("Remaining Debt After")), _remaining));
    return card;
}

// Copies the controller's state into the widgets and may be called any number of times. Without a
// selected customer it stops at page 0 before touching the form, which keeps its former contents
// unseen.
void CustomerSettleView::render()
{
    const std::optional<CustomerModel>& customer = _hub.customers().state().selectedCustomer;
    if (!customer) {
        _pages->setCurrentIndex(0);
        return;
    }
    _pages->setCurrentIndex(1);
    const CustomerHubState& hub = _hub.state();
    _customerName->setText(customer->name);
    _outstanding->setText(CurrencyFormatter::format(customer->currentTabBalance));
    // The field is written only when the state holds a different text. While someone types the two
    // normally agree, so the cursor is left alone and no needless textChanged goes back to the
    // controller. The notes below follow the same rule.
    if (_amount->text() != hub.settlement.amountText) {
        _amount->setText(hub.settlement.amountText);
    }
    _renderShortcuts(customer->currentTabBalance);
    const PosSettingsModel& settings = _hub.settings().state();
    const QString rates[] = {TypedAmount::rateText(settings.cashTaxRate), TypedAmount::rateText(settings.cardTaxRate)};
    const QString titles[] = {QStringLiteral("Cash"), QStringLiteral("Card POS")};
    const QString codes[] = {cashTender, cardTender};
    // Index 1, for example, gives "Card POS" with the rate from cardTaxRate, chosen when the
    // tender is "card"; a rate text of "5" reads "5% Tax". With tax off the subtitle is empty and
    // present() hides it.
    for (int index = 0; index < 2; ++index) {
        const QString subtitle = settings.isTaxEnabled ? QStringLiteral("%1% Tax").arg(rates[index]) : QString();
        // The cast is valid because _buildTenders() appends nothing but TenderCard objects.
        static_cast<TenderCard*>(_tenders[index])
            ->present(titles[index], subtitle, hub.settlement.tender == codes[index]);
    }
    _renderTerminals();
    _renderSummary();
    if (_notes->text() != hub.settlement.notes) {
        _notes->setText(hub.settlement.notes);
    }
    // Without an error the label is hidden and its text emptied, so an earlier message cannot
    // linger.
    _error->setVisible(hub.settleError.has_value());
    _error->setText(hub.settleError.value_or(QString()));
}

// Keeps the chips while their number stays the same and only renews labels and amounts; a
// different number rebuilds the row.
void CustomerSettleView::_renderShortcuts(double balance)
{
    const QList<SettlementShortcut> shortcuts = SettlementRules::shortcutsFor(balance);
    if (shortcuts.size() != _shortcuts.size()) {
        // Deleting a widget also removes it from its layout, so _shortcutRow needs no clearing of
        // its own.
        qDeleteAll(_shortcuts);
        _shortcuts.clear();
        for (qsizetype index = 0; index < shortcuts.size(); ++index) {
            auto* chip = CustomerHubPieces::button(QStringLiteral("settleShortcut_%1").arg(index), QString(), QString(),
                                                   KestroButtonVariant::outline, this);
            _shortcuts.append(chip);
            _shortcutRow->addWidget(chip);
        }
    }
    for (qsizetype index = 0; index < shortcuts.size(); ++index) {
        QAbstractButton* chip = _shortcuts[index];
        chip->setText(shortcuts[index].label);
        // Drops the connection of the previous render. Without this each render would add one
        // more, and after three renders a single tap would call chooseShortcut() three times, with
        // outdated amounts among them.
        chip->disconnect(this);
        // The amount is copied into the handler because the list of shortcuts ends with this call.
        const double amount = shortcuts[index].amount;
        connect(chip, &QAbstractButton::clicked, this, [this, amount] { _hub.chooseShortcut(amount); });
    }
}

void CustomerSettleView::_renderTerminals()
{
    const PosSettingsModel& settings = _hub.settings().state();
    const SettlementInputs& inputs = _hub.state().settlement;
    _terminals->setVisible(SettlementRules::showsTerminals(inputs, settings));
    const bool hasPartners = !settings.paymentPartners.isEmpty();
    const bool isEnforced = settings.cardMachineTracking == QStringLiteral("enforced");
    _terminalsLabel->setVisible(hasPartners);
    _terminalsLabel->setText(QStringLiteral("Select Card Terminal Machine")
                             + (isEnforced ? QStringLiteral(" *") : QString()));
    _terminalList->setVisible(hasPartners);
    // The outline warns only while a machine is required and none is chosen; choosing one brings
    // back the plain border.
    _terminalList->setOutline(
        isEnforced && !inputs.partner ? &KestroColorsExtension::warning : &KestroColorsExtension::border, 1);
    _noTerminals->setVisible(!hasPartners);
    // _shownPartners records what the rows were built from, so they are rebuilt only when the
    // settings' list differs. Rebuilding on every render would discard the row widgets even when
    // only the choice had changed.
    if (_shownPartners != settings.paymentPartners) {
        _shownPartners = settings.paymentPartners;
        // takeAt() hands over the layout item, and deleting the item does not delete its widget,
        // so both are deleted here. The loop ends when the layout is empty and takeAt() returns
        // null.
        while (QLayoutItem* item = _terminalRows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const PaymentPartnerModel& partner : _shownPartners) {
            KestroChoiceCard* row = terminalCard(partner, _terminalList);
            // The handler keeps its own copy of the partner, so it does not depend on
            // _shownPartners staying unchanged.
            connect(row, &QAbstractButton::clicked, this, [this, partner] { _hub.choosePartner(partner); });
            _terminalRows->addWidget(row);
        }
    }
    // The choice can change without the list changing, so the marks are set on every render.
    // Nothing but partner rows goes into this layout, in list order, which is why one index serves
    // both. With no partner chosen every mark is cleared.
    for (int index = 0; index < _terminalRows->count(); ++index) {
        auto* row = static_cast<KestroChoiceCard*>(_terminalRows->itemAt(index)->widget());
        row->setChosen(inputs.partner && inputs.partner->id == _shownPartners[index].id);
    }
}

void CustomerSettleView::_renderSummary()
{
    // All the amounts come from one figures() result, so the total in the summary and the total on
    // the button cannot differ.
    const SettlementFigures figures = _hub.figures();
    _netDebt->setText(CurrencyFormatter::format(figures.amount));
    // A hidden tax row still gets its texts, so they are current when it appears again.
    _taxRow->setVisible(figures.showsTaxRow);
    _taxLabel->setText(SettlementRules::taxLabel(figures, _hub.state().settlement.tender));
    _tax->setText(QStringLiteral("+") + CurrencyFormatter::format(figures.tax));
    _toCollect->setText(CurrencyFormatter::format(figures.toCollect));
    _remaining->setText(CurrencyFormatter::format(figures.remaining));
    _submit->setText(
        QStringLiteral("Record Settlement & Collect %1").arg(CurrencyFormatter::format(figures.toCollect)));
}
