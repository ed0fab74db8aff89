#pragma once
// The career's windows: the progress window (the ten leagues with the player's place, the
// trophy cabinet and the history), the event introduction, the result of an event and
// the two confirmations (a new career, a restart). Read-only views over CareerState; the
// owner (CareerServices) acts on their buttons.

#include "competitions/career.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFrame;

// A league badge: the division's piece (pawn, pawn, knight, knight, bishop, bishop, rook,
// rook, queen, king) from the "Clip" piece font in "#c95833", size × size. Null when the
// font cannot be loaded.
QPixmap careerDivisionBadge(int division, int size, const QString &clipFontFile);
// A trophy: the piece image "w" + letter of the piece set (the "Clip" glyphs for the font
// set), cropped to its visible part and scaled into 54 × 54. Null when it cannot be made.
QPixmap careerTrophyImage(const QString &piece, const QString &assetsDir, const QString &pieceSet);

struct CareerViewData {
    CareerState state;     // active false: no career
    int csr = 0;           // the player's rating
    QString assetsDir;     // for the badges and trophies
    QString pieceSet;      // the active piece set
    CareerTr tr;           // message lookup
};

class CareerProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit CareerProgressWindow(const CareerViewData &view, QWidget *parent = nullptr);

    QLabel *summary() const { return m_summary; }
    const QList<QFrame *> &divisionRows() const { return m_rows; }
    const QList<QFrame *> &trophyCards() const { return m_cards; }
    QPlainTextEdit *historyText() const { return m_history; }
    QPushButton *continueButton() const { return m_continue; }

    // The history box's text, newest first (also used by tests).
    static QString historyText(const CareerState &state, const CareerTr &tr);

signals:
    void continueRequested();

private:
    QLabel *m_summary = nullptr;
    QList<QFrame *> m_rows, m_cards;
    QPlainTextEdit *m_history = nullptr;
    QPushButton *m_continue = nullptr;
};

// The introduction of a new event (modal, 620 × 535); accepted by `career_enter_tournament`.
QDialog *makeCareerIntroDialog(const QJsonObject &event, int csr, const QString &flagsDir, const CareerTr &tr,
                               QWidget *parent);
// The result of a finished event (modal, 500 × 260); accepted by `career_next_event`.
QDialog *makeCareerResultDialog(const QString &outcome, const QString &name, int rank, const CareerTr &tr,
                                QWidget *parent);
// A question with a title, a text and two buttons (refuse, confirm); accepted by confirming.
QDialog *makeCareerQuestion(const QSize &size, const QString &title, const QString &text, const QString &refuse,
                            const QString &confirm, QWidget *parent);
