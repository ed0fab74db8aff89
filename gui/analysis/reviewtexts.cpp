/*
 * Turns review results into translated text for the move list, tooltips, progress line, summary
 * window and PGN comments. The functions keep no state: each takes its data and, where words are
 * needed, a translator that maps a message key and its placeholders to a phrase. The PGN comment
 * is put together by the note functions of the review logic, and the last function supplies a
 * translator bound to one language.
 */
#include "reviewtexts.h"

#include <algorithm>

MoveListLabel move_list_label(const ReviewRecord &record, const Translator &tr)
{
    MoveListLabel out;
    out.tag = record.tag;
    out.text = QStringLiteral(" ") + record.icon + QStringLiteral(" ") + tr(record.label, {});
    if (is_doubtful_tag(record.tag) && record.best_san && !record.best_san->isEmpty())
        out.hint = QStringLiteral(" (") + tr(QStringLiteral("review_best_move_hint"), {{"move", *record.best_san}})
                   + QStringLiteral(")");
    return out;
}

QString move_tooltip(const ReviewRecord &record, const Translator &tr)
{
    QStringList lines;
    lines << record.icon + QLatin1Char(' ') + tr(record.label, {});
    if (record.loss > 0)
        lines << tr(QStringLiteral("review_loss"), {{"loss", QString::number(record.loss)}});
    // The comparison is made in UCI, the form in which the record holds both moves, while the line
    // shown uses SAN.
    if (record.best_san && record.best_move && *record.best_move != record.played_move)
        lines << tr(QStringLiteral("review_best_move_hint"), {{"move", *record.best_san}});
    if (!record.best_line.isEmpty())
        lines << tr(QStringLiteral("review_best_line"), {{"line", record.best_line.join(QLatin1Char(' '))}});
    if (!record.refutation.isEmpty())
        lines << tr(QStringLiteral("review_refutation"), {{"line", record.refutation.join(QLatin1Char(' '))}});
    return lines.join(QLatin1Char('\n'));
}

double review_progress_fraction(int current, int total)
{
    // A total below 1 counts as 1, which keeps the division defined: 0 of 0 gives 0.0, and 5 of 4
    // is held at 1.0.
    const int t = std::max(1, total);
    return std::min(1.0, std::max(0, current) / double(t));
}

QString review_progress_text(int current, int total, const Translator &tr, qint64 msLeft)
{
    const int t = std::max(1, total);
    // Integer division rounds down: 5 of 12 is 500 / 12, shown as 41%.
    const int percent = int(std::max(0, current) * 100 / t);
    QString text = tr(QStringLiteral("reviewing"), {{"current", QString::number(current)}, {"total", QString::number(total)}})
                   + QStringLiteral("  (") + QString::number(percent) + QStringLiteral("%)");
    if (msLeft >= 0)
        text += QStringLiteral("  \u00b7  ") + tr(QStringLiteral("review_time_left"), {{"time", review_duration_text(msLeft)}});
    return text;
}

QString review_duration_text(qint64 ms)
{
    // Adding 999 rounds up to whole seconds: 64001 ms becomes 65 s and "1:05", and 3661000 ms
    // becomes "1:01:01". A negative time reads "0:00".
    const qint64 seconds = (std::max<qint64>(0, ms) + 999) / 1000;
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
    return QStringLiteral("%1:%2").arg(m).arg(ss);
}

QStringList summary_side_lines(const SideSummary &s, const Translator &tr)
{
    // A class that never occurred has no entry in the map; value() then gives 0, so the line still
    // shows it.
    auto count = [&](const char *key, const char *tag) {
        return tr(QString::fromLatin1(key), {}) + QStringLiteral(": ")
               + QString::number(s.counts.value(QString::fromLatin1(tag)));
    };
    const QString gap = QStringLiteral("   ");
    return {tr(QStringLiteral("analysis_accuracy"), {}) + QStringLiteral(": ") + QString::number(s.accuracy, 'f', 1)
                + QLatin1Char('%'),
            count("brilliant_move", "review_brilliant") + gap + count("perfect_move", "review_perfect") + gap
                + count("good_move", "review_good"),
            count("inaccuracy", "review_inaccuracy") + gap + count("mistake", "review_mistake") + gap
                + count("blunder", "review_blunder")};
}

QString review_comment(const QString &userComment, const ReviewRecord &record, const Translator &tr)
{
    // The eval and class commands go in first and the best-move note is appended to that result,
    // so the person's own text stays in front.
    QString c = apply_eval_note(userComment, record.evaluation_cp.value_or(0), record.tag);
    if (record.best_move && record.best_san)
        c = apply_best_move_note(c, *record.best_move,
                                 tr(QStringLiteral("review_best_move_note"), {{"move", *record.best_san}}));
    return c;
}

Translator catalog_translator(const QString &language)
{
    // The language is captured by value, so the translator may outlive the argument it was made
    // from.
    return [language](const QString &key, const TrValues &values) {
        return LanguageCatalog::instance().tr(language, key, values);
    };
}
