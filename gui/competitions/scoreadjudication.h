#pragma once
// Resign and draw adjudication by the engines' own scores, as engine testers set it:
//   resign: a side whose score (its own view) is at most −score for movecount of its
//           moves in a row loses; two-sided: only while the opponent's score is at least
//           +score over its own last movecount moves as well;
//   draw:   from full move movenumber on, when both sides' scores stay within ±score for
//           movecount moves of each side in a row.
// Fed once per engine move with the mover's score; a move without a score breaks every
// run. One object per game. Pure; table-tested.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

struct ScoreAdjudicationRules {
    int resignMoveCount = 0, resignScore = 0;  // 0: no resign adjudication
    bool resignTwoSided = false;
    int drawMoveNumber = 0, drawMoveCount = 0, drawScore = 0;  // drawMoveCount 0: no draw adjudication
    bool any() const { return resignMoveCount > 0 || drawMoveCount > 0; }
    QJsonObject toJson() const;
    static ScoreAdjudicationRules fromJson(const QJsonObject &o);
    // The words of -resign ("movecount=3 score=600 twosided=true") or -draw ("movenumber=40
    // movecount=8 score=10"); false and *error naming the key on a bad word.
    bool parseResign(const QStringList &words, QString *error);
    bool parseDraw(const QStringList &words, QString *error);
};

class ScoreAdjudicator {
public:
    struct Verdict {
        QString result;  // "1-0", "0-1", "1/2-1/2"
        QString detail;  // "White resigns by score", "draw by score"
    };
    explicit ScoreAdjudicator(ScoreAdjudicationRules rules) : m_rules(rules) {}
    // side 0 White, 1 Black; score in centipawns from the mover's view (mates as large
    // values); fullMove the number of the move just played.
    std::optional<Verdict> add(int side, std::optional<int> score, int fullMove);

private:
    ScoreAdjudicationRules m_rules;
    int m_losing[2] = {0, 0};   // moves in a row at or below −resign score
    int m_winning[2] = {0, 0};  // moves in a row at or above +resign score
    int m_level[2] = {0, 0};    // moves in a row within ±draw score
};
