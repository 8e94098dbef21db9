#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QPlainTextEdit;

// A text input of several lines (notes, an explanation) drawn as the text
// field's box: a filled rounded box as many lines high as asked, the hint in
// the muted colour while it is empty. The text lives in its input.
class KestroTextArea : public QWidget {
    Q_OBJECT

public:
    explicit KestroTextArea(int lineCount, QWidget* parent = nullptr);

    QPlainTextEdit* input() const;
    QString text() const;
    void setHint(const QString& hint);

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Font and height follow the text scale in force.
    void _followTheme();

    int _lineCount;
    QFrame* _box;
    QPlainTextEdit* _input;
};
