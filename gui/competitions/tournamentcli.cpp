/*
 * Turns the words of a command line, or a JSON event rewritten as such words, into one checked
 * tournament configuration, then prepares openings and colours for the pairings made from it. Both
 * inputs run through the same parser, so an event gets the same checks and messages as typed
 * options. The parser collects the engines and the shared -each settings separately and merges
 * them only after the last word, which is why -each may stand before or after the engines it
 * fills. Opening files become a list of positions or move sequences, and each pairing stores an
 * index into that list. The two functions that change pairings work in place, in round order, and
 * leave a Swiss untouched.
 */
#include "tournamentcli.h"

#include "customtournament.h"

#include "persistence/pgnreader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

#include <cmath>
#include <numeric>
#include <random>

namespace {

// Applies one KEY=VALUE word to e. With each set, e holds the shared defaults and name= falls
// through to the unknown-key error, since engine names must differ. A repeated key overwrites the
// earlier value, except arg= and option.X=, which append. On false, *error is set, so error must
// not be null.
bool applyEngineKey(EngineSpec &e, const QString &token, bool each, QString *error)
{
    const int eq = token.indexOf(QLatin1Char('='));
    // Rejects a word without "=" and one with an empty key. The split is at the first "=", so a
    // value may hold more of them, and it may be empty.
    if (eq <= 0) {
        *error = QStringLiteral("expected KEY=VALUE, got \"%1\"").arg(token);
        return false;
    }
    const QString key = token.left(eq), value = token.mid(eq + 1);
    if (key == QLatin1String("name") && !each)
        e.name = value;
    else if (key == QLatin1String("cmd"))
        e.command = value;
    else if (key == QLatin1String("dir"))
        e.directory = value;
    else if (key == QLatin1String("arg"))
        e.arguments << value;
    else if (key == QLatin1String("proto")) {
        // Stored in lower case because finish() compares the protocol with "uci" exactly.
        const QString p = value.toLower();
        if (p != QLatin1String("uci") && p != QLatin1String("xboard")) {
            *error = QStringLiteral("proto must be uci or xboard, got \"%1\"").arg(value);
            return false;
        }
        e.protocol = p;
    } else if (key == QLatin1String("personality"))
        e.personality = value;
    else if (key.startsWith(QLatin1String("option.")) && key.size() > 7)
        e.options.append({key.mid(7), value});
    else if (key == QLatin1String("tc") && value == QLatin1String("inf"))
        e.limits.clockless = true;
    else if (key == QLatin1String("depth") || key == QLatin1String("nodes") || key == QLatin1String("st")) {
        // Read as a double so that nodes=1e6 works and st= can have fractions. The limit of 1e15
        // lies below 2^53, so whole node counts stay exact, and the depth limit fits an int.
        bool ok = false;
        const double v = value.toDouble(&ok);
        const double high = key == QLatin1String("depth") ? 1000 : key == QLatin1String("st") ? 86400 : 1e15;
        // Written as !(v > 0) rather than v <= 0 so that a NaN fails too. An infinite value fails
        // on the upper limit.
        if (!ok || !(v > 0) || v > high || (key != QLatin1String("st") && v != std::floor(v))) {
            *error = QStringLiteral("%1=\"%2\": %3").arg(key, value,
                                                          key == QLatin1String("st") ? QStringLiteral("seconds above 0")
                                                                                     : QStringLiteral("a whole number above 0"));
            return false;
        }
        // For st= the result is at least 1 ms: st=0.0004 would round to 0, and 0 means "not set"
        // when finish() merges the limits.
        if (key == QLatin1String("depth"))
            e.limits.depth = int(v);
        else if (key == QLatin1String("nodes"))
            e.limits.nodes = qint64(v);
        else
            e.limits.moveTimeMs = std::max<qint64>(1, qRound64(v * 1000));
    } else if (key == QLatin1String("restart")) {
        if (value != QLatin1String("on") && value != QLatin1String("off")) {
            *error = QStringLiteral("restart=\"%1\": on or off").arg(value);
            return false;
        }
        e.restart = value == QLatin1String("on");
    } else if (key == QLatin1String("tc")) {
        // tc=inf was taken by the earlier branch, so the order of the two branches matters. A new
        // tc= replaces the whole control, including a delay set before it.
        const auto tc = TimeControlSpec::parse(value);
        if (!tc) {
            *error = QStringLiteral("bad time control \"%1\"").arg(value);
            return false;
        }
        e.timeControl = tc;
    } else if (key == QLatin1String("delay") || key == QLatin1String("bronstein")) {
        // The control must already be in this same specification. One that comes from -each does
        // not help an engine's own delay=, because the merge happens only after all words are
        // read.
        if (!e.timeControl) {
            *error = QStringLiteral("%1= needs a tc= before it").arg(key);
            return false;
        }
        if (!e.timeControl->setDelay(key, value)) {
            *error = QStringLiteral("bad %1 \"%2\" (seconds, with a control for the whole game)").arg(key, value);
            return false;
        }
    } else {
        *error = QStringLiteral("unknown engine key \"%1\"").arg(key);
        return false;
    }
    return true;
}

// Compares without case, hyphens, spaces and underscores, so "Round-Robin" and "round_robin" both
// become "roundrobin". Callers must look at *ok: finish() takes an empty format as "not given" and
// would quietly choose round-robin.
QString formatName(const QString &text, bool *ok)
{
    const QString t = text.toLower().remove(QLatin1Char('-')).remove(QLatin1Char(' ')).remove(QLatin1Char('_'));
    *ok = true;
    if (t == QLatin1String("roundrobin") || t == QLatin1String("rr"))
        return FORMAT_ROUND_ROBIN;
    if (t == QLatin1String("doubleroundrobin") || t == QLatin1String("drr"))
        return FORMAT_DOUBLE_ROUND_ROBIN;
    if (t == QLatin1String("gauntlet"))
        return FORMAT_GAUNTLET;
    if (t == QLatin1String("swiss"))
        return FORMAT_SWISS;
    *ok = false;
    return {};
}

// Completes the configuration once all words are read: fills gaps from each, settles clocks,
// protocol and names, then checks the options against one another. Filling comes before checking,
// so a requirement met through -each counts. It changes c even when it fails, and the parser then
// drops c.
bool finish(TournamentCliConfig &c, const EngineSpec &each, QString *error)
{
    QSet<QString> names;
    for (EngineSpec &e : c.engines) {
        // -each fills what the engine did not set itself.
        if (e.command.isEmpty())
            e.command = each.command;
        if (e.directory.isEmpty())
            e.directory = each.directory;
        // Taken over as a whole list: an engine with a single arg= of its own gets none of the
        // shared ones. Options are merged one by one instead.
        if (e.arguments.isEmpty())
            e.arguments = each.arguments;
        if (e.personality.isEmpty())
            e.personality = each.personality;
        if (!e.timeControl)
            e.timeControl = each.timeControl;
        // Zero can stand for "not set" because applyEngineKey accepts only values above 0.
        if (e.limits.depth == 0)
            e.limits.depth = each.limits.depth;
        if (e.limits.nodes == 0)
            e.limits.nodes = each.limits.nodes;
        if (e.limits.moveTimeMs == 0)
            e.limits.moveTimeMs = each.limits.moveTimeMs;
        e.limits.clockless = e.limits.clockless || each.limits.clockless;
        if (!e.restart)
            e.restart = each.restart;
        // The real name is filled in further down, so messages before that use the personality or
        // the command.
        const QString who = e.name.isEmpty() ? (e.personality.isEmpty() ? e.command : e.personality) : e.name;
        // A move time wins over any tc=, whether it came from the engine or from -each. With
        // st=0.5 the control becomes one move in 500 ms. Setting it here also satisfies the time
        // control check after the loop.
        if (e.limits.moveTimeMs > 0) {
            // st=: every move has that time and the clock starts afresh for each.
            e.limits.clockless = true;
            e.timeControl = TimeControlSpec{1, e.limits.moveTimeMs, 0};
        } else if (e.limits.clockless) {
            // Without a clock only a depth or node limit ends the search; a move time was handled
            // in the branch above. Limits taken from -each count here.
            if (e.limits.depth == 0 && e.limits.nodes == 0) {
                *error = QStringLiteral("engine \"%1\": tc=inf needs depth=, nodes= or st=").arg(who);
                return false;
            }
            // Seven days in milliseconds, 604,800,000. The engine still gets a control, so the
            // later check for a missing one passes.
            e.timeControl = TimeControlSpec{0, 86400000LL * 7, 0};  // no clock to lose on
        }
        if (e.protocol == QLatin1String("uci") && each.protocol != QLatin1String("uci"))
            e.protocol = each.protocol;
        // Stands after the protocol is settled, so nodes= also fails for an engine that gets
        // proto=xboard from -each.
        if (e.limits.nodes > 0 && e.protocol != QLatin1String("uci")) {
            *error = QStringLiteral("engine \"%1\": nodes= needs a UCI engine (WinBoard has no node limit)").arg(who);
            return false;
        }
        // Starts from the shared options and lets the engine's own replace those of the same name,
        // compared with case. Shared Hash=64 and Threads=1 with an own Hash=128 give Threads=1,
        // Hash=128. An option the engine gives twice keeps its last value.
        QList<QPair<QString, QString>> merged = each.options;
        for (const auto &kv : e.options) {
            merged.erase(std::remove_if(merged.begin(), merged.end(), [&](const auto &m) { return m.first == kv.first; }),
                         merged.end());
            merged.append(kv);
        }
        e.options = merged;
        // Comes after the merge, so one cmd= under -each can serve all engines.
        if (e.command.isEmpty() && e.personality.isEmpty()) {
            *error = QStringLiteral("engine \"%1\" has neither cmd= nor personality=").arg(e.name);
            return false;
        }
        // The command's file name is used without its directory: /opt/a/engine gives "engine". Two
        // builds of the same file name in different directories therefore clash below unless they
        // get a name=.
        if (e.name.isEmpty())
            e.name = !e.personality.isEmpty() ? e.personality : QFileInfo(e.command).fileName();
        if (names.contains(e.name)) {
            *error = QStringLiteral("two engines are named \"%1\": give each a name=").arg(e.name);
            return false;
        }
        names.insert(e.name);
    }
    // A resumed tournament may be given without engines or a time control, so these checks are
    // waived for it. Engines that are given have still passed the loop above.
    if (!c.resume && c.engines.size() < 2) {
        *error = QStringLiteral("at least two -engine are needed");
        return false;
    }
    // The common -tc covers engines without a control of their own. Engines with st= or tc=inf
    // already received one in the loop.
    if (!c.resume && !c.timeControl
        && std::any_of(c.engines.begin(), c.engines.end(), [](const EngineSpec &e) { return !e.timeControl; })) {
        *error = QStringLiteral("no time control: give -tc or tc= for every engine");
        return false;
    }
    // Must precede the Swiss checks below, which compare the final format.
    if (c.format.isEmpty())
        c.format = FORMAT_ROUND_ROBIN;
    if (c.sprt && c.engines.size() != 2 && !c.resume) {
        *error = QStringLiteral("-sprt tests one engine against another: give exactly two -engine");
        return false;
    }
    if (c.shardCount > 1 && c.format == FORMAT_SWISS) {
        *error = QStringLiteral("-shard does not apply to a Swiss (each round's pairings wait for the last round's results)");
        return false;
    }
    // Only a repeat other than the default 2 can be noticed here, so "-repeat 2" passes with a
    // Swiss.
    if ((c.noSwap || c.reverse || c.repeat != 2) && c.format == FORMAT_SWISS) {
        *error = QStringLiteral("-noswap, -reverse and -repeat do not apply to a Swiss (its pairings choose the colours)");
        return false;
    }
    return true;
}

// Accepts a whole number from low to high, both included. *out keeps its old value on failure, so
// defaults survive a rejected word.
bool toInt(const QString &text, int low, int high, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    *out = v;
    return true;
}

}  // namespace

// Walks the words once with the index i, which the helpers below move past whatever they consume,
// so the loop's own ++i lands on the next option. The first error ends the parse with nullopt and
// *error set. For options with one value the last occurrence wins.
std::optional<TournamentCliConfig> parseTournamentCli(const QStringList &args, QString *error)
{
    TournamentCliConfig c;
    EngineSpec each;
    // The baseline that finish() compares with to see whether -each asked for another protocol.
    each.protocol = QStringLiteral("uci");
    for (int i = 0; i < args.size(); ++i) {
        const QString opt = args[i];
        // Takes the next word unless it looks like an option. A dash followed by a digit is a
        // value, so "-margin -5" gets the range message instead of "needs a value", and a lone "-"
        // is a value too.
        auto value = [&](QString *out) {
            if (i + 1 >= args.size() || (args[i + 1].startsWith(QLatin1Char('-')) && args[i + 1].size() > 1
                                         && !args[i + 1].at(1).isDigit())) {
                *error = QStringLiteral("%1 needs a value").arg(opt);
                return false;
            }
            *out = args[++i];
            return true;
        };
        // The KEY=VALUE words (or flags) that follow an option, up to the next option.
        auto words = [&] {
            QStringList out;
            // Stricter than value(): here a dash and a digit also end the list. Negative numbers
            // still work inside a word, as elo0=-5 begins with its key.
            while (i + 1 < args.size() && !(args[i + 1].startsWith(QLatin1Char('-')) && args[i + 1].size() > 1))
                out << args[++i];
            return out;
        };
        // Combines value() and toInt(): either a word is missing or it is out of range, and both
        // cases set *error.
        auto number = [&](int low, int high, int *out) {
            QString v;
            if (!value(&v))
                return false;
            if (!toInt(v, low, high, out)) {
                *error = QStringLiteral("%1: \"%2\" is not a number from %3 to %4").arg(opt, v).arg(low).arg(high);
                return false;
            }
            return true;
        };
        if (opt == QLatin1String("-engine") || opt == QLatin1String("-each")) {
            const bool isEach = opt == QLatin1String("-each");
            // Every -engine starts a fresh specification, while several -each options add to the
            // same shared one.
            EngineSpec e;
            int n = 0;
            while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1Char('-'))) {
                if (!applyEngineKey(isEach ? each : e, args[++i], isEach, error))
                    return std::nullopt;
                ++n;
            }
            if (n == 0) {
                *error = opt + QStringLiteral(" needs KEY=VALUE arguments");
                return std::nullopt;
            }
            if (!isEach)
                c.engines << e;
        } else if (opt == QLatin1String("-tc")) {
            QString v;
            if (!value(&v))
                return std::nullopt;
            c.timeControl = TimeControlSpec::parse(v);
            if (!c.timeControl) {
                *error = QStringLiteral("bad time control \"%1\"").arg(v);
                return std::nullopt;
            }
        } else if (opt == QLatin1String("-tournament")) {
            QString v;
            if (!value(&v))
                return std::nullopt;
            bool ok = false;
            c.format = formatName(v, &ok);
            if (!ok) {
                *error = QStringLiteral("unknown tournament \"%1\" (round-robin, double-round-robin, gauntlet, swiss)").arg(v);
                return std::nullopt;
            }
        } else if (opt == QLatin1String("-games")) {
            if (!number(1, 10000, &c.games))
                return std::nullopt;
        } else if (opt == QLatin1String("-rounds")) {
            int r = 0;
            if (!number(1, 1000, &r))
                return std::nullopt;
            c.rounds = r;
        } else if (opt == QLatin1String("-concurrency")) {
            if (!number(1, 64, &c.concurrency))
                return std::nullopt;
        } else if (opt == QLatin1String("-maxplies")) {
            if (!number(10, 10000, &c.maxPlies))
                return std::nullopt;
        } else if (opt == QLatin1String("-maxmoves")) {
            int moves = 0;
            if (!number(5, 5000, &moves))
                return std::nullopt;
            // Two plies make a full move, so 5 to 5000 moves cover the same 10 to 10000 plies as
            // -maxplies. Both write the same field and the later option wins.
            c.maxPlies = 2 * moves;
        } else if (opt == QLatin1String("-ratinginterval")) {
            if (!number(0, 100000, &c.ratingInterval))
                return std::nullopt;
        } else if (opt == QLatin1String("-margin")) {
            int m = 0;
            if (!number(0, 60000, &m))
                return std::nullopt;
            c.marginMs = m;
        } else if (opt == QLatin1String("-openings")) {
            // "file=F [format=epd|pgn] [order=sequential|random] [plies=N] [start=N]" or just the file.
            const QStringList w = words();
            if (w.isEmpty()) {
                *error = QStringLiteral("-openings needs file=FILE");
                return std::nullopt;
            }
            for (const QString &word : w) {
                const qsizetype eq = word.indexOf(QLatin1Char('='));
                // A word without "=" gets an empty key and counts as the file, but only while no
                // file is set; another bare word is reported as unknown. A file name that contains
                // "=" needs file= in front.
                const QString key = eq > 0 ? word.left(eq) : QString(), val = eq > 0 ? word.mid(eq + 1) : word;
                bool ok = true;
                if (key.isEmpty() && c.openings.isEmpty())
                    c.openings = val;
                else if (key == QLatin1String("file"))
                    c.openings = val;
                else if (key == QLatin1String("format")) {
                    // The value is stored before ok is looked at. That does no harm, since a bad
                    // value ends the parse and the configuration is dropped.
                    ok = val == QLatin1String("epd") || val == QLatin1String("pgn");
                    c.openingsFormat = val;
                } else if (key == QLatin1String("order")) {
                    ok = val == QLatin1String("random") || val == QLatin1String("sequential");
                    c.randomOrder = val == QLatin1String("random");
                } else if (key == QLatin1String("plies"))
                    ok = toInt(val, 0, 1000, &c.openingPlies);
                else if (key == QLatin1String("start"))
                    ok = toInt(val, 1, 100000000, &c.openingStart);
                else if (key == QLatin1String("policy"))
                    ok = val == QLatin1String("default");
                else {
                    *error = QStringLiteral("-openings: unknown key \"%1\" (file= format= order= plies= start=)")
                                 .arg(key.isEmpty() ? word : key);
                    return std::nullopt;
                }
                if (!ok) {
                    *error = QStringLiteral("-openings %1: bad value \"%2\"").arg(key, val);
                    return std::nullopt;
                }
            }
            if (c.openings.isEmpty()) {
                *error = QStringLiteral("-openings needs file=FILE");
                return std::nullopt;
            }
        } else if (opt == QLatin1String("-pgnout")) {
            if (!value(&c.pgnOut))
                return std::nullopt;
            // value() has already consumed the file name, so only the words after it are flags.
            for (const QString &flag : words()) {
                if (flag == QLatin1String("min"))
                    c.pgnMinimal = true;
                else if (flag != QLatin1String("fi")) {  // only finished games: the file never holds others
                    *error = QStringLiteral("-pgnout: unknown flag \"%1\" (min, fi)").arg(flag);
                    return std::nullopt;
                }
            }
        } else if (opt == QLatin1String("-epdout")) {
            if (!value(&c.epdOut))
                return std::nullopt;
        } else if (opt == QLatin1String("-sprt")) {
            c.sprt = SprtParameters::parse(words(), error);
            if (!c.sprt)
                return std::nullopt;
        } else if (opt == QLatin1String("-resign")) {
            if (!c.adjudication.parseResign(words(), error))
                return std::nullopt;
        } else if (opt == QLatin1String("-draw")) {
            if (!c.adjudication.parseDraw(words(), error))
                return std::nullopt;
        } else if (opt == QLatin1String("-srand")) {
            QString v;
            if (!value(&v))
                return std::nullopt;
            bool ok = false;
            const quint64 seed = v.toULongLong(&ok);
            if (!ok) {
                *error = QStringLiteral("-srand: \"%1\" is not a whole number of 0 or more").arg(v);
                return std::nullopt;
            }
            c.seed = seed;
        } else if (opt == QLatin1String("-repeat")) {
            // "-repeat" alone: two games per opening, the colours reversed (the default).
            c.repeat = 2;
            // The number is optional: number() runs only if a word without a dash follows.
            // "-repeat 4" gives 4, "-repeat -quiet" keeps 2.
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1Char('-')) && !number(1, 1000, &c.repeat))
                return std::nullopt;
        } else if (opt == QLatin1String("-shard")) {
            QString v;
            if (!value(&v))
                return std::nullopt;
            const QStringList kn = v.split(QLatin1Char('/'));
            int k = 0, n = 0;
            // N is read first because it is the upper limit for K: "2/4" passes, "5/4" fails.
            if (kn.size() != 2 || !toInt(kn[1], 1, 10000, &n) || !toInt(kn[0], 1, n, &k)) {
                *error = QStringLiteral("-shard \"%1\": K/N with 1 <= K <= N").arg(v);
                return std::nullopt;
            }
            c.shardIndex = k;
            c.shardCount = n;
        } else if (opt == QLatin1String("-variant")) {
            QString v;
            if (!value(&v))
                return std::nullopt;
            if (v != QLatin1String("standard") && v != QLatin1String("fischerandom")) {
                *error = QStringLiteral("-variant \"%1\": standard or fischerandom").arg(v);
                return std::nullopt;
            }
            c.chess960 = v == QLatin1String("fischerandom");
        } else if (opt == QLatin1String("-noswap")) {
            c.noSwap = true;
        } else if (opt == QLatin1String("-reverse")) {
            c.reverse = true;
        } else if (opt == QLatin1String("-wait")) {
            if (!number(0, 3600000, &c.waitMs))
                return std::nullopt;
        } else if (opt == QLatin1String("-state")) {
            if (!value(&c.stateFile))
                return std::nullopt;
        } else if (opt == QLatin1String("-name") || opt == QLatin1String("-event-name")) {
            if (!value(&c.name))
                return std::nullopt;
        } else if (opt == QLatin1String("-log")) {
            if (!value(&c.debugLog))
                return std::nullopt;
        } else if (opt == QLatin1String("-zel")) {
            if (!value(&c.ownEngine))
                return std::nullopt;
        } else if (opt == QLatin1String("-tb")) {
            if (!value(&c.tablebases))
                return std::nullopt;
        } else if (opt == QLatin1String("-tbpieces")) {
            if (!number(3, 7, &c.tbPieces))
                return std::nullopt;
        } else if (opt == QLatin1String("-resume")) {
            c.resume = true;
        } else if (opt == QLatin1String("-quiet")) {
            c.quiet = true;
        } else if (opt == QLatin1String("-recover")) {
            // Always on: an engine that crashes loses its game and starts afresh for the next.
        } else {
            *error = QStringLiteral("unknown option \"%1\"").arg(opt);
            return std::nullopt;
        }
    }
    // Runs last because it needs every engine and the complete -each.
    if (!finish(c, each, error))
        return std::nullopt;
    return c;
}

// Rewrites the event as command-line words and hands them to parseTournamentCli. Top-level keys
// not named below are not looked at, while an unknown key inside an engine object reaches
// applyEngineKey and fails there.
std::optional<TournamentCliConfig> parseTournamentEvent(const QJsonObject &o, QString *error)
{
    QStringList args;
    auto engineArgs = [](const QJsonObject &e) {
        QStringList out;
        for (auto it = e.begin(); it != e.end(); ++it) {
            // {"options": {"Hash": 64}} becomes the word option.Hash=64.
            if (it.key() == QLatin1String("options") && it.value().isObject()) {
                const QJsonObject opts = it.value().toObject();
                for (auto k = opts.begin(); k != opts.end(); ++k)
                    out << QStringLiteral("option.%1=%2").arg(k.key(), k.value().toVariant().toString());
            } else if (it.key() == QLatin1String("args") && it.value().isArray()) {
                // The arg= prefix also keeps an argument such as "--fast" from being taken for the
                // start of the next option.
                for (const auto &a : it.value().toArray())
                    out << QStringLiteral("arg=") + a.toString();
            } else {
                out << it.key() + QLatin1Char('=') + it.value().toVariant().toString();
            }
        }
        return out;
    };
    // An empty engine object yields a bare -engine, which the parser refuses.
    for (const auto &e : o.value("engines").toArray())
        args << QStringLiteral("-engine") << engineArgs(e.toObject());
    if (o.value("each").isObject())
        args << QStringLiteral("-each") << engineArgs(o.value("each").toObject());
    for (const char *k : {"tc", "tournament", "games", "rounds", "concurrency", "pgnout", "state", "name", "zel", "margin",
                          "maxplies", "maxmoves", "ratinginterval", "tb", "tbpieces", "srand", "repeat", "wait", "epdout",
                          "variant", "shard"})
        if (o.contains(QLatin1String(k)))
            args << QStringLiteral("-") + QLatin1String(k) << o.value(QLatin1String(k)).toVariant().toString();
    // Options of KEY=VALUE words as objects: "sprt": {"elo0": 0, "elo1": 5}, "openings": {"file": ...}
    // (or the file name alone).
    for (const char *k : {"openings", "sprt", "resign", "draw"}) {
        const QJsonValue v = o.value(QLatin1String(k));
        // {"elo0": 0, "elo1": 5} under "sprt" becomes -sprt elo0=0 elo1=5. A plain value becomes
        // the single word after the option, and a missing key adds nothing.
        if (v.isObject()) {
            args << QStringLiteral("-") + QLatin1String(k);
            const QJsonObject words = v.toObject();
            for (auto it = words.begin(); it != words.end(); ++it)
                args << it.key() + QLatin1Char('=') + it.value().toVariant().toString();
        } else if (!v.isUndefined()) {
            args << QStringLiteral("-") + QLatin1String(k) << v.toVariant().toString();
        }
    }
    // toBool() is false for a missing key or a value that is not a boolean, so only a literal true
    // adds the flag.
    for (const char *k : {"resume", "quiet", "noswap", "reverse"})
        if (o.value(QLatin1String(k)).toBool())
            args << QStringLiteral("-") + QLatin1String(k);
    auto c = parseTournamentCli(args, error);
    // The name also went through as -name above. This second copy records that it came from the
    // event, which the parser cannot tell from the words.
    if (c && o.contains(QLatin1String("name")))
        c->nameFromEvent = o.value("name").toString();
    return c;
}

// Describes the configuration as JSON. Keys written under a condition are left out when the
// setting is unset, off or at its neutral value, so their absence carries meaning.
QJsonObject TournamentCliConfig::toJson() const
{
    QJsonArray list;
    for (const EngineSpec &e : engines)
        list.append(e.toJson());
    QJsonObject o{{"engines", list},
                  {"format", format},
                  {"games", games},
                  {"concurrency", concurrency},
                  {"openings", openings},
                  {"own_engine", ownEngine},
                  {"margin_ms", double(marginMs)},
                  {"max_plies", maxPlies}};
    // The piece limit says something only together with a tablebase path, so the two are written
    // as a pair.
    if (!tablebases.isEmpty()) {
        o.insert("tb", tablebases);
        o.insert("tb_pieces", tbPieces);
    }
    if (timeControl)
        o.insert("tc", timeControl->text());
    if (rounds)
        o.insert("rounds", *rounds);
    if (sprt)
        o.insert("sprt", sprt->toJson());
    if (adjudication.any())
        o.insert("adjudication", adjudication.toJson());
    if (!openingsFormat.isEmpty())
        o.insert("openings_format", openingsFormat);
    if (openingPlies > 0)
        o.insert("opening_plies", openingPlies);
    // Written as text because a seed may use all 64 bits, while a JSON number read as a double is
    // exact only up to 2^53.
    if (seed)
        o.insert("seed", QString::number(*seed));
    if (waitMs > 0)
        o.insert("wait_ms", waitMs);
    o.insert("repeat", repeat);
    if (chess960)
        o.insert("variant", "fischerandom");
    // The same K/N form that -shard reads.
    if (shardCount > 1)
        o.insert("shard", QStringLiteral("%1/%2").arg(shardIndex).arg(shardCount));
    if (noSwap)
        o.insert("noswap", true);
    if (pgnMinimal)
        o.insert("pgn_min", true);
    if (!epdOut.isEmpty())
        o.insert("epdout", epdOut);
    return o;
}

// Reads openings from PGN games or from lines of EPD or FEN. Unusable entries are counted, not
// fatal; *error is set only if the file cannot be opened or nothing usable remains, and the list
// is then empty. skipped may be null and is not written when the file cannot be opened.
QList<GameOpening> readOpenings(const QString &path, QString *error, int *skipped, const QString &format, bool chess960)
{
    QList<GameOpening> out;
    int bad = 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return out;
    }
    const QByteArray data = f.readAll();
    // A given format overrides the file name. Without one, the .pgn ending in any case or a first
    // visible character "[" means PGN.
    const bool pgnFile = format.isEmpty() ? path.endsWith(QLatin1String(".pgn"), Qt::CaseInsensitive)
                                                || data.trimmed().startsWith('[')
                                          : format == QLatin1String("pgn");
    if (pgnFile) {
        const PgnReadResult r = pgn::readCollection(data);
        for (const PgnGame &g : r.games) {
            GameOpening o;
            if (g.hasHeader(QStringLiteral("FEN")))
                o.fen = g.header(QStringLiteral("FEN"));
            o.moves = g.mainLineUci();
            // A game without a FEN header leaves fen empty and skips this test. All main line
            // moves are kept; no ply limit is applied here.
            if (!o.fen.isEmpty() && !ChessBoard::isValidFen(o.fen, chess960)) {
                ++bad;
                continue;
            }
            out << o;
        }
        // Entries the PGN reader reported as errors count as skipped along with games whose FEN is
        // invalid.
        bad += int(r.errors.size());
    } else {
        for (const QByteArray &raw : data.split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            // Blank lines and comments are passed over without being counted as skipped.
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.size() < 4) {
                ++bad;
                continue;
            }
            // EPD: four fields and operations; FEN: six fields.
            QString fen = fields.mid(0, 4).join(QLatin1Char(' '));
            // The fifth and sixth fields count as move counters only if both are numbers. A line
            // going on with "0 12" keeps them, while one going on with "bm Nf3;" gets "0 1".
            // Whatever follows is dropped.
            bool ok5 = false, ok6 = false;
            if (fields.size() >= 6) {
                fields[4].toInt(&ok5);
                fields[5].toInt(&ok6);
            }
            fen += ok5 && ok6 ? QStringLiteral(" %1 %2").arg(fields[4], fields[5]) : QStringLiteral(" 0 1");
            if (!ChessBoard::isValidFen(fen, chess960)) {
                ++bad;
                continue;
            }
            out << GameOpening{fen, {}};
        }
    }
    if (skipped)
        *skipped = bad;
    if (out.isEmpty())
        *error = QStringLiteral("no usable opening in %1").arg(path);
    return out;
}

// Gives every pairing of two players an opening index in extra["opening"]. A pair keeps its
// opening for repeat meetings, then takes the next one from a counter that all pairs share. With
// repeat 2 and start 0, the meetings A–B, A–C, B–A, C–A get entries 0, 1, 0, 1 of the order. start
// is a zero-based offset and must not be negative.
void assignOpenings(CustomTournamentState &s, int openingCount, int repeat, int start, bool random, quint64 seed)
{
    // An empty list would also make the modulo below divide by zero.
    if (openingCount <= 0 || s.base.isSwiss())
        return;
    QList<int> order(openingCount);
    std::iota(order.begin(), order.end(), 0);
    if (random) {
        // A Fisher-Yates shuffle written out. The standard fixes the output of mt19937_64 but not
        // how std::shuffle uses it, so this loop gives the same order for the same seed and count
        // with any standard library.
        std::mt19937_64 rng(seed);
        for (int i = openingCount - 1; i > 0; --i)
            std::swap(order[i], order[int(rng() % quint64(i + 1))]);
    }
    QMap<QString, int> meetings, base;
    int next = 0;
    for (TournamentRound &round : s.base.rounds)
        for (TournamentPairing &p : round) {
            if (p.bye || !p.black)
                continue;
            // Sorting the two names makes A–B and B–A the same key, so reversed colours still
            // share an opening. The line break keeps joined names apart: "a" with "bc" differs
            // from "ab" with "c".
            const QString pair = std::min(p.white, *p.black) + QLatin1Char('\n') + std::max(p.white, *p.black);
            const int j = meetings.value(pair, 0);
            // j counts the pair's earlier meetings, so a new opening is drawn at 0, repeat,
            // 2·repeat and so on. A repeat below 1 is treated as 1. The index wraps to the start
            // of the order when the openings run out.
            if (j % std::max(1, repeat) == 0)
                base[pair] = order[(start + next++) % openingCount];
            meetings[pair] = j + 1;
            p.extra.insert("opening", base[pair]);
        }
}

// Changes colours in place. For A–B, B–A, A–B, noSwap gives A–B three times, reverse alone gives
// B–A, A–B, B–A, and both together give B–A three times. Only the two names are exchanged, not
// anything else stored in the pairing, and a second call with reverse undoes the first.
void applyColours(CustomTournamentState &s, bool noSwap, bool reverse)
{
    if (s.base.isSwiss())
        return;
    QMap<QString, QString> firstWhite;
    for (TournamentRound &round : s.base.rounds)
        for (TournamentPairing &p : round) {
            if (p.bye || !p.black)
                continue;
            const QString pair = std::min(p.white, *p.black) + QLatin1Char('\n') + std::max(p.white, *p.black);
            // Must come before the reversal: firstWhite remembers the colours as scheduled, and
            // recording them after a swap would mix both orders within one pair.
            if (noSwap) {
                if (!firstWhite.contains(pair))
                    firstWhite.insert(pair, p.white);
                else if (firstWhite.value(pair) != p.white)
                    std::swap(p.white, *p.black);
            }
            if (reverse)
                std::swap(p.white, *p.black);
        }
}
