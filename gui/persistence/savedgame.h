#pragma once
// Saved games (".gam", also ".sav"): a JSON snapshot of an unfinished game against the
// engine or between two people, restored later. This file builds the document and checks
// a loaded one completely before anything is restored, so that a refused file changes
// nothing. Pure functions, any thread.

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace savedgame {

inline const QString kFormat = QStringLiteral("ZEL Chess saved game");
constexpr int kFormatVersion = 1;

// Why a file was refused: the message key to show, and for saved_game_error the reason
// that fills its {error} placeholder.
struct Refusal {
    QString key;     // saved_game_invalid, saved_game_wrong_profile, save_game_human_only, saved_game_error
    QString reason;  // English detail ("Invalid Chess960 index", a JSON error, ...) for the log
    // The detail as a message key of the catalogues (empty: the detail is technical, such
    // as a JSON error, and is shown as it is), with the parser's words in {detail}.
    QString reasonKey;
    QString detail;
};

// The checked content of a saved game, with the numbers brought into range.
struct Restorable {
    QJsonObject game;                    // the "game" object as stored
    QString fen;
    QStringList moveHistory;
    QMap<int, qint64> clocks;            // move_clock_history, keys as plies
    QMap<int, QJsonObject> moveInfo;     // move_uci_info
    qint64 baseWhiteTimeMs = 0, incrementMs = 0, baseIncrementMs = 0, delayMs = 0;
    qint64 whiteTimeMs = 0, blackTimeMs = 0;
    int turnToleranceMs = 0;             // 0 ... 10000
    QString gameMode, timeControlMode;   // "simple", "phases", "delay", "bronstein", "hourglass"
    bool chess960 = false;
    std::optional<int> chess960Index;
    QString chess960StartFen;
    QString tournamentKind;              // "", "preset" or "custom"
    QJsonObject tournamentState, tournamentPending;
    QJsonValue careerState;
};

// Parses and checks the file's bytes for the active profile.
std::optional<Restorable> check(const QByteArray &bytes, const QString &activeProfile, Refusal *refusal);

// The document to write: format, version, saved_at, profile, game, tournament copies
// (every rating key removed at any depth) and the career copy (null when absent).
QJsonObject makeDocument(const QString &profileId, const QJsonObject &game, const QString &tournamentKind,
                         const QJsonObject &tournamentState, const QJsonObject &tournamentPending,
                         const QJsonValue &careerState, const QDateTime &savedAt);
// Removes rating, rating_before, rating_after and rating_delta keys at any depth.
QJsonValue withoutRatings(const QJsonValue &value);
// White_vs_Black_Rated_2026_12_14.gam (names made safe).
QString suggestedFileName(const QString &white, const QString &black, bool rated, const QDate &date);

}  // namespace savedgame
