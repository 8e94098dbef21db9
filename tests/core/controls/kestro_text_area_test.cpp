/*
 * Checks a multi-line text input: its height for a given number of lines, its box and theme
 * colours, and the signal it sends for edits. area() builds a visible one, and type() feeds it key
 * events as a keyboard would.
 */
#include "core/controls/kestro_text_area.h"

#include "core/controls/controls_fixture.h"
#include "core/theme/kestro_colors_extension.h"

#include "support/qstring_printer.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>

class KestroTextAreaTest : public test::ControlsFixture {
protected:
    KestroTextArea* area(int lineCount)
    {
        auto* created = new KestroTextArea(lineCount, &_window);
        created->setGeometry(20, 20, 320, created->sizeHint().height());
        created->show();
        return created;
    }

    static void type(QWidget* input, const QString& text)
    {
        for (const QChar character : text) {
            // The editor breaks a line on the Return key, so a newline needs its key code; other
            // characters are inserted from the event's text, and key 0 will do.
            const int key = character == u'\n' ? Qt::Key_Return : 0;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
            QApplication::sendEvent(input, &press);
        }
    }
};

TEST_F(KestroTextAreaTest, IsAsHighAsItsLinesInTheTextFieldsBoxAndFollowsTheTheme)
{
    const KestroColorsExtension colors = KestroColorsExtension::light();
    KestroTextArea* one = area(1);
    KestroTextArea* two = area(2);
    const int lineSpacing = QFontMetrics(two->input()->font()).lineSpacing();
    // One more line adds exactly one line spacing; the frame and padding cancel out in the
    // subtraction.
    EXPECT_EQ(two->sizeHint().height() - one->sizeHint().height(), lineSpacing);
    EXPECT_GE(one->sizeHint().height(), 44);

    const QRect box = two->findChild<QFrame*>(QStringLiteral("kestroTextFieldBox"))->geometry();
    EXPECT_TRUE(isClose(pixel(two, QPoint(box.left(), box.center().y())), colors.border));
    EXPECT_TRUE(isClose(pixel(two, box.center()), colors.surfaceSubtle));
    EXPECT_EQ(two->input()->palette().color(QPalette::PlaceholderText), colors.textMuted);

    // Applied to areas that already exist, so the checks below show that they restyle themselves.
    applyTheme(AppTheme::dark(), UiScale::spacious);
    EXPECT_EQ(two->input()->palette().color(QPalette::PlaceholderText), KestroColorsExtension::dark().textMuted);
    EXPECT_EQ(two->input()->font().pixelSize(), qRound(14 * UiScale(UiScale::spacious).factor()));
}

TEST_F(KestroTextAreaTest, ReportsEveryChangeOfItsText)
{
    KestroTextArea* notes = area(2);
    notes->setHint(QStringLiteral("Enter reason details..."));
    EXPECT_EQ(notes->input()->placeholderText(), QStringLiteral("Enter reason details..."));
    QStringList changes;
    QObject::connect(notes, &KestroTextArea::textChanged, notes,
                     [&changes](const QString& text) { changes.append(text); });

    notes->input()->setFocus();
    type(notes->input(), QStringLiteral("No\nshow"));

    EXPECT_EQ(notes->text(), QStringLiteral("No\nshow"));
    // The signal carries the whole text so far, not the character typed: "N" comes first and both
    // lines come last.
    EXPECT_EQ(changes.first(), QStringLiteral("N"));
    EXPECT_EQ(changes.last(), QStringLiteral("No\nshow"));
}
