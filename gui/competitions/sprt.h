#pragma once
// The sequential probability ratio test of engine testers: after each finished game pair
// (the two games of one opening with the colours reversed) the log-likelihood ratio of
// the hypotheses "Elo = elo0" and "Elo = elo1", from the pair scores (pentanomial: 0, ½,
// 1, 1½, 2 points of 2) or, for games that do not come in pairs, from wins, draws and
// losses (trinomial). The generalized SPRT of Michel Van den Bergh: with N units of mean
// score m and variance v, LLR = N (m1 − m0)(2m − m0 − m1) / (2v), where m0 and m1 are
// the means the hypotheses give:
//   logistic Elo:   m = 1 / (1 + 10^(−elo/400))
//   normalized Elo: m = 0.5 + nElo / (800/ln 10) · σ, σ the standard deviation of one
//                   game's score (√2 times a pair's standard deviation on the 0..1 scale)
// Every count is at least 0.001, so that a run of equal results has a variance. The
// test stops when the LLR leaves [ln(β/(1−α)), ln((1−β)/α)]. Pure; table-tested.

#include "tournamentstate.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

struct SprtParameters {
    enum class Model { Logistic, Normalized };
    double elo0 = 0, elo1 = 5, alpha = 0.05, beta = 0.05;
    Model model = Model::Normalized;
    QString modelName() const { return model == Model::Logistic ? QStringLiteral("logistic") : QStringLiteral("normalized"); }
    double lowerBound() const;  // ln(β/(1−α)): H0 accepted below
    double upperBound() const;  // ln((1−β)/α): H1 accepted above
    QJsonObject toJson() const;
    static std::optional<SprtParameters> fromJson(const QJsonObject &o);
    // "elo0=0 elo1=5 alpha=0.05 beta=0.05 model=normalized" as the words of the option;
    // nullopt and *error naming the key on a bad word.
    static std::optional<SprtParameters> parse(const QStringList &words, QString *error);
};

struct SprtCounts {
    std::array<double, 5> pairs{};  // pair scores 0, ½, 1, 1½, 2 (from the first engine's view)
    std::array<double, 3> games{};  // losses, draws, wins of games outside pairs
    int pairCount() const;
    int gameCount() const;
};

enum class SprtDecision { Continue, H0, H1 };

// The LLR of the counts (pairs when there are any, else the games).
double sprtLlr(const SprtParameters &p, const SprtCounts &c);
SprtDecision sprtDecision(const SprtParameters &p, double llr);
// "LLR 1.23 (-2.94, 2.94) [0.00, 5.00] normalized, 41 pairs: 3 9 17 8 4" and the decision.
QString sprtText(const SprtParameters &p, const SprtCounts &c);

// The counts of the finished games between a and b (from a's view) in the event's order:
// with paired, each two meetings in a row form a pair (both finished to count), else
// every game counts alone.
SprtCounts sprtCountsOf(const TournamentState &state, const QString &a, const QString &b, bool paired);

// For every two engines that met: wins, losses and draws of the first, the Elo difference
// with its 95 % error, the likelihood of superiority, the normalized Elo (the score's
// distance from ½ in standard deviations of one game, × 800/ln 10) with its 95 % error,
// and the pentanomial counts of the colour-reversed pairs when paired. One line each.
QString pairStatisticsText(const TournamentState &state, bool paired);
