/*
 * Runs a sequential probability ratio test on the games between two engines and writes the
 * per-pairing statistics of an event. sprtCountsOf reduces a tournament to counts of results,
 * single games or pairs of games, from the first engine's view; sprtLlr turns these into a
 * log-likelihood ratio, and sprtDecision compares it with the two bounds. Counts are indexed by
 * doubled points throughout: 0 to 2 for a game, 0 to 4 for a pair. Nothing is kept between calls,
 * so the result is worked out afresh from the whole state.
 */
#include "sprt.h"

#include "customtournament.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Mean and variance belong to one sample, which is a game's score or a pair's average score per
// game; n is the number of samples after the floor in moments.
struct Moments {
    double n = 0, mean = 0, variance = 0;
};

template <size_t N>
Moments moments(const std::array<double, N> &counts, const std::array<double, N> &scores)
{
    Moments m;
    std::array<double, N> c{};
    for (size_t i = 0; i < N; ++i) {
        // The floor keeps the variance above 0 when all results are alike. Ten wins and nothing
        // else become 0.001, 0.001 and 10, with a variance of about 0.000125, so sprtLlr can still
        // divide by it.
        c[i] = std::max(counts[i], 1e-3);
        m.n += c[i];
    }
    for (size_t i = 0; i < N; ++i)
        m.mean += c[i] / m.n * scores[i];
    for (size_t i = 0; i < N; ++i)
        m.variance += c[i] / m.n * (scores[i] - m.mean) * (scores[i] - m.mean);
    return m;
}

// Expected score at an Elo lead: 0 gives 0.5, 400 gives 1 / 1.1, about 0.909.
double logisticScore(double elo)
{
    return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0));
}

}  // namespace

// With alpha and beta both 0.05 this is log(0.05 / 0.95), about -2.944, and the upper bound is
// +2.944. parse keeps both below 0.5, so the lower bound is negative and the upper one positive.
double SprtParameters::lowerBound() const
{
    return std::log(beta / (1.0 - alpha));
}

double SprtParameters::upperBound() const
{
    return std::log((1.0 - beta) / alpha);
}

QJsonObject SprtParameters::toJson() const
{
    return {{"elo0", elo0}, {"elo1", elo1}, {"alpha", alpha}, {"beta", beta}, {"model", modelName()}};
}

std::optional<SprtParameters> SprtParameters::fromJson(const QJsonObject &o)
{
    // An empty object means no test at all, whereas a partly filled one gets a default for each
    // missing number.
    if (o.isEmpty())
        return std::nullopt;
    SprtParameters p;
    p.elo0 = o.value("elo0").toDouble();
    p.elo1 = o.value("elo1").toDouble(5);
    p.alpha = o.value("alpha").toDouble(0.05);
    p.beta = o.value("beta").toDouble(0.05);
    // Any text but "logistic", a missing one included, selects the normalized model.
    p.model = o.value("model").toString() == QLatin1String("logistic") ? Model::Logistic : Model::Normalized;
    return p;
}

std::optional<SprtParameters> SprtParameters::parse(const QStringList &words, QString *error)
{
    SprtParameters p;
    bool have0 = false, have1 = false;
    for (const QString &w : words) {
        const qsizetype eq = w.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? w.left(eq) : w, value = eq > 0 ? w.mid(eq + 1) : QString();
        bool ok = false;
        const double v = value.toDouble(&ok);
        // Handled before ok is looked at, since a model name is not a number and would fail the
        // check below.
        if (key == QLatin1String("model")) {
            if (value == QLatin1String("logistic"))
                p.model = Model::Logistic;
            else if (value == QLatin1String("normalized"))
                p.model = Model::Normalized;
            else {
                *error = QStringLiteral("-sprt model=\"%1\": logistic or normalized").arg(value);
                return std::nullopt;
            }
            continue;
        }
        if (key != QLatin1String("elo0") && key != QLatin1String("elo1") && key != QLatin1String("alpha")
            && key != QLatin1String("beta")) {
            *error = QStringLiteral("-sprt: unknown key \"%1\" (elo0= elo1= alpha= beta= model=)").arg(key);
            return std::nullopt;
        }
        const bool probability = key == QLatin1String("alpha") || key == QLatin1String("beta");
        if (!ok || !std::isfinite(v) || (probability && (v <= 0 || v >= 0.5)) || (!probability && std::abs(v) > 2000)) {
            *error = QStringLiteral("-sprt %1=\"%2\": %3").arg(key, value,
                                                               probability ? QStringLiteral("a number above 0 and below 0.5")
                                                                           : QStringLiteral("an Elo from -2000 to 2000"));
            return std::nullopt;
        }
        if (key == QLatin1String("elo0"))
            p.elo0 = v, have0 = true;
        else if (key == QLatin1String("elo1"))
            p.elo1 = v, have1 = true;
        else if (key == QLatin1String("alpha"))
            p.alpha = v;
        else
            p.beta = v;
    }
    if (!have0 || !have1) {
        *error = QStringLiteral("-sprt needs elo0= and elo1=");
        return std::nullopt;
    }
    // With equal values m1 - m0 in sprtLlr would be 0 and the ratio would stay at 0 whatever the
    // results.
    if (!(p.elo1 > p.elo0)) {
        *error = QStringLiteral("-sprt: elo1 must be above elo0");
        return std::nullopt;
    }
    return p;
}

int SprtCounts::pairCount() const
{
    double n = 0;
    for (double c : pairs)
        n += c;
    return int(n);
}

int SprtCounts::gameCount() const
{
    return int(games[0] + games[1] + games[2]);
}

// Uses the pairs as soon as there is one and ignores the single games then. The ratio is the
// normal approximation: positive when the mean lies above the midpoint of the two hypotheses'
// scores, negative below it.
double sprtLlr(const SprtParameters &p, const SprtCounts &c)
{
    const bool paired = c.pairCount() > 0;
    // Without this the floored counts would pass for a tiny sample and give a value slightly off
    // 0.
    if (!paired && c.gameCount() == 0)
        return 0.0;
    const Moments m = paired ? moments<5>(c.pairs, {0.0, 0.25, 0.5, 0.75, 1.0}) : moments<3>(c.games, {0.0, 0.5, 1.0});
    if (m.variance <= 0)
        return 0.0;
    double m0, m1;
    if (p.model == SprtParameters::Model::Logistic) {
        m0 = logisticScore(p.elo0);
        m1 = logisticScore(p.elo1);
    } else {
        // A pair's score averages two games, so its variance is doubled to get that of one game.
        // Normalized Elo is measured in units of this sigma, so m0 and m1 shift with the results
        // seen, unlike in the logistic model.
        const double gameSigma = paired ? std::sqrt(2.0 * m.variance) : std::sqrt(m.variance);
        const double perNelo = std::log(10.0) / 800.0;
        m0 = 0.5 + p.elo0 * perNelo * gameSigma;
        m1 = 0.5 + p.elo1 * perNelo * gameSigma;
    }
    // Example in the normalized model with elo0=0 and elo1=5: 1000 single games scoring exactly
    // 0.5 lie just below the midpoint and give about -0.10, far from either bound.
    return m.n * (m1 - m0) * (2.0 * m.mean - m0 - m1) / (2.0 * m.variance);
}

// Reaching a bound exactly is enough to decide.
SprtDecision sprtDecision(const SprtParameters &p, double llr)
{
    if (llr >= p.upperBound())
        return SprtDecision::H1;
    if (llr <= p.lowerBound())
        return SprtDecision::H0;
    return SprtDecision::Continue;
}

QString sprtText(const SprtParameters &p, const SprtCounts &c)
{
    const double llr = sprtLlr(p, c);
    const SprtDecision d = sprtDecision(p, llr);
    QString counts;
    if (c.pairCount() > 0)
        counts = QStringLiteral("%1 pairs: %2 %3 %4 %5 %6")
                     .arg(c.pairCount())
                     .arg(c.pairs[0])
                     .arg(c.pairs[1])
                     .arg(c.pairs[2])
                     .arg(c.pairs[3])
                     .arg(c.pairs[4]);
    else
        counts = QStringLiteral("%1 games: %2 W %3 D %4 L").arg(c.gameCount()).arg(c.games[2]).arg(c.games[1]).arg(c.games[0]);
    return QStringLiteral("SPRT: LLR %1 (%2, %3) [%4, %5] %6, %7%8")
        .arg(llr, 0, 'f', 3)
        .arg(p.lowerBound(), 0, 'f', 3)
        .arg(p.upperBound(), 0, 'f', 3)
        .arg(p.elo0, 0, 'f', 2)
        .arg(p.elo1, 0, 'f', 2)
        .arg(p.modelName(), counts,
             d == SprtDecision::H1   ? QStringLiteral(" - H1 accepted")
             : d == SprtDecision::H0 ? QStringLiteral(" - H0 accepted")
                                     : QString());
}

// Walks the rounds in order and counts a's results against b. When paired, each two successive
// games of these engines form a pair, whatever other games lie between them, so the order of the
// rounds decides which games belong together.
SprtCounts sprtCountsOf(const TournamentState &state, const QString &a, const QString &b, bool paired)
{
    SprtCounts c;
    bool open = false;   // the first game of a pair was seen
    double first = -1;   // a's points in it (-1: unfinished)
    for (const TournamentRound &round : state.rounds)
        for (const TournamentPairing &p : round) {
            if (p.bye || !p.black || !((p.white == a && *p.black == b) || (p.white == b && *p.black == a)))
                continue;
            double points = -1;
            if (p.finished()) {
                const QString &r = *p.result;
                // Comparing the two truths covers both colours: a scores 1 as White with "1-0",
                // and as Black when the result is not "1-0".
                points = r == QLatin1String("1/2-1/2") ? 0.5 : (r == QLatin1String("1-0")) == (p.white == a) ? 1.0 : 0.0;
            }
            if (!paired) {
                if (points >= 0)
                    c.games[int(points * 2)] += 1;
                continue;
            }
            // An unfinished game still takes its place in the pair. Skipping it would join the
            // second game of one pair to the first of the next and shift all that follow.
            if (!open) {
                open = true;
                first = points;
                continue;
            }
            // Counted only with both games finished: a win and a draw make 1.5 points, index 3. A
            // last game without a partner is dropped.
            if (first >= 0 && points >= 0)
                c.pairs[int((first + points) * 2)] += 1;
            open = false;
        }
    return c;
}

// Writes one line for each two engines that have a finished game against each other, from the view
// of the one listed first.
QString pairStatisticsText(const TournamentState &state, bool paired)
{
    // The engines in the event's order (else in the order of their first game).
    QStringList names;
    for (const TournamentPlayer &p : state.players)
        names << p.id;
    for (const TournamentRound &round : state.rounds)
        for (const TournamentPairing &p : round)
            if (!p.bye && p.black)
                for (const QString &n : {p.white, *p.black})
                    if (!names.contains(n))
                        names << n;
    QStringList lines;
    for (int i = 0; i < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j) {
            const SprtCounts games = sprtCountsOf(state, names[i], names[j], false);
            const int n = games.gameCount();
            if (n == 0)
                continue;
            const int w = int(games.games[2]), d = int(games.games[1]), l = int(games.games[0]);
            const double score = (w + 0.5 * d) / n;
            const SprtCounts pairs = paired ? sprtCountsOf(state, names[i], names[j], true) : SprtCounts();
            const bool penta = pairs.pairCount() > 0;
            // One game's variance: from the pairs when there are any, else from the games.
            double mean = 0, variance = 0;
            if (penta) {
                const double scores[] = {0, 0.25, 0.5, 0.75, 1};
                for (int k = 0; k < 5; ++k)
                    mean += pairs.pairs[k] * scores[k] / pairs.pairCount();
                for (int k = 0; k < 5; ++k)
                    variance += pairs.pairs[k] * (scores[k] - mean) * (scores[k] - mean) / pairs.pairCount();
                // Same step as in sprtLlr, from a pair's average to one game. The counts are not
                // floored here, so equal results throughout leave a variance of 0.
                variance *= 2;
            } else {
                const double scores[] = {0, 0.5, 1};
                mean = score;
                for (int k = 0; k < 3; ++k)
                    variance += games.games[k] * (scores[k] - mean) * (scores[k] - mean) / n;
            }
            // Inverse of the factor in sprtLlr, about 347.4. With 60 wins, 20 draws and 20 losses
            // the score is 0.7 and sigma 0.4, so nElo is 0.2 / 0.4 × 347.4, about 173.7, and its
            // margin 1.96 × 347.4 / 10, about 68.1.
            const double perNt = 800.0 / std::log(10.0);
            // Losses come before draws in this call, as they do in the printed line.
            const EloEstimate e = eloEstimate(w, l, d);
            auto num = [](double v) {
                return std::isinf(v) ? QString(v > 0 ? "inf" : "-inf") : std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'f', 1);
            };
            // A variance of 0 would divide by zero, so nElo becomes NaN, which num prints as "-".
            // The nElo margin counts only the games of complete pairs when pairs are used, while
            // the result, score and Elo cover every finished game.
            QString line = QStringLiteral("%1 vs %2: %3 - %4 - %5  [%6] %7  Elo %8 +/- %9  LOS %10%  nElo %11 +/- %12")
                               .arg(names[i], names[j])
                               .arg(w)
                               .arg(l)
                               .arg(d)
                               .arg(score, 0, 'f', 3)
                               .arg(n)
                               .arg(num(e.elo), num(e.error95))
                               .arg(e.los * 100, 0, 'f', 1)
                               .arg(num(variance > 0 ? (mean - 0.5) / std::sqrt(variance) * perNt
                                                     : std::numeric_limits<double>::quiet_NaN()),
                                    num(1.96 * perNt / std::sqrt(double(penta ? 2 * pairs.pairCount() : n))));
            if (penta)
                line += QStringLiteral("  Ptnml(0-2) [%1, %2, %3, %4, %5]")
                            .arg(pairs.pairs[0])
                            .arg(pairs.pairs[1])
                            .arg(pairs.pairs[2])
                            .arg(pairs.pairs[3])
                            .arg(pairs.pairs[4]);
            lines << line;
        }
    return lines.join(QLatin1Char('\n'));
}
