/*
 * Checks a single-line text field: which hint it shows, how an error or a label changes its look
 * and height, and what it reports while someone types. The helpers find the field's inner widgets
 * by object name, so renaming one of those in the control breaks these tests. Colours are read
 * either from rendered pixels, for the border, or from the input's palette, for the hint.
 */
#include "core/controls/kestro_text_field.h"

#include "core/controls/controls_fixture.h"
#include "core/theme/kestro_colors_extension.h"

#include "support/qstring_printer.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

class KestroTextFieldTest : public test::ControlsFixture {
protected:
    KestroTextField* field()
    {
        auto* created = new KestroTextField(&_window);
        // The height is fixed here from the hint of a bare field; a test that adds an error line
        // must resize the field itself.
        created->setGeometry(20, 20, 320, created->sizeHint().height());
        created->show();
        return created;
    }

    static QFrame* box(KestroTextField* field)
    {
        return field->findChild<QFrame*>(QStringLiteral("kestroTextFieldBox"));
    }
    static QLabel* error(KestroTextField* field)
    {
        return field->findChild<QLabel*>(QStringLiteral("kestroTextFieldError"));
    }

    // The box's left border, half-way down.
    static QColor border(KestroTextField* field)
    {
        // The box's geometry is read anew on each call, so the probe still lands on the border
        // after the field has been laid out again.
        const QRect frame = box(field)->geometry();
        return pixel(field, QPoint(frame.left(), frame.center().y()));
    }

    // For the tests that apply no theme of their own and expect light colours.
    const KestroColorsExtension _colors = KestroColorsExtension::light();
};

TEST_F(KestroTextFieldTest, PlaceholderWinsOverHint)
{
    KestroTextField* amount = field();
    amount->setHint(QStringLiteral("Enter amount"));
    EXPECT_EQ(amount->lineEdit()->placeholderText(), QStringLiteral("Enter amount"));
    amount->setPlaceholder(QStringLiteral("0.00"));
    EXPECT_EQ(amount->lineEdit()->placeholderText(), QStringLiteral("0.00"));
    // Clearing the placeholder brings the hint back, so the field must keep the hint while a
    // placeholder covers it.
    amount->setPlaceholder(std::nullopt);
    EXPECT_EQ(amount->lineEdit()->placeholderText(), QStringLiteral("Enter amount"));
}

// The theme's style sheet would otherwise hand the input a hint in half its
// text colour.
TEST_F(KestroTextFieldTest, TheHintIsInTheMutedColourOfEitherTheme)
{
    for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
        // The theme is applied before the field is built, so this covers a new field's first
        // styling; the last test covers restyling an existing one.
        applyTheme(theme);
        KestroTextField* search = field();
        search->setHint(QStringLiteral("Search items, SKU, or categories..."));
        EXPECT_EQ(search->lineEdit()->palette().color(QPalette::PlaceholderText), theme.colors->textMuted)
            << search->lineEdit()->palette().color(QPalette::PlaceholderText).name(QColor::HexArgb).toStdString();
    }
}

TEST_F(KestroTextFieldTest, AnErrorTurnsTheBorderToDangerAndShowsUnderTheBox)
{
    KestroTextField* phone = field();
    EXPECT_TRUE(isClose(border(phone), _colors.border)) << border(phone).name().toStdString();
    EXPECT_FALSE(error(phone)->isVisible());

    phone->setErrorText(QStringLiteral("Phone number is required."));
    // The field was sized for its box alone. Taking the new hint's height makes room for the error
    // line, which the check below expects under the box.
    phone->resize(phone->width(), phone->sizeHint().height());
    EXPECT_TRUE(error(phone)->isVisible());
    EXPECT_EQ(error(phone)->text(), QStringLiteral("Phone number is required."));
    EXPECT_GT(error(phone)->geometry().top(), box(phone)->geometry().bottom());
    EXPECT_TRUE(isClose(border(phone), _colors.danger)) << border(phone).name().toStdString();

    phone->setErrorText(std::nullopt);
    EXPECT_FALSE(error(phone)->isVisible());
    EXPECT_TRUE(isClose(border(phone), _colors.border));
}

TEST_F(KestroTextFieldTest, TheLabelAndItsGapAppearOnlyWhenGiven)
{
    KestroTextField* name = field();
    const int bare = name->sizeHint().height();
    EXPECT_EQ(bare, box(name)->sizeHint().height());
    name->setLabel(QStringLiteral("Customer name"));
    const auto* label = name->findChild<QLabel*>(QStringLiteral("kestroTextFieldLabel"));
    // The field grows by the label's own hint and nothing else: the gap of 4 is the label's bottom
    // margin, which that hint includes, so no gap is left when there is no label.
    EXPECT_EQ(name->sizeHint().height(), bare + label->sizeHint().height());
    EXPECT_EQ(label->contentsMargins().bottom(), 4);
}

TEST_F(KestroTextFieldTest, ObscuredTextShowsBulletsAndInputIsReported)
{
    KestroTextField* pin = field();
    pin->setObscureText(true);
    QStringList changes;
    int submits = 0;
    QObject::connect(pin, &KestroTextField::textChanged, [&changes](const QString& text) { changes.append(text); });
    QObject::connect(pin, &KestroTextField::submitted, [&submits] { ++submits; });

    pin->lineEdit()->setFocus();
    for (const QChar digit : QStringLiteral("123")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(digit));
        QApplication::sendEvent(pin->lineEdit(), &press);
    }
    // Return is what submits the line; the three digits before it must not, hence the single
    // submit expected below.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pin->lineEdit(), &enter);

    EXPECT_EQ(pin->text(), QStringLiteral("123"));
    // Only the display is masked: text() and textChanged() still carry the real digits, the signal
    // with the whole text after each key.
    EXPECT_EQ(pin->lineEdit()->displayText(), QStringLiteral("•••"));
    EXPECT_EQ(changes, QStringList({"1", "12", "123"}));
    EXPECT_EQ(submits, 1);
}

TEST_F(KestroTextFieldTest, ReapplyingTheThemeRescalesTheText)
{
    KestroTextField* amount = field();
    amount->setLabel(QStringLiteral("Amount"));
    for (const UiScale scale : UiScale::values()) {
        applyTheme(AppTheme::light(), scale);
        // One field goes through every scale in turn, so each size must come from the base of 14
        // pixels; scaling the previous size would drift from the expected value.
        EXPECT_EQ(amount->lineEdit()->font().pixelSize(), qRound(14 * scale.factor()))
            << scale.toString().toStdString();
        EXPECT_EQ(amount->findChild<QLabel*>(QStringLiteral("kestroTextFieldLabel"))->font().pixelSize(),
                  qRound(12 * scale.factor()));
    }
}
