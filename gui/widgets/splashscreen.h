#pragma once
// The start-up splash: logo, message, progress bar and status line.

#include <QWidget>

class QLabel;
class QProgressBar;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen(const QString &logoPath, const QString &startupMessage);
    // Sets the bar (clamped to 0..1) and the status text (older status keys are mapped),
    // and lets the toolkit repaint.
    void step(double fraction, const QString &status, const QString &colour = {});
    QString status() const;
    double fraction() const;
    static QString statusText(const QString &keyOrText);

private:
    QLabel *m_message, *m_status;
    QProgressBar *m_bar;
};
