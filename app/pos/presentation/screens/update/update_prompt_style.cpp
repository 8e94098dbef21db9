/*
 * Gives the update prompts their shared look: the dark theme, wrapping labels and the panel for
 * release notes. Colours are passed as members of KestroColorsExtension, not as fixed values.
 * notesPanel() puts a label inside a NotesScrollArea, which reports the text's own height up to a
 * limit, so the panel grows with short notes and scrolls long ones.
 */
#include "pos/presentation/screens/update/update_prompt_style.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_card.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int panelPadding = 14;
constexpr int headingIconSize = 18;

// The notes scroll inside the panel once they are higher than maxHeight, and the
// panel is only as high as they need below that.
class NotesScrollArea : public QScrollArea {
public:
    NotesScrollArea(int maxHeight, QWidget* parent)
        : QScrollArea(parent)
        , _maxHeight(maxHeight)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Together with hasHeightForWidth() this makes a layout ask heightForWidth() for the
        // height, which wrapped text needs.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override
    {
        // The content widget must be set before a layout asks for sizes, since widget() is used
        // here and in heightForWidth() without a null check.
        const QSize content = widget()->sizeHint();
        return {content.width(), std::min(_maxHeight, content.height())};
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The text is measured as if the scroll bar were showing, so the height still suffices
        // when the bar takes its share of the width. With a limit of 140, text 90 high gives 90
        // and text 300 high gives 140.
        return std::min(_maxHeight, widget()->heightForWidth(width - verticalScrollBar()->sizeHint().width()));
    }

private:
    int _maxHeight;
};

} // namespace

KestroColorsExtension UpdatePromptStyle::colors()
{
    return KestroColorsExtension::dark();
}

void UpdatePromptStyle::apply(QWidget& root)
{
    AppTheme::dark().apply(root);
}

QLabel* UpdatePromptStyle::label(const QString& text, const TextStyle& style, KestroColorRole color, QWidget* parent)
{
    auto* label = new ThemedLabel(text, style, color, parent);
    label->setWordWrap(true);
    return label;
}

QWidget* UpdatePromptStyle::notesPanel(const QString& notes, int maxHeight, const std::optional<QString>& heading,
                                       QWidget* parent)
{
    auto* panel = new KestroCard(KestroCard::Look{.fill = &KestroColorsExtension::background}, parent);
    panel->setObjectName(QStringLiteral("releaseNotesPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    column->setSpacing(8);
    if (heading.has_value()) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(new IconView(QStringLiteral("info"), headingIconSize, &KestroColorsExtension::accent, panel));
        row->addWidget(label(*heading, AppTypography::labelLarge(), &KestroColorsExtension::accent, panel), 1);
        column->addLayout(row);
    }
    auto* scroll = new NotesScrollArea(maxHeight, panel);
    scroll->setObjectName(QStringLiteral("releaseNotesScroll"));
    // A frame would take space that heightForWidth() does not count, and short notes would then
    // scroll.
    scroll->setFrameShape(QFrame::NoFrame);
    // The label follows the width of the viewport, so its text wraps there; that is why no
    // horizontal bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the panel's own fill show behind the notes.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* text = label(notes, AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, scroll);
    text->setObjectName(QStringLiteral("releaseNotes"));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area takes ownership of the label. This comes before the area joins the column,
    // as its size functions need the content.
    scroll->setWidget(text);
    column->addWidget(scroll);
    return panel;
}
