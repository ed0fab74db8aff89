#pragma once
// A clock plate above or below the board: turn mark, flag, name, rating, captured
// pieces and the remaining time.

#include <QFrame>
#include <QPixmap>

#include <functional>

class QLabel;

class ClockWidget : public QFrame {
    Q_OBJECT
public:
    // color: the plate's text colour ("#ffffff" for White, "#e94560" for Black).
    ClockWidget(const QString &color, const QString &playerName, QWidget *parent = nullptr);

    void set_time(qint64 ms);
    void set_active(bool active);
    void update_name(const QString &name, const QString &symbol, const QString &rating, const QString &country,
                     const QPixmap &flag);
    void set_captured_pieces(const QString &symbols);
    // A short note on the time control beside the time (a delay, an hourglass); empty hides it.
    void set_control_note(const QString &note);
    void set_selection_callback(std::function<void()> cb);

    qint64 remaining_ms() const { return m_remaining; }
    bool is_active() const { return m_active; }
    QString time_text() const;
    QString player_name() const { return m_name; }

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    QString m_color;
    QString m_name, m_symbol, m_rating, m_country;
    qint64 m_remaining = 300000;
    bool m_active = false;
    std::function<void()> m_callback;
    QLabel *m_mark, *m_flag, *m_nameLabel, *m_ratingLabel, *m_capturedSep, *m_captured, *m_arrow, *m_clockSymbol, *m_time, *m_note;
};
