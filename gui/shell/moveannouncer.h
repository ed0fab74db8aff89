#pragma once
// Spoken move and result announcements, built from the speech language's catalogue
// words. Pure text building (no synthesizer): the speech manager says what these return.

#include "rules/chessboard.h"

#include <QString>

// The chess words of one speech language and its SSML locale.
struct TtsVocabulary {
    QString language = QStringLiteral("en");
    QString locale = QStringLiteral("en-US");
    QString king, queen, rook, bishop, knight, piece, takes, promotes, castle, king_side, queen_side, check;
};

namespace MoveAnnouncer {
// "en" -> "en-US", "it" -> "it-IT", fr, de, es, ru, ro likewise; any other -> "en-US".
QString ssmlLocale(const QString &language);
// The words of language (default "en") from the process-wide language catalogue.
TtsVocabulary _tts_move_vocabulary(const QString &language);

// The announcement of move on board (the position before the move): plain text, or an
// SSML document for castling (pauseMs is the break between king and castle words).
QString english_move_announcement(const ChessBoard &before, ChessMove move, const TtsVocabulary &words, int pauseMs);
// What announce_move says: the announcement plus a pause and the check word when the
// move gives check without ending the game (the board is the position before the move).
QString spokenMove(const ChessBoard &before, ChessMove move, const TtsVocabulary &words, int pauseMs);

// The result sentence: termination is the game's termination text ("checkmate",
// "time forfeit", "resignation", "threefold repetition", ...), result "1-0"/"0-1"/...
QString english_result_announcement(const QString &language, const QString &result, const QString &termination,
                                    bool playerWon, bool playerLost);

// An SSML document of the given locale around already escaped content.
QString ssmlDocument(const QString &locale, const QString &content);
// True when text is an SSML document (begins, after blanks, with "<speak").
bool isSsml(const QString &text);
// What a listener hears, as plain text: tags removed, a break becomes ", ".
QString toPlainText(const QString &spoken);
}  // namespace MoveAnnouncer
