/*
 * Shows start-up progress in a small frameless window while the program is still loading. The
 * constructor builds the widgets and makes the first progress step itself; later steps move the
 * bar, change the status line and let Qt handle pending events, since the normal event loop may
 * not be running yet. The bar's integer value is the only record of the progress.
 */
#include "splashscreen.h"

#include "themepainter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

// Has no parent, so the caller owns the window, and it must also show it.
SplashScreen::SplashScreen(const QString &logoPath, const QString &startupMessage)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen)
{
    setObjectName(QStringLiteral("splash"));
    setFixedSize(410, 225);
    setWindowTitle(QStringLiteral("Starting ZEL Chess..."));
    // Selecting by object name keeps the background from spreading to the child widgets.
    setStyleSheet(QStringLiteral("QWidget#splash { background-color: #111827; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("splashPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("QWidget#splashPanel { background-color: #16213e; border-radius: 10px; }"));
    outer->addWidget(panel);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(16, 10, 16, 12);
    v->setSpacing(6);

    auto *top = new QHBoxLayout;
    auto *logo = new QLabel(panel);
    const QPixmap pm(logoPath);
    // An unreadable logo file gives a null pixmap, and styled text takes its place.
    if (!pm.isNull()) {
        logo->setPixmap(pm.scaled(230, 78, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        logo->setText(QStringLiteral("ZEL"));
        ThemePainter::label(logo, QStringLiteral("#e94560"), 25, true);
    }
    auto *knight = new QLabel(QStringLiteral("♞"), panel);
    ThemePainter::label(knight, QStringLiteral("#e94560"), 26);
    top->addWidget(logo);
    top->addStretch();
    top->addWidget(knight);
    v->addLayout(top);

    m_message = new QLabel(startupMessage.isEmpty() ? QStringLiteral("Starting ZEL Chess...") : startupMessage, panel);
    ThemePainter::label(m_message, QStringLiteral("#d7d7e2"), 11);
    m_message->setWordWrap(true);
    v->addWidget(m_message);
    m_bar = new QProgressBar(panel);
    // A thousand steps let a fraction be kept to three decimals.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(10);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background-color: #293552; border: none; border-radius: 5px; }"
                                        "QProgressBar::chunk { background-color: #e94560; border-radius: 5px; }"));
    v->addWidget(m_bar);
    m_status = new QLabel(panel);
    v->addWidget(m_status);
    // step() uses m_bar, m_status and m_message, so this call has to stay below the creation of
    // all three.
    step(0.05, QStringLiteral("Preparing application files..."));

    // Centres the window by subtracting its own middle from the screen's. On a 1920 x 1080 screen
    // at the origin that is (959, 539) - (204, 112) = (755, 427).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// A text that isn't a known key comes back unchanged, so callers can pass either: "startup_ready"
// becomes "Ready.", and "Loading..." stays as it is.
QString SplashScreen::statusText(const QString &keyOrText)
{
    static const QHash<QString, QString> keys = {
        {"startup_preparing", "Preparing application files..."},
        {"startup_game_engine", "Starting the playing engine..."},
        {"startup_analysis_engine", "Starting the analysis engine..."},
        {"startup_reading_settings", "Reading saved settings..."},
        {"startup_loading_book", "Loading selected opening book..."},
        {"startup_loading_personalities", "Loading personalities..."},
        {"startup_building_interface", "Building the interface..."},
        {"startup_ready", "Ready."}};
    return keys.value(keyOrText, keyOrText);
}

void SplashScreen::step(double fraction, const QString &status, const QString &colour)
{
    // Values outside 0 to 1 are limited before scaling: 0.05 gives 50 and 1.7 gives 1000.
    m_bar->setValue(int(std::clamp(fraction, 0.0, 1.0) * 1000));
    m_status->setText(statusText(status));
    ThemePainter::label(m_status, colour.isEmpty() ? QStringLiteral("#ffffff") : colour, 11);
    setWindowTitle(QStringLiteral("Starting ZEL Chess..."));
    // The caller's start-up message stays up during the first tenth, which includes the
    // constructor's own step at 0.05. The first step above 0.1 replaces it with the general text.
    if (m_message->text() != QLatin1String("Starting ZEL Chess...") && fraction > 0.1)
        m_message->setText(QStringLiteral("Starting ZEL Chess..."));
    // Handles pending repaints without returning to the event loop. User input is held back until
    // later, but timers and queued calls can run here, in the middle of the caller's start-up
    // code.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString SplashScreen::status() const
{
    return m_status->text();
}

double SplashScreen::fraction() const
{
    // Reads the bar back, so the result is the clamped value cut to thousandths, not the exact
    // number given to step().
    return m_bar->value() / 1000.0;
}
