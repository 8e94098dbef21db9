/*
 * Turns a slip into a fixed-width column of labels and rules on a painted sheet of paper. The
 * constructor does the whole layout in one pass: the builders either append to the shared column
 * themselves or return a widget for the caller to append, so the order of the calls is the order
 * on the paper. The slip is read only during construction and not kept, so a changed report needs
 * a new preview. Painting draws just the paper and its shadow, and the child widgets appear on top
 * of it.
 */
#include "pos/presentation/screens/shift/thermal_slip_preview.h"

#include "core/controls/kestro_divider.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "pos/presentation/screens/shift/dashed_rule.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int innerMargin = 20;
constexpr double letterSpacing = 1.5;

// Gives a pointer to a theme member, not a colour, so the label receives a role it can look up in
// a theme.
KestroColorRole roleOf(SlipColour colour)
{
    switch (colour) {
    case SlipColour::accentStrong:
        return &KestroColorsExtension::accentStrong;
    case SlipColour::success:
        return &KestroColorsExtension::success;
    case SlipColour::danger:
        return &KestroColorsExtension::danger;
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return &KestroColorsExtension::textPrimary;
}

// Works on its own copy of the style, so the one passed in keeps its spacing.
TextStyle spaced(TextStyle style)
{
    style.letterSpacing = letterSpacing;
    return style;
}

ThemedLabel* centred(const QString& text, TextStyle style, KestroColorRole role, QWidget* parent)
{
    auto* label = new ThemedLabel(text, std::move(style), role, parent);
    label->setAlignment(Qt::AlignHCenter);
    // The slip's width is fixed, so a long store name or footer has to grow downwards: 340 less
    // two margins of 20 leaves 300 for a line.
    label->setWordWrap(true);
    return label;
}

// The slip's small print: its subtitle, footer note and audit-copy line.
ThemedLabel* smallPrint(const QString& text, TextStyle style, const QString& name, QWidget* parent)
{
    ThemedLabel* label = centred(text, std::move(style), &KestroColorsExtension::textMuted, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

ThermalSlipPreview::ThermalSlipPreview(const ThermalSlip& slip, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("thermalSlipPreview"));
    setFixedWidth(slipWidth);
    // Has to exist before the first builder runs, because the heading, figures and footer builders
    // append to it directly.
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(innerMargin, innerMargin, innerMargin, innerMargin);
    _column->setSpacing(6);
    _buildHeading(slip);
    _column->addWidget(_buildDashedLine());
    for (const ThermalSlipMetaLine& line : slip.metaLines()) {
        _column->addWidget(_buildMetaRow(line));
    }
    _column->addWidget(_buildDashedLine());
    _buildFigures(slip);
    _column->addWidget(_buildDashedLine());
    // Leaves blank paper above the two signature lines, on top of the column's usual spacing.
    _column->addSpacing(28);
    _column->addWidget(_buildSignatures());
    _buildFooter(slip);
}

void ThermalSlipPreview::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // Looked up at each paint, so a repaint after a theme change uses the new colours.
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath paper;
    // The larger inset at the bottom makes room for the shadow: the paper ends 2.5 above the
    // widget's lower edge, and the shadow, moved down by 2, ends 0.5 above it and is not cut off.
    paper.addRoundedRect(QRectF(rect()).adjusted(1.5, 0.5, -1.5, -2.5), 8, 8);
    // Filled before the paper, which then covers all but the strip showing beneath it. In the
    // other order the shadow would darken the sheet.
    painter.fillPath(paper.translated(0, 2), QColor(0, 0, 0, 24)); // a light shadow
    painter.fillPath(paper, colors.surface);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(paper);
}

void ThermalSlipPreview::_buildHeading(const ThermalSlip& slip)
{
    _column->addWidget(centred(slip.storeName.toUpper(), spaced(AppTypography::titleLarge().withWeight(900)),
                               &KestroColorsExtension::textPrimary, this));
    _column->addWidget(
        centred(slip.branchLine, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, this));
    _column->addWidget(_buildDashedLine());
    _column->addWidget(centred(slip.title.toUpper(), spaced(AppTypography::titleSmall().withWeight(700)),
                               &KestroColorsExtension::textPrimary, this));
    _column->addWidget(smallPrint(slip.subtitle, AppTypography::caption(), QStringLiteral("slipSubtitle"), this));
}

QWidget* ThermalSlipPreview::_buildMetaRow(const ThermalSlipMetaLine& line)
{
    // The preview is the parent and so owns the row; the labels inside belong to the row and go
    // with it.
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new ThemedLabel(line.label, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, row));
    layout->addStretch(1);
    auto* value = new ThemedLabel(line.value, AppTypography::tabular(AppTypography::bodySmall().withWeight(700)),
                                  &KestroColorsExtension::textPrimary, row);
    // The name is built from the visible label, as in "slipMeta_Cashier", so rewording a label in
    // the meta lines also changes the name its value is found under.
    value->setObjectName(QStringLiteral("slipMeta_") + line.label);
    layout->addWidget(value);
    return row;
}

QWidget* ThermalSlipPreview::_buildRow(const ThermalSlipRow& slipRow)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new ThemedLabel(slipRow.label, AppTypography::bodySmall().withWeight(slipRow.isBold ? 700 : 400),
                                  &KestroColorsExtension::textSecondary, row);
    label->setWordWrap(true);
    // The stretch hands spare width to the label, which wraps when it is long, while the value
    // stays at the right, level with the label's first line.
    layout->addWidget(label, 1);
    KestroColorRole valueRole =
        slipRow.isBold ? &KestroColorsExtension::textPrimary : &KestroColorsExtension::textSecondary;
    // An explicit colour wins over the one chosen by weight, so a bold variance row can still be
    // drawn in the danger colour.
    if (slipRow.colour) {
        valueRole = roleOf(*slipRow.colour);
    }
    const TextStyle valueStyle = AppTypography::bodySmall().withWeight(slipRow.isBold ? 800 : 500);
    auto* value = new ThemedLabel(slipRow.value, AppTypography::tabular(valueStyle), valueRole, row);
    value->setObjectName(QStringLiteral("slipValue_") + slipRow.label);
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignTop);
    return row;
}

QWidget* ThermalSlipPreview::_buildDashedLine()
{
    return new DashedRule(this);
}

void ThermalSlipPreview::_buildFigures(const ThermalSlip& slip)
{
    // This check also guards the dereference of the optional sections below, which is reached only
    // when they are present and not empty.
    if (!slip.showsSections()) {
        for (const ThermalSlipRow& row : slip.rows) {
            _column->addWidget(_buildRow(row));
        }
        return;
    }
    bool isFirst = true;
    for (const ReportSection& section : *slip.sections) {
        // The rule goes before a section instead of after it, so none trails the last one: three
        // sections get two rules between them.
        if (!isFirst) {
            _column->addSpacing(6);
            _column->addWidget(_buildDashedLine());
            _column->addSpacing(6);
        }
        isFirst = false;
        TextStyle titleStyle = spaced(AppTypography::labelSmall().withWeight(900));
        titleStyle.fontSize = 11;
        _column->addWidget(centred(section.title.toUpper(), titleStyle, &KestroColorsExtension::textPrimary, this));
        for (const ReportSectionLine& line : section.lines) {
            // Section lines pass through the same row builder as the plain rows but carry no
            // colour, so their value colour depends on weight alone. Equal labels in two sections
            // give their values the same object name.
            _column->addWidget(_buildRow(ThermalSlipRow{line.label, line.value, line.isBold, std::nullopt}));
        }
    }
}

QWidget* ThermalSlipPreview::_buildSignatures()
{
    auto* signatures = new QWidget(this);
    auto* row = new QHBoxLayout(signatures);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    for (const QString& caption : {QStringLiteral("Cashier Signature"), QStringLiteral("Manager Signature")}) {
        auto* block = new QWidget(signatures);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(new KestroDivider(Qt::Horizontal, block));
        column->addWidget(centred(caption, AppTypography::caption(), &KestroColorsExtension::textSecondary, block));
        // Equal stretch splits the row evenly: 300 less the gap of 24 gives 138 for each block, as
        // long as neither needs more.
        row->addWidget(block, 1);
    }
    return signatures;
}

void ThermalSlipPreview::_buildFooter(const ThermalSlip& slip)
{
    _column->addSpacing(10);
    // Added even when the note is empty, so the label can be found by name on any slip.
    _column->addWidget(
        smallPrint(slip.footerNote, AppTypography::caption().italic(), QStringLiteral("slipFooterNote"), this));
    _column->addWidget(smallPrint(QStringLiteral("*** OFFICIAL AUDIT COPY ***"), spaced(AppTypography::caption()),
                                  QStringLiteral("slipAuditCopy"), this));
}
