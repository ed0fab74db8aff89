/*
 * Turns engine scores into move classes, stores those classes in PGN comments and reads them back,
 * and prepares text and coordinates for display. Scores are first brought to centipawns from
 * White's view, with mates as values near MATE_SCORE_BASE, and the loss, gain, summary and chart
 * functions work on that scale. A move's loss and gain pick a row of one class table, whose tag is
 * then the key for colours, counts and the comment command. The apply functions write commands
 * that the comment readers parse again, so both sides of that format must change together. Nothing
 * is kept between calls except constant tables and compiled patterns.
 */
#include "reviewlogic.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// One row of kClasses. The classifiers pick rows by position (0 and 1 by gain, 2 to 6 by rising
// loss, 3 as the fallback), so moving a row changes the class that moves receive.
struct ClassEntry {
    const char *tag;
    const char *label;
    const char *icon;
    const char *badge;
    const char *text;
    const char *background;
};

// Tag, label key, icon, badge fill, move-list text colour and background.
const ClassEntry kClasses[] = {
    {"review_brilliant", "brilliant_move", "!!", "#0d47a1", "#ffffff", "#0d47a1"},
    {"review_perfect", "perfect_move", "!", "#1976d2", "#ffffff", "#1976d2"},
    {"review_best", "best_move", "!", "#2ecc71", "#43d17a", ""},
    {"review_good", "good_move", "+", "#66bb6a", "#7fd48e", ""},
    {"review_inaccuracy", "inaccuracy", "?!", "#f2c94c", "#f2c94c", ""},
    {"review_mistake", "mistake", "?", "#f2994a", "#f2994a", ""},
    {"review_blunder", "blunder", "??", "#e94560", "#e94560", ""},
};

// Exact, case-sensitive match; comment_zelclass lowers its result so that tags read from a comment
// can match here. The pointer refers to the static table and is null for an unknown tag.
const ClassEntry *findClass(const QString &tag)
{
    for (const ClassEntry &e : kClasses)
        if (tag == QLatin1String(e.tag))
            return &e;
    return nullptr;
}

MoveClass toClass(const ClassEntry &e)
{
    return {QString::fromLatin1(e.label), QString::fromLatin1(e.icon), QString::fromLatin1(e.tag)};
}

// "[%eval", blanks, anything up to "]".
const QRegularExpression &anyEvalCommand()
{
    // The leading blanks go with the command, so removing it leaves no gap in the comment's text.
    static const QRegularExpression re(QStringLiteral("\\s*\\[%eval\\s[^\\]]*\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &anyClassCommand()
{
    static const QRegularExpression re(QStringLiteral("\\s*\\[%zelclass[^\\]]*\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &anyBestCommand()
{
    static const QRegularExpression re(QStringLiteral("\\s*\\[%zelbest[^\\]]*\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace

std::optional<int> review_score_to_white_cp(const AnalysisInfo &info, zel::Color sideToMove)
{
    return review_score_to_white_cp(EngineInfo::fromText(info).score, sideToMove);
}

std::optional<int> review_score_to_white_cp(const std::optional<EngineScore> &typed, zel::Color sideToMove)
{
    if (!typed)
        return std::nullopt;
    // "mate 0" is reported in a mated position: the side to move has lost.
    if (typed->isMate() && typed->value == 0)
        return sideToMove == zel::WHITE ? -MATE_SCORE_BASE : MATE_SCORE_BASE;
    // An engine scores from the side to move, so the score is turned to White's view before it
    // becomes one ordered number. A "mate 0" has no sign to turn and must be handled before this
    // line.
    return typed->forWhite(sideToMove == zel::WHITE).ordered(MATE_SCORE_BASE);
}

// Upper limits are inclusive: a loss of 45 is still good, 46 an inaccuracy, 181 a blunder. A
// negative loss counts as best.
MoveClass classify_move_loss(int loss)
{
    if (loss <= 15)
        return toClass(kClasses[2]);
    if (loss <= 45)
        return toClass(kClasses[3]);
    if (loss <= 90)
        return toClass(kClasses[4]);
    if (loss <= 180)
        return toClass(kClasses[5]);
    return toClass(kClasses[6]);
}

// The two top classes need a loss of at most 15 and a clear rise in the mover's evaluation. Black
// moving from +80 to -50 gains 80 - (-50) = 130, which with a loss of 10 is brilliant; a gain from
// 50 to 119 would be perfect. Without both evaluations the loss alone decides, and a missing loss
// counts as 0.
ReviewClassification classify_review_move(std::optional<int> loss, std::optional<int> beforeCp,
                                          std::optional<int> afterCp, zel::Color mover)
{
    const int clamped = std::max(0, loss.value_or(0));
    ReviewClassification out;
    if (beforeCp && afterCp)
        out.gain_cp = mover == zel::WHITE ? *afterCp - *beforeCp : *beforeCp - *afterCp;
    // A jump to or from a mate score would look like a huge gain, so such moves are classed by
    // loss alone, though gain_cp is still filled in.
    const bool noMate = beforeCp && afterCp && !is_mate_score(*beforeCp) && !is_mate_score(*afterCp);
    if (noMate && clamped <= 15 && out.gain_cp >= 120)
        out.cls = toClass(kClasses[0]);
    else if (noMate && clamped <= 15 && out.gain_cp >= 50)
        out.cls = toClass(kClasses[1]);
    else
        out.cls = classify_move_loss(clamped);
    return out;
}

// An unknown tag is shown as a good move, so a comment with a foreign class name still gives a
// usable label and icon.
MoveClass review_display_from_tag(const QString &tag)
{
    const ClassEntry *e = findClass(tag);
    return toClass(e ? *e : kClasses[3]);
}

bool is_known_review_tag(const QString &tag)
{
    return findClass(tag) != nullptr;
}

bool is_doubtful_tag(const QString &tag)
{
    return tag == QLatin1String("review_inaccuracy") || tag == QLatin1String("review_mistake")
           || tag == QLatin1String("review_blunder");
}

QString review_badge_color(const QString &tag)
{
    const ClassEntry *e = findClass(tag);
    return e ? QString::fromLatin1(e->badge) : QStringLiteral("#777777");
}

QString review_text_color(const QString &tag)
{
    const ClassEntry *e = findClass(tag);
    return e ? QString::fromLatin1(e->text) : QString();
}

// An empty result can mean an unknown tag or a class whose row has no background.
QString review_background_color(const QString &tag)
{
    const ClassEntry *e = findClass(tag);
    return e ? QString::fromLatin1(e->background) : QString();
}

bool ReviewRecord::operator==(const ReviewRecord &o) const
{
    return label == o.label && icon == o.icon && tag == o.tag && loss == o.loss && best_move == o.best_move
           && best_san == o.best_san && played_move == o.played_move && evaluation_cp == o.evaluation_cp
           && gain_cp == o.gain_cp && annotations == o.annotations && best_line == o.best_line
           && refutation == o.refutation;
}

int review_move_loss(int bestCp, int afterCp, zel::Color mover)
{
    // With a mate on either side the distance between the two scores says nothing about
    // the move (a defender who walks into a mate that was coming anyway lost nothing,
    // and a move that merely delays a mate is not worth 100000 centipawns): both scores
    // count at most MATE_LOSS_CAP then.
    if (is_mate_score(bestCp) || is_mate_score(afterCp)) {
        bestCp = std::clamp(bestCp, -MATE_LOSS_CAP, MATE_LOSS_CAP);
        afterCp = std::clamp(afterCp, -MATE_LOSS_CAP, MATE_LOSS_CAP);
    }
    // The result is negative when the move scored better than the best line did;
    // classify_review_move and summarize_side count that as 0.
    return mover == zel::WHITE ? bestCp - afterCp : afterCp - bestCp;
}

// Inverse of the encoding in comment_eval_to_cp, where each move of distance takes 100 off
// MATE_SCORE_BASE. A mate in 3 lies 300 below the base, and (300 + 50) / 100 gives 3; the 50
// rounds to the nearest move. The sign tells who mates, and 0 also stands for a score that is no
// mate.
int mate_distance(int whiteCp)
{
    if (!is_mate_score(whiteCp))
        return 0;
    const int moves = (MATE_SCORE_BASE - std::min(std::abs(whiteCp), MATE_SCORE_BASE) + 50) / 100;
    return whiteCp > 0 ? moves : -moves;
}

// Keys are plies counted from 1, with odd ones taken as White's.
SideSummary summarize_side(const ReviewRecords &records, zel::Color side)
{
    SideSummary s;
    qint64 totalLoss = 0;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const bool white = it.key() % 2 == 1;
        if (white != (side == zel::WHITE))
            continue;
        ++s.moves;
        totalLoss += std::max(0, it->loss);
        s.counts[it->tag] += 1;
    }
    if (s.moves > 0) {
        const double mean = double(totalLoss) / s.moves;
        // Each 10 centipawns of mean loss cost one point: losses of 0, 20 and 40 have a mean of 20
        // and give 98. A mean of 1000 or more gives 0. A side without moves keeps the default
        // accuracy.
        s.accuracy = std::clamp(100.0 - mean / 10.0, 0.0, 100.0);
    }
    return s;
}

// Reads the value as White-view centipawns. The whole text up to the bracket must be a number or a
// mate, so "0.35,18" gives nullopt.
std::optional<int> comment_eval_to_cp(const QString &comment)
{
    // The first eval command decides, whatever its form.
    static const QRegularExpression first(QStringLiteral("\\[%eval\\s+([^\\]]*)\\]"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression value(QStringLiteral("^[+#-]?[0-9.]+$"));
    // A mate with its distance and White's sign: "#3" (White mates), "#-3" (Black mates).
    static const QRegularExpression mate(QStringLiteral("^#([+-]?)([0-9]{1,4})$"));
    const QRegularExpressionMatch m = first.match(comment);
    if (!m.hasMatch())
        return std::nullopt;
    const QString v = m.captured(1);
    if (const QRegularExpressionMatch mm = mate.match(v); mm.hasMatch()) {
        const int distance = std::min(mm.captured(2).toInt(), 999);
        const int score = MATE_SCORE_BASE - distance * 100;
        return mm.captured(1) == QLatin1String("-") ? -score : score;
    }
    if (!value.match(v).hasMatch())
        return std::nullopt;
    // Reached by forms the mate pattern refuses, such as "#1.5" or a distance of five digits; they
    // count as a mate for White without a usable distance.
    if (v.contains(QLatin1Char('#')))
        return MATE_SCORE_BASE;
    bool ok = false;
    const double pawns = v.toDouble(&ok);
    if (!ok || !std::isfinite(pawns) || std::abs(pawns) > 1.0e6)
        return std::nullopt;
    // Rounding matters: 0.29 * 100 is slightly below 29 in floating point and would be cut to 28.
    return int(std::lround(pawns * 100.0));
}

std::optional<QString> comment_zelclass(const QString &comment)
{
    static const QRegularExpression re(QStringLiteral("\\[%zelclass ([A-Za-z_]+)\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(comment);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLower();
}

// Checks the spelling of the move, not whether it can be played; record_from_comment tests it
// against the position.
std::optional<QString> comment_zelbest(const QString &comment)
{
    static const QRegularExpression re(QStringLiteral("\\[%zelbest ([a-h][1-8][a-h][1-8][qrbn]?)\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(comment);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLower();
}

QString review_eval_value_text(int whiteCp)
{
    if (is_mate_score(whiteCp))
        return QStringLiteral("#") + QString::number(mate_distance(whiteCp));
    return format_pawns(whiteCp);
}

// Old commands are removed before the new ones are added, so repeated calls do not pile them up.
// "Nice [%eval 0.10]" with 35 and review_best becomes "Nice [%eval +0.35] [%zelclass
// review_best]". A best-move command in the comment stays.
QString apply_eval_note(const QString &comment, int whiteCp, const QString &tag)
{
    QString text = comment;
    text.remove(anyEvalCommand());
    text.remove(anyClassCommand());
    text = text.trimmed();
    text += QStringLiteral(" [%eval ") + review_eval_value_text(whiteCp) + QStringLiteral("] [%zelclass ") + tag
            + QLatin1Char(']');
    return text.trimmed();
}

QString apply_best_move_note(const QString &comment, const QString &bestUci, const QString &noteText)
{
    QString text = comment;
    text.remove(anyBestCommand());
    text = text.trimmed();
    // The readable note is skipped when the comment already contains it, so applying the same note
    // twice adds it once.
    if (!noteText.isEmpty() && !text.contains(noteText))
        text += QLatin1Char(' ') + noteText;
    text += QStringLiteral(" [%zelbest ") + bestUci + QLatin1Char(']');
    return text.trimmed();
}

// The position must be the one before the played move, since the best move is an alternative to
// it. A class or a best move is enough for a record; an evaluation alone is not. Loss and gain are
// not stored in the comment and keep their defaults.
std::optional<ReviewRecord> record_from_comment(const QString &comment, const ChessBoard &before,
                                                const QString &playedUci)
{
    const std::optional<QString> tag = comment_zelclass(comment);
    const std::optional<QString> best = comment_zelbest(comment);
    if (!tag && !best)
        return std::nullopt;
    const MoveClass cls = review_display_from_tag(tag.value_or(QStringLiteral("review_good")));
    ReviewRecord r;
    r.label = cls.label;
    r.icon = cls.icon;
    r.tag = cls.tag;
    r.played_move = playedUci;
    if (best) {
        // A best move that does not parse in this position is dropped, and the rest of the record
        // is kept.
        if (const std::optional<ChessMove> m = before.parseUci(*best)) {
            r.best_move = before.uci(*m);
            r.best_san = before.san(*m);
        }
    }
    r.evaluation_cp = comment_eval_to_cp(comment);
    return r;
}

ReviewRecords restore_review_records(const ChessBoard &start, const QList<MainLineMove> &mainLine)
{
    ReviewRecords out;
    ChessBoard board = start;
    int ply = 0;
    for (const MainLineMove &m : mainLine) {
        ++ply;
        const std::optional<ChessMove> move = board.parseUci(m.uci);
        // Without this move the later positions are unknown, so restoring ends here and keeps the
        // records made so far.
        if (!move)
            break;
        // Must run before the push, because the record needs the position the move was played
        // from. Plies without a record still count, so keys stay aligned with the game.
        if (auto r = record_from_comment(m.comment, board, board.uci(*move)))
            out.insert(ply, *r);
        board.push(*move);
    }
    return out;
}

QString format_pawns(int centipawns)
{
    const double pawns = centipawns / 100.0;
    return (centipawns >= 0 ? QStringLiteral("+") : QString()) + QString::number(pawns, 'f', 2);
}

// Expects a mate score and does not check. The distance is turned to White's view: 3 with Black to
// move gives "M-3".
QString mate_text(const EngineScore &score, zel::Color sideToMove)
{
    int m = score.value;
    if (sideToMove == zel::BLACK)
        m = -m;
    return QStringLiteral("M") + (m >= 0 ? QStringLiteral("+") : QString()) + QString::number(m);
}

QString pv_preview_text(const QString &pv, int limit)
{
    const QString moves = pv.simplified();
    if (moves.isEmpty())
        return QStringLiteral("PV: -");
    const QString full = QStringLiteral("PV: ") + moves;
    if (full.size() <= limit)
        return full;
    // Reserves 4 characters for "PV: " and 6 for " [...]". With a limit of 20, ten characters
    // remain: "e2e4 e7e5 " loses its trailing blank and the result has 19. The cut may fall inside
    // a move, and a limit below 10 still gives the 10 fixed characters.
    const int keep = std::max(0, limit - 4 - 6);
    QString cut = moves.left(keep);
    while (cut.endsWith(QLatin1Char(' ')))
        cut.chop(1);
    return QStringLiteral("PV: ") + cut + QStringLiteral(" [...]");
}

QStringList pv_to_san(const ChessBoard &board, const QString &pv, int maxMoves)
{
    QStringList out;
    ChessBoard b = board;
    const QStringList moves = pv.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &text : moves) {
        if (out.size() >= maxMoves)
            break;
        const std::optional<ChessMove> m = b.parseUci(text);
        if (!m)
            break;
        // SAN depends on the position, so it is taken before the move is played on the copy. The
        // line ends at the first move that does not parse.
        out.push_back(b.san(*m));
        b.push(*m);
    }
    return out;
}

std::optional<QPair<QString, QString>> legal_first_move(const ChessBoard &board, const QString &pv)
{
    const QStringList moves = pv.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (moves.isEmpty())
        return std::nullopt;
    const std::optional<ChessMove> m = board.parseUci(moves.first());
    if (!m)
        return std::nullopt;
    return QPair<QString, QString>(board.uci(*m), board.san(*m));
}

// Screen y grows downwards, so a score good for White lies above the middle. With height 200 and
// scale 100, a score of 50 gives 100 - 42 = 58. Scores beyond the scale stop 42 percent of the
// height from the middle, which is where mates end up.
double chart_point_y(int score, int height, int scale)
{
    // Avoids a division by zero and keeps the clamp's lower bound below its upper one.
    const int m = std::max(1, scale);
    const int s = std::clamp(score, -m, m);
    return height / 2 - 0.42 * height * s / m;
}

// Maps a click to one of n points between side margins of 10 pixels: x = 110 in a width of 220
// with 40 points gives 100 * 40 / 200 = 20. Clicks in the margins go to the first or last point,
// and -1 means there are no points.
int chart_click_index(double x, int width, int n)
{
    if (n <= 0)
        return -1;
    const int idx = int((x - 10) * n / std::max(1, width - 20));
    return std::clamp(idx, 0, n - 1);
}

// The largest absolute evaluation, but at least 100, so a nearly level game is not stretched over
// the full height.
int chart_scale(const ReviewRecords &records)
{
    // Mate scores do not set the scale: they are drawn at its edge.
    int m = 100;
    for (const ReviewRecord &r : records)
        if (r.evaluation_cp && !is_mate_score(*r.evaluation_cp))
            m = std::max(m, std::abs(*r.evaluation_cp));
    return m;
}
