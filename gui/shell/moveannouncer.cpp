/*
 * Turns moves and game results into text for a speech engine, in the words of a chosen language. A
 * caller fetches a TtsVocabulary once and passes it with the position before the move; spokenMove
 * builds on english_move_announcement and adds the word for check. The text is plain unless a
 * pause is needed, in which case it is an SSML document, so consumers test it with isSsml or
 * reduce it with toPlainText.
 */
#include "moveannouncer.h"

#include "persistence/languagecatalog.h"

#include <QRegularExpression>

using namespace zel;

namespace MoveAnnouncer {

namespace {
QString squareName(Square s)
{
    // File and rank count from 0: file 4 and rank 3 give "e4".
    return QString(QChar('a' + file_of(s))) + QChar('1' + rank_of(s));
}

QString pieceWord(PieceType pt, const TtsVocabulary &w)
{
    switch (pt) {
    case KING: return w.king;
    case QUEEN: return w.queen;
    case ROOK: return w.rook;
    case BISHOP: return w.bishop;
    case KNIGHT: return w.knight;
    default: return w.piece;
    }
}

QString joinWords(const QStringList &parts)
{
    // Empty parts are dropped before joining, so callers may pass optional words without causing
    // double blanks.
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(QLatin1Char(' '));
}

QString breakTag(int pauseMs)
{
    // A negative pause is raised to 0, as a duration in SSML cannot be negative.
    return QStringLiteral("<break time=\"%1ms\"/>").arg(std::max(0, pauseMs));
}
}  // namespace

QString ssmlLocale(const QString &language)
{
    static const QHash<QString, QString> locales = {{"en", "en-US"}, {"it", "it-IT"}, {"fr", "fr-FR"}, {"de", "de-DE"},
                                                    {"es", "es-ES"}, {"ru", "ru-RU"}, {"ro", "ro-RO"}};
    return locales.value(language.trimmed().toLower(), QStringLiteral("en-US"));
}

TtsVocabulary _tts_move_vocabulary(const QString &language)
{
    // The same normalised code serves both the catalogue lookup and the locale, so " IT " and "it"
    // give equal vocabularies.
    const QString lang = language.trimmed().isEmpty() ? QStringLiteral("en") : language.trimmed().toLower();
    auto word = [&](const char *key) { return LanguageCatalog::instance().tr(lang, QString::fromLatin1(key)); };
    TtsVocabulary w;
    w.language = lang;
    w.locale = ssmlLocale(lang);
    w.king = word("tts_king");
    w.queen = word("tts_queen");
    w.rook = word("tts_rook");
    w.bishop = word("tts_bishop");
    w.knight = word("tts_knight");
    w.piece = word("tts_piece");
    w.takes = word("tts_takes");
    w.promotes = word("tts_promotes");
    w.castle = word("tts_castle");
    w.king_side = word("tts_king_side");
    w.queen_side = word("tts_queen_side");
    w.check = word("tts_check");
    return w;
}

QString ssmlDocument(const QString &locale, const QString &content)
{
    // The content is inserted as it stands, so callers must escape words beforehand and leave
    // their own tags unescaped. Both values are filled in by one call, which keeps a percent
    // marker inside the content from being replaced.
    return QStringLiteral("<speak version=\"1.0\" xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"%1\">%2</speak>")
        .arg(locale, content);
}

bool isSsml(const QString &text)
{
    return text.trimmed().startsWith(QLatin1String("<speak"));
}

// The move must belong to the position before it is played, since the piece, the capture and the
// SAN are all read from there. Castling gives an SSML document; every other move gives plain text,
// left unescaped for the caller.
QString english_move_announcement(const ChessBoard &before, ChessMove move, const TtsVocabulary &w, int pauseMs)
{
    const Position &pos = before.position();
    const Square from = from_sq(move), to = to_sq(move);
    const Piece piece = pos.piece_on(from);
    if (piece == NO_PIECE)
        return squareName(to);
    if (before.isCastling(move)) {
        // The move is stored as the king taking its own rook: the king lands on the g or
        // c file of its rank, whatever the rook's start square.
        const bool kingSide = file_of(to) > file_of(from);
        const Square kingTo = Square(rank_of(from) * 8 + (kingSide ? 6 : 2));
        return ssmlDocument(w.locale, joinWords({w.king, squareName(kingTo)}).toHtmlEscaped() + breakTag(pauseMs)
                                          + joinWords({w.castle, kingSide ? w.king_side : w.queen_side}).toHtmlEscaped());
    }
    const bool capture = before.isCapture(move);
    if (type_of(piece) == PAWN) {
        // A capturing pawn is named by its file, as in "e", the word for takes, "d5"; a quiet pawn
        // move is the bare square.
        QString text = capture ? joinWords({QString(QChar('a' + file_of(from))), w.takes, squareName(to)})
                               : squareName(to);
        if (kind_of(move) == PROMOTION) {
            // The range test relies on the enumeration running from KNIGHT to QUEEN; a value
            // outside it is spoken as a queen.
            const PieceType promo = promotion_type(move);
            text += QStringLiteral(", ") + joinWords({w.promotes, promo >= KNIGHT && promo <= QUEEN ? pieceWord(promo, w) : w.queen});
        }
        return text;
    }
    // The SAN's disambiguation: "Nbd7" -> "b", "R1xe2" -> "1", "Qh4xe1" -> "h4".
    QString san = before.san(move);
    // Check signs must go first, because the next step counts from the end: "Nbd7+" would
    // otherwise yield "bd" instead of "b".
    san.remove(QLatin1Char('+')).remove(QLatin1Char('#'));
    // Cuts off the piece letter in front and the two characters of the target square. "Nf3" leaves
    // nothing, and "Nxd7" leaves "x", which the next line removes.
    QString disambiguation = san.size() > 3 ? san.mid(1, san.size() - 3) : QString();
    disambiguation.remove(QLatin1Char('x')).remove(QLatin1Char('='));
    return joinWords({pieceWord(type_of(piece), w), disambiguation, capture ? w.takes : QString(), squareName(to)});
}

QString spokenMove(const ChessBoard &before, ChessMove move, const TtsVocabulary &w, int pauseMs)
{
    QString text = english_move_announcement(before, move, w, pauseMs);
    // The move is tried on a copy, as the check can be seen only after it is played and the
    // caller's board is constant.
    ChessBoard after = before;
    if (!after.push(move))
        return text;
    // A move that ends the game gets no word for check, so mate is left to the result
    // announcement.
    if (!after.isCheck() || after.outcome().termination != Termination::None)
        return text;
    const QString tail = breakTag(pauseMs) + w.check.toHtmlEscaped();
    if (isSsml(text)) {
        // The addition has to go inside the document, before its closing tag. Its content is
        // escaped already, unlike the plain text below, which is escaped when it is wrapped.
        text.insert(text.lastIndexOf(QLatin1String("</speak>")), tail);
        return text;
    }
    return ssmlDocument(w.locale, text.toHtmlEscaped() + tail);
}

QString english_result_announcement(const QString &language, const QString &result, const QString &termination,
                                    bool playerWon, bool playerLost)
{
    const QString lang = language.trimmed().isEmpty() ? QStringLiteral("en") : language.trimmed().toLower();
    auto word = [&](const QString &key, const TrValues &v = {}) {
        return LanguageCatalog::instance().tr(lang, QStringLiteral("tts_result_") + key, v);
    };
    // Any result other than "1-0" selects black here; the name is used only in the decisive
    // sentences, so a draw is unaffected.
    const QString winner = LanguageCatalog::instance().tr(lang, result == QLatin1String("1-0") ? QStringLiteral("white")
                                                                                               : QStringLiteral("black"));
    const QString t = termination.trimmed().toLower();
    // Picks the sentence by point of view: the player's win is tested first, then the loss. With
    // neither flag set, the neutral sentence names the winner.
    auto decisive = [&](const char *win, const char *lose, const char *other) {
        if (playerWon)
            return word(QString::fromLatin1(win));
        if (playerLost)
            return word(QString::fromLatin1(lose));
        return word(QString::fromLatin1(other), {{"winner", winner}});
    };
    if (t == QLatin1String("resignation") || t == QLatin1String("white resigns") || t == QLatin1String("black resigns"))
        return decisive("you_win_resign", "you_resign", "wins_resign");
    if (t == QLatin1String("time forfeit"))
        return decisive("you_win_time", "you_lose_time", "wins_time");
    if (t == QLatin1String("checkmate"))
        return decisive("you_win_mate", "you_lose_mate", "wins_mate");
    static const QStringList reasons = {"stalemate", "insufficient_material", "fivefold_repetition",
                                        "threefold_repetition", "seventyfive_moves", "fifty_moves"};
    QString key = t;
    // Blanks become underscores to fit the catalogue keys: "Fifty Moves" was lowered to "fifty
    // moves" and is looked up as "fifty_moves".
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Every other termination text, an empty one included, is announced as a draw by agreement.
    if (!reasons.contains(key))
        key = QStringLiteral("agreement");
    // The reason is translated first and then inserted into the translated draw sentence.
    return word(QStringLiteral("draw"), {{"reason", word(key)}});
}

QString toPlainText(const QString &spoken)
{
    if (!isSsml(spoken))
        return spoken;
    QString text = spoken;
    static const QRegularExpression breaks(QStringLiteral("\\s*<break[^>]*/>\\s*"));
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // Pauses must be replaced before the general tag removal, which would delete them and run the
    // words together. A castling text then reads like "King g1, castle king side".
    text.replace(breaks, QStringLiteral(", "));
    text.remove(tags);
    // The ampersand comes last: done first, it would turn "&amp;lt;" into "&lt;" and then wrongly
    // into "<".
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text.trimmed();
}

}  // namespace MoveAnnouncer
