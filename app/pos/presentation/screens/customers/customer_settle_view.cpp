#include "pos/presentation/screens/customers/customer_settle_view.h"

#include "core/controls/control_painting.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/screens/customers/customer_hub_controller.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"
#include "pos/presentation/screens/customers/typed_amount.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using CustomerHubPieces::label;

const QString cashTender = QStringLiteral("cash");
const QString cardTender = QStringLiteral("card");

// A choice painted as a card: highlighted in the accent colour when chosen.
class ChoiceCard : public QAbstractButton {
public:
    ChoiceCard(const QString& objectName, const QString& iconName, QWidget* parent)
        : QAbstractButton(parent)
        , _iconName(iconName)
    {
        setObjectName(objectName);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
    }

    void present(const QString& title, const QString& subtitle, bool isChosen)
    {
        setText(title);
        setAccessibleName(title);
        _subtitle = subtitle;
        setChecked(isChosen);
        update();
    }

protected:
    void nextCheckState() override { }

    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool isChosen = isChecked();
        const double borderWidth = isChosen ? 2 : 1;
        QPainterPath shape;
        shape.addRoundedRect(
            QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), 10, 10);
        painter.fillPath(shape, isChosen ? ControlPainting::withOpacity(colors.accent, 0.10) : colors.surface);
        painter.setPen(QPen(isChosen ? colors.accent : colors.border, borderWidth));
        painter.drawPath(shape);
        const QColor tone = isChosen ? colors.accent : colors.textPrimary;
        const QRect inner = rect().adjusted(14, 8, -14, -8);
        AppIcons::paint(painter, QRectF(inner.left(), inner.center().y() - 12, 24, 24), _iconName, tone);
        const QRect texts = inner.adjusted(36, 0, 0, 0);
        QFont title = AppTypography::titleSmall().font();
        title.setBold(isChosen);
        painter.setFont(title);
        painter.setPen(tone);
        if (_subtitle.isEmpty()) {
            painter.drawText(texts, Qt::AlignLeft | Qt::AlignVCenter, text());
            return;
        }
        painter.drawText(texts.adjusted(0, 0, 0, -texts.height() / 2), Qt::AlignLeft | Qt::AlignBottom, text());
        painter.setFont(AppTypography::caption().font());
        painter.setPen(colors.textSecondary);
        painter.drawText(texts.adjusted(0, texts.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, _subtitle);
    }

private:
    QString _iconName;
    QString _subtitle;
};

// One card terminal: its radio mark, its name and the fee it charges.
class TerminalRow : public QAbstractButton {
public:
    TerminalRow(const PaymentPartnerModel& partner, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("settleTerminal_%1").arg(partner.id));
        setText(partner.name);
        setAccessibleName(partner.name);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(44, 6, 12, 6);
        row->addStretch();
        if (partner.chargePercentage > 0) {
            row->addWidget(
                new KestroBadge(QStringLiteral("+%1% Fee").arg(TypedAmount::plainDecimalText(partner.chargePercentage)),
                                KestroBadgeVariant::warning, this));
        }
    }

protected:
    void nextCheckState() override { }

    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF radio(14, height() / 2.0 - 10, 20, 20);
        painter.setPen(QPen(isChecked() ? colors.accent : colors.textMuted, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(radio.adjusted(1, 1, -1, -1));
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.accent);
            painter.drawEllipse(radio.adjusted(5, 5, -5, -5));
        }
        painter.setFont(AppTypography::bodyMedium().font());
        painter.setPen(colors.textPrimary);
        painter.drawText(rect().adjusted(44, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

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
    _pages->addWidget(pageScrollArea(_buildForm(), _pages));
    render();
}

QWidget* CustomerSettleView::_buildForm()
{
    auto* form = new QWidget();
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto* card = new HubCard(form, 12);
    card->setFill(&KestroColorsExtension::warning, 0.08);
    card->setBorder(&KestroColorsExtension::warning, 1);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    _customerName = label(QString(), AppTypography::titleMedium(), &KestroColorsExtension::textPrimary, card);
    cardRow->addWidget(_customerName, 1);
    auto* owed = new QVBoxLayout();
    auto* owedCaption = label(QStringLiteral("Outstanding Balance"), AppTypography::caption(),
                              &KestroColorsExtension::textSecondary, card);
    owedCaption->setAlignment(Qt::AlignRight);
    _outstanding = label(QString(), AppTypography::tabularPriceLarge(), &KestroColorsExtension::warning, card);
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

    _error = label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::danger, form);
    _error->setObjectName(QStringLiteral("settleError"));
    _error->setWordWrap(true);
    column->addWidget(_error);

    _submit = CustomerHubPieces::button(QStringLiteral("recordSettlementButton"), QString(), QString(),
                                        KestroButtonVariant::primary, form);
    _submit->setExpanded(true);
    _submit->setOnPressed([this] { return _hub.submitSettlement(); });
    column->addWidget(_submit);
    column->addStretch();
    return form;
}

QWidget* CustomerSettleView::_buildAmount(QWidget* form)
{
    QWidget* section = CustomerHubPieces::titledSection(QStringLiteral("Amount to Clear from Debt"), form);
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    _amount = new KestroTextField(section);
    _amount->setObjectName(QStringLiteral("settleAmountField"));
    _amount->setPrefixText(QStringLiteral("Rs. "));
    _amount->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    connect(_amount, &KestroTextField::textChanged, this, [this](const QString& text) { _hub.setAmountText(text); });
    column->addWidget(_amount);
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
    const std::pair<QString, QString> tenders[] = {{cashTender, QStringLiteral("payments")},
                                                   {cardTender, QStringLiteral("credit_card")}};
    for (const auto& [code, iconName] : tenders) {
        auto* option = new ChoiceCard(QStringLiteral("settleTender_") + code, iconName, section);
        connect(option, &QAbstractButton::clicked, this, [this, code] { _hub.chooseTender(code); });
        _tenders.append(option);
        row->addWidget(option, 1);
    }
    column->addLayout(row);

    _terminals = new QWidget(section);
    auto* terminals = new QVBoxLayout(_terminals);
    terminals->setContentsMargins(0, 4, 0, 0);
    terminals->setSpacing(8);
    _terminalsLabel = label(QString(), AppTypography::labelLarge(), &KestroColorsExtension::textPrimary, _terminals);
    terminals->addWidget(_terminalsLabel);
    _terminalList = new HubCard(_terminals, 10);
    _terminalRows = new QVBoxLayout(_terminalList);
    _terminalRows->setContentsMargins(2, 2, 2, 2);
    _terminalRows->setSpacing(0);
    terminals->addWidget(_terminalList);
    auto* noTerminals = new HubCard(_terminals, 10);
    noTerminals->setFill(&KestroColorsExtension::warning, 0.10);
    noTerminals->setBorder(&KestroColorsExtension::warning, 1);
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
    auto* card = new HubCard(form, 12);
    card->setFill(&KestroColorsExtension::surfaceSubtle);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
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
    _taxLabel->setParent(_taxRow);
    _tax = figure(QStringLiteral("settleTax"));
    _tax->setParent(_taxRow);
    auto* taxLayout = summaryRow(_taxLabel, _tax);
    taxLayout->setContentsMargins(0, 0, 0, 0);
    _taxRow->setLayout(taxLayout);
    column->addWidget(_taxRow);
    column->addWidget(CustomerHubPieces::divider(card));
    _toCollect = label(QString(), AppTypography::tabularPriceMedium(), &KestroColorsExtension::accentStrong, card);
    _toCollect->setObjectName(QStringLiteral("settleToCollect"));
    column->addLayout(summaryRow(label(QStringLiteral("Total to Collect"), AppTypography::titleSmall(),
                                       &KestroColorsExtension::textPrimary, card),
                                 _toCollect));
    _remaining = figure(QStringLiteral("settleRemaining"));
    column->addLayout(summaryRow(caption(QStringLiteral("Remaining Debt After")), _remaining));
    return card;
}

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
    if (_amount->text() != hub.settlement.amountText) {
        _amount->setText(hub.settlement.amountText);
    }
    _renderShortcuts(customer->currentTabBalance);
    const PosSettingsModel& settings = _hub.settings().state();
    const QString rates[] = {TypedAmount::rateText(settings.cashTaxRate), TypedAmount::rateText(settings.cardTaxRate)};
    const QString titles[] = {QStringLiteral("Cash"), QStringLiteral("Card POS")};
    const QString codes[] = {cashTender, cardTender};
    for (int index = 0; index < 2; ++index) {
        const QString subtitle = settings.isTaxEnabled ? QStringLiteral("%1% Tax").arg(rates[index]) : QString();
        static_cast<ChoiceCard*>(_tenders[index])
            ->present(titles[index], subtitle, hub.settlement.tender == codes[index]);
    }
    _renderTerminals();
    _renderSummary();
    if (_notes->text() != hub.settlement.notes) {
        _notes->setText(hub.settlement.notes);
    }
    _error->setVisible(hub.settleError.has_value());
    _error->setText(hub.settleError.value_or(QString()));
}

void CustomerSettleView::_renderShortcuts(double balance)
{
    const QList<SettlementShortcut> shortcuts = SettlementRules::shortcutsFor(balance);
    if (shortcuts.size() != _shortcuts.size()) {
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
        chip->disconnect(this);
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
    _terminalList->setBorder(
        isEnforced && !inputs.partner ? &KestroColorsExtension::warning : &KestroColorsExtension::border, 1);
    _noTerminals->setVisible(!hasPartners);
    if (_shownPartners != settings.paymentPartners) {
        _shownPartners = settings.paymentPartners;
        while (QLayoutItem* item = _terminalRows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const PaymentPartnerModel& partner : _shownPartners) {
            auto* row = new TerminalRow(partner, _terminalList);
            connect(row, &QAbstractButton::clicked, this, [this, partner] { _hub.choosePartner(partner); });
            _terminalRows->addWidget(row);
        }
    }
    for (int index = 0; index < _terminalRows->count(); ++index) {
        auto* row = static_cast<QAbstractButton*>(_terminalRows->itemAt(index)->widget());
        row->setChecked(inputs.partner && inputs.partner->id == _shownPartners[index].id);
        row->update();
    }
}

void CustomerSettleView::_renderSummary()
{
    const SettlementFigures figures = _hub.figures();
    _netDebt->setText(CurrencyFormatter::format(figures.amount));
    _taxRow->setVisible(figures.showsTaxRow);
    _taxLabel->setText(SettlementRules::taxLabel(figures, _hub.state().settlement.tender));
    _tax->setText(QStringLiteral("+") + CurrencyFormatter::format(figures.tax));
    _toCollect->setText(CurrencyFormatter::format(figures.toCollect));
    _remaining->setText(CurrencyFormatter::format(figures.remaining));
    _submit->setText(
        QStringLiteral("Record Settlement & Collect %1").arg(CurrencyFormatter::format(figures.toCollect)));
}
