#pragma once
// The protocol log view: the lines drained from the protocol log queue, the last 3,000
// kept, scrolled to the end unless paused.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class ProtocolLogWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 3000;
    explicit ProtocolLogWindow(QWidget *parent);
    void appendLines(const QStringList &lines);
    int lineCount() const;
    QString text() const;

private:
    QPlainTextEdit *m_view;
    QPushButton *m_pause;
};
