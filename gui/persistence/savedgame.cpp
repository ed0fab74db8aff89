/*
 * Turns an unfinished chess game into a JSON document and turns such a document back into checked
 * values. makeDocument assembles the keys that check later reads, and strips rating fields from
 * the tournament and career parts on the way. check fills a local Restorable and goes from quick
 * tests (JSON, format, profile) to a full replay of the move list; the first failed test ends it
 * through refuse. Clock settings that are missing or out of range are replaced or clamped instead.
 * Files are not touched here: bytes and values come in, results go out.
 */
#include "savedgame.h"

#include "pgnexport.h"
#include "rules/chessboard.h"
#include "base/strictjson.h"

#include <QJsonArray>

#include <cmath>

namespace savedgame {

namespace {

// Lets a failed test in check end with a single return statement. The whole Refusal is
// overwritten, so arguments left out become empty texts. A null out means that the caller does not
// want the reason.
std::optional<Restorable> refuse(Refusal *out, const QString &key, const QString &reason = {},
                                 const QString &reasonKey = {}, const QString &detail = {})
{
    if (out)
        *out = {key, reason, reasonKey, detail};
    return std::nullopt;
}

// Takes JSON numbers without a fraction: 5 and 5.0 pass, 5.5 and the text "5" do not.
std::optional<qint64> integer(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The limit lies just under 2^53 (about 9.007e15), up to which a double holds each integer
    // exactly, so the cast below loses nothing.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

// {"1": ..., "2": ...} with integer keys; false when a key is not a ply number.
template <typename Fn>
bool forEachPly(const QJsonValue &value, Fn fn)
{
    // A missing or null map counts as one without entries, since per-move data is optional.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        // Keys are texts, so "10" can come before "2": fn must not rely on ply order. The callers
        // below insert into a QMap, which sorts by number.
        const int ply = it.key().trimmed().toInt(&ok);
        if (!ok || ply < 1 || !fn(ply, it.value()))
            return false;
    }
    return true;
}

}  // namespace

// Returns the content only when each test has passed; a half-filled Restorable is dropped with the
// local r. refusal may be null.
std::optional<Restorable> check(const QByteArray &bytes, const QString &activeProfile, Refusal *refusal)
{
    QString why;
    const auto doc = parseStrictJson(bytes, &why);
    // The parser's words go out without a reasonKey, which marks them as technical text to show as
    // it is.
    if (!doc)
        return refuse(refusal, QStringLiteral("saved_game_error"), why);
    if (!doc->isObject())
        return refuse(refusal, QStringLiteral("saved_game_invalid"));
    const QJsonObject root = doc->object();
    if (root.value(QStringLiteral("format")).toString() != kFormat)
        return refuse(refusal, QStringLiteral("saved_game_invalid"));
    const QString profile = root.value(QStringLiteral("profile_id")).toString();
    // A document without a profile id is accepted for whichever profile is active.
    if (!profile.isEmpty() && profile != activeProfile)
        return refuse(refusal, QStringLiteral("saved_game_wrong_profile"));
    // A missing or wrongly typed "game" becomes an empty object here and is refused by the empty
    // position test just below.
    const QJsonObject game = root.value(QStringLiteral("game")).toObject();
    Restorable r;
    r.game = game;
    r.fen = game.value(QStringLiteral("fen")).toString().trimmed();
    if (r.fen.isEmpty())
        return refuse(refusal, QStringLiteral("saved_game_invalid"), QStringLiteral("Missing position"));
    r.gameMode = game.value(QStringLiteral("game_mode")).toString();
    if (r.gameMode != QLatin1String("human_vs_zel") && r.gameMode != QLatin1String("human_vs_human"))
        return refuse(refusal, QStringLiteral("save_game_human_only"));

    // A missing kind reads as empty text, which stands for a game outside a tournament.
    r.tournamentKind = root.value(QStringLiteral("tournament_kind")).toString();
    if (!r.tournamentKind.isEmpty() && r.tournamentKind != QLatin1String("preset")
        && r.tournamentKind != QLatin1String("custom"))
        return refuse(refusal, QStringLiteral("saved_game_invalid"), QStringLiteral("Unknown tournament kind"));
    r.tournamentState = root.value(QStringLiteral("tournament_state")).toObject();
    r.tournamentPending = root.value(QStringLiteral("tournament_pending")).toObject();
    // Kept as a raw value, so that null, which makeDocument writes when there is no career copy,
    // stays different from an empty object.
    r.careerState = root.value(QStringLiteral("career_state"));

    // Chess960: the index, the start position and the current position must agree.
    r.chess960 = game.value(QStringLiteral("chess960")).toBool();
    if (r.chess960) {
        const QJsonValue index = game.value(QStringLiteral("chess960_index"));
        // The index is optional: missing or null leaves chess960Index unset. When present it must
        // be a whole number, as the 960 start positions are numbered from 0 to 959.
        if (!index.isNull() && !index.isUndefined()) {
            const auto n = integer(index);
            if (!n)
                return refuse(refusal, QStringLiteral("saved_game_error"), QStringLiteral("Invalid Chess960 index"),
                              QStringLiteral("saved_game_reason_chess960_index"));
            if (*n < 0 || *n > 959)
                return refuse(refusal, QStringLiteral("saved_game_error"),
                              QStringLiteral("Chess960 index must be between 0 and 959"),
                              QStringLiteral("saved_game_reason_chess960_index"));
            r.chess960Index = int(*n);
        }
        r.chess960StartFen = game.value(QStringLiteral("chess960_starting_fen")).toString().trimmed();
        if (r.chess960StartFen.isEmpty())
            return refuse(refusal, QStringLiteral("saved_game_error"), QStringLiteral("Missing Chess960 starting FEN"),
                          QStringLiteral("saved_game_reason_chess960_start"));
        if (!ChessBoard::isValidFen(r.chess960StartFen, true))
            return refuse(refusal, QStringLiteral("saved_game_error"), QStringLiteral("Invalid Chess960 starting FEN"),
                          QStringLiteral("saved_game_reason_chess960_start"));
        if (!ChessBoard::isValidFen(r.fen, true))
            return refuse(refusal, QStringLiteral("saved_game_error"), QStringLiteral("Invalid Chess960 position"),
                          QStringLiteral("saved_game_reason_position"), QStringLiteral("Chess960"));
    } else if (!ChessBoard::isValidFen(r.fen, false, &why)) {
        // The board's explanation is passed twice: inside the English reason, and alone as the
        // detail for the translated message.
        return refuse(refusal, QStringLiteral("saved_game_error"), QStringLiteral("Invalid position: ") + why,
                      QStringLiteral("saved_game_reason_position"), why);
    }

    const QJsonValue history = game.value(QStringLiteral("move_history"));
    if (!history.isUndefined() && !history.isNull() && !history.isArray())
        return refuse(refusal, QStringLiteral("saved_game_invalid"), QStringLiteral("Invalid move history"));
    for (const QJsonValue &m : history.toArray()) {
        const QString text = m.toString();
        // UCI moves have four characters ("e2e4"), or five with a promotion piece ("e7e8q"). Only
        // the length is tested here; the replay below finds moves that make no sense.
        if (!m.isString() || (text.size() != 4 && text.size() != 5))
            return refuse(refusal, QStringLiteral("saved_game_invalid"), QStringLiteral("Invalid move history"));
        r.moveHistory << text;
    }
    // The moves are replayed from the start: they must be legal and lead to the saved
    // position (the board and the move list would disagree otherwise).
    if (!r.moveHistory.isEmpty()) {
        // Without moves this block is skipped and the saved position is taken as it stands.
        // Otherwise the replay begins at the default board, or at the stored start position for
        // Chess960.
        ChessBoard replay;
        if (r.chess960)
            if (auto start = ChessBoard::fromFen(r.chess960StartFen, true))
                replay = *start;
        // Stops at the first move the board rejects. The message counts from 1, so index 0 is
        // reported as move 1.
        for (qsizetype i = 0; i < r.moveHistory.size(); ++i)
            if (!replay.pushUci(r.moveHistory[i]))
                return refuse(refusal, QStringLiteral("saved_game_invalid"),
                              QStringLiteral("Move %1 (%2) of the move history is not legal").arg(i + 1).arg(r.moveHistory[i]));
        // The saved position is parsed and written out again, so both sides of the comparison come
        // from ChessBoard::fen() and not from the file's own spelling.
        const auto saved = ChessBoard::fromFen(r.fen, r.chess960);
        // Keeps the first four FEN fields: pieces, side to move, castling and en passant. The two
        // counters are left out, so endings "w - - 12 40" and "w - - 0 1" compare as equal.
        const auto position = [](const QString &fen) { return fen.section(QLatin1Char(' '), 0, 3); };
        if (!saved || position(saved->fen()) != position(replay.fen()))
            return refuse(refusal, QStringLiteral("saved_game_invalid"),
                          QStringLiteral("The move history does not lead to the saved position"));
    }
    // A whole number is stored. Another number, such as 1500.5, is skipped but tolerated, so that
    // ply has no clock entry; a value that is not a number refuses the file.
    const bool clocksOk = forEachPly(game.value(QStringLiteral("move_clock_history")), [&](int ply, const QJsonValue &v) {
        const auto ms = integer(v);
        if (ms)
            r.clocks.insert(ply, *ms);
        return ms.has_value() || v.isDouble();
    });
    // A value that is not an object is inserted as an empty one first, but the false returned
    // after it refuses the file, so that entry does not get out.
    const bool infoOk = forEachPly(game.value(QStringLiteral("move_uci_info")), [&](int ply, const QJsonValue &v) {
        r.moveInfo.insert(ply, v.toObject());
        return v.isObject();
    });
    if (!clocksOk || !infoOk)
        return refuse(refusal, QStringLiteral("saved_game_invalid"), QStringLiteral("Invalid per-move data"));

    // Falls back when the key is missing, is not a number, has a fraction or is too large, so
    // these fields cannot cause a refusal.
    const auto ms = [&](const char *key, qint64 fallback) {
        return integer(game.value(QLatin1String(key))).value_or(fallback);
    };
    // The order counts, because later lines use earlier results as fallbacks. If the base time is
    // stored as 200 it becomes 1000, and a missing clock for White or Black then starts at 1000
    // too.
    r.baseWhiteTimeMs = std::max<qint64>(1000, ms("base_white_time_ms", 300000));
    r.incrementMs = std::max<qint64>(0, ms("increment_ms", 0));
    r.baseIncrementMs = std::max<qint64>(0, ms("base_increment_ms", r.incrementMs));
    r.whiteTimeMs = std::max<qint64>(0, ms("white_time_ms", r.baseWhiteTimeMs));
    r.blackTimeMs = std::max<qint64>(0, ms("black_time_ms", r.baseWhiteTimeMs));
    // Clamped as a 64-bit value before the cast to int, so 5000000000 ends as 10000 and does not
    // overflow.
    r.turnToleranceMs = int(std::clamp<qint64>(ms("clock_turn_tolerance_ms", 0), 0, 10000));
    r.timeControlMode = game.value(QStringLiteral("time_control_mode")).toString(QStringLiteral("simple"));
    // An unknown mode becomes "simple", as does a missing one, and the game can still be restored.
    static const QStringList modes{QStringLiteral("simple"), QStringLiteral("phases"), QStringLiteral("delay"),
                                   QStringLiteral("bronstein"), QStringLiteral("hourglass")};
    if (!modes.contains(r.timeControlMode))
        r.timeControlMode = QStringLiteral("simple");
    // At most one hour.
    r.delayMs = std::clamp<qint64>(ms("delay_ms", 0), 0, 3600000);
    return r;
}

// Rebuilds objects and arrays recursively and returns other values unchanged; the input is not
// modified. A matching key goes together with its whole value, and the match is exact. {"name":
// "A", "rating": 1500, "games": [{"rating_delta": 8, "moves": 40}]} becomes {"name": "A", "games":
// [{"moves": 40}]}.
QJsonValue withoutRatings(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString &k = it.key();
            if (k == QLatin1String("rating") || k == QLatin1String("rating_before") || k == QLatin1String("rating_after")
                || k == QLatin1String("rating_delta"))
                continue;
            out.insert(k, withoutRatings(it.value()));
        }
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(withoutRatings(v));
        return out;
    }
    return value;
}

// The key names must stay in step with those that check reads. game goes in unfiltered, so rating
// keys inside it are kept.
QJsonObject makeDocument(const QString &profileId, const QJsonObject &game, const QString &tournamentKind,
                         const QJsonObject &tournamentState, const QJsonObject &tournamentPending,
                         const QJsonValue &careerState, const QDateTime &savedAt)
{
    QJsonObject doc;
    doc[QStringLiteral("format")] = kFormat;
    doc[QStringLiteral("format_version")] = kFormatVersion;
    doc[QStringLiteral("saved_at")] = savedAt.toString(Qt::ISODate);
    doc[QStringLiteral("profile_id")] = profileId;
    doc[QStringLiteral("game")] = game;
    doc[QStringLiteral("tournament_kind")] = tournamentKind;
    doc[QStringLiteral("tournament_state")] = withoutRatings(tournamentState);
    doc[QStringLiteral("tournament_pending")] = withoutRatings(tournamentPending);
    // The career copy belongs to preset tournaments; for another kind, or when careerState is not
    // an object, a default QJsonValue is written, which is null.
    doc[QStringLiteral("career_state")] =
        tournamentKind == QLatin1String("preset") && careerState.isObject() ? withoutRatings(careerState) : QJsonValue();
    return doc;
}

// The date has no time of day, so the same players, rated flag and day give the same name again.
QString suggestedFileName(const QString &white, const QString &black, bool rated, const QDate &date)
{
    return pgn::safeFileNamePart(white) + QStringLiteral("_vs_") + pgn::safeFileNamePart(black) + QLatin1Char('_')
         + (rated ? QStringLiteral("Rated") : QStringLiteral("Unrated")) + QLatin1Char('_')
         + date.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".gam");
}

}  // namespace savedgame
