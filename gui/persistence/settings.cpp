/*
 * Converts the application's settings between a flat JSON object and the Settings fields, and
 * loads and saves that object as a file. SettingsStore::load parses the bytes and hands the object
 * to Settings::read, which takes the keys one by one through a Reader; a bad value costs that key
 * alone and adds a line to an error list. Settings::toJson goes the other way for
 * SettingsStore::save. Keys that read does not know are kept in unknownKeys and written back, so
 * they survive a load and save. The order inside read matters, as some fields depend on ones read
 * before them.
 */
#include "settings.h"

#include "base/jsonfile.h"
#include "base/strictjson.h"
#include "columnorder.h"
#include "interfacethemes.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Python-like conversions: numbers, booleans and numeric texts convert; anything else fails.
std::optional<qint64> toInt(const QJsonValue &v)
{
    // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2. The size limit keeps the cast
    // to qint64 in range and within the integers a double holds exactly.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    // The text has to be a whole number apart from outer spaces: " 12 " gives 12, while "12.5"
    // fails although the number 12.5 would convert.
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// Accepts the same kinds of value as toInt but keeps the fraction. Non-finite results are
// rejected, including those from texts, so callers can round and clamp the result without testing
// for NaN.
std::optional<double> toFloat(const QJsonValue &v)
{
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1.0 : 0.0;
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

// Names the JSON type for the error lines, which then say what kind of value was found without
// repeating the value.
QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("boolean");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Array: return QStringLiteral("list");
    case QJsonValue::Object: return QStringLiteral("object");
    default: return QStringLiteral("undefined");
    }
}

// Reads single keys into existing variables. A missing key leaves its target alone, which is how a
// field keeps the value it had before the read; a value that cannot be converted does the same and
// is reported through fail where the method has an error case.
class Reader {
public:
    Reader(const QJsonObject &o, QStringList *errors) : m_o(o), m_errors(errors) {}

    bool has(const char *key) const { return m_o.contains(QLatin1String(key)); }
    QJsonValue value(const char *key) const { return m_o.value(QLatin1String(key)); }

    // Collects the problem and lets reading go on. The list may be null, as when load reads an
    // empty object.
    void fail(const char *key, const QString &why)
    {
        if (m_errors)
            m_errors->append(QStringLiteral("%1: %2").arg(QLatin1String(key), why));
    }

    // Out-of-range numbers are pulled to the nearest bound, not rejected: with bounds 50 and 100,
    // 120 becomes 100 and no error is reported. The bounds are applied as 64-bit values before the
    // cast to the field's type.
    template <typename T>
    void integer(const char *key, T &out, std::optional<qint64> lo = {}, std::optional<qint64> hi = {})
    {
        if (!has(key))
            return;
        const auto n = toInt(value(key));
        if (!n) {
            fail(key, QStringLiteral("invalid literal for int(): %1").arg(typeName(value(key))));
            return;
        }
        qint64 v = *n;
        if (lo)
            v = std::max(v, *lo);
        if (hi)
            v = std::min(v, *hi);
        out = T(v);
    }

    // The current value serves as the default, so a text such as "maybe" leaves the flag as it is
    // and adds no error.
    void flag(const char *key, bool &out)
    {
        if (has(key))
            out = _saved_bool(value(key), out);
    }

    // Texts as stored; numbers are taken as their text, other types fail.
    bool text(const char *key, QString &out, bool trim = false)
    {
        // The result is true only if out was written. Callers use this to apply their own fallback
        // to a stored but unknown value, and to leave the field alone when the key is missing.
        if (!has(key))
            return false;
        // A number is put into a one-element array because QJsonDocument writes arrays and
        // objects, not bare values. 2200 is written as "[2200]", mid(1) leaves "2200]" and
        // chopped(1) leaves "2200".
        const QJsonValue v = value(key);
        if (v.isString())
            out = trim ? v.toString().trimmed() : v.toString();
        else if (v.isDouble())
            out = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        else {
            fail(key, QStringLiteral("expected text, found %1").arg(typeName(v)));
            return false;
        }
        return true;
    }

private:
    // A reference, not a copy: the object must outlive the Reader.
    const QJsonObject &m_o;
    QStringList *m_errors;
};

// Matched exactly, including upper and lower case; read replaces another text with "Fast".
const QStringList kPieceMoveSpeeds = {"Very Slow", "Slow", "Medium", "Fast", "Very Fast", "Immediate"};
// Decides what read treats as unknown and toJson then writes back. "piece_font" and
// "panel_docking" are listed although toJson does not write them: that way they are converted on
// reading and disappear with the next save. A new setting has to be added here as well as in read
// and toJson.
const QStringList kKnownKeys = {
    "threads", "hash", "ponder", "show_pv", "theme", "interface_theme", "panel_layout_order", "panel_docking",
    "piece_set", "piece_font", "piece_scale_percent", "appearance_defaults_override", "chess960_enabled",
    "board_border_color", "board_border_width", "piece_move_speed", "pgn_playback_seconds", "pgn_fixed_format", "move_list_figurines",
    "system_monitor_refresh_ms", "auto_analyze_finished_human_games", "check_updates_at_startup",
    "game_review_phase_ms", "game_review_quick", "tablebase_path", "syzygy_probe_depth", "sound", "highlight_colors",
    "show_legal_moves", "show_threats", "enable_nonhuman_match_live_analysis",
    "show_nonhuman_match_analysis_arrows", "show_live_move_classification", "gui_book_enabled", "gui_book_file",
    "gui_book_depth", "gui_book_variety", "tournament_pause_seconds", "base_white_time_ms", "base_increment_ms", "base_delay_ms",
    "continue_after_time", "confirm_game_actions", "clock_turn_tolerance_ms", "time_control_mode", "time_control_phases",
    "current_personality", "current_personality_elo", "last_match_settings", "external_engine_browse_initialized",
    "active_external_engine_id", "analysis_external_engine_id", "game_mode", "human_side", "free_play_human_side",
    "rated_game", "personality_dynamic_rating_enabled", "external_engines_dynamic_rating_enabled", "career_short_first_season", "language",
    "talk_enabled", "program_log_enabled", "program_log_max_mb", "italian_talk", "move_announcements",
    "voice_rate", "speech_pause_ms", "tts_language", "tts_gender", "personality_resign_enabled",
    "engine_resign_enabled", "engine_resign_threshold", "engine_resign_after_moves", "player_name",
    "player_country", "player_elo", "player_history", "profiles", "active_profile_id", "window_geometry",
    "window_zoomed"};

}  // namespace

// Texts are compared without outer spaces and case, so " Yes " is true, and empty text is false.
// An unlisted text gives def, so the text "2" gives def while the number 2 is true. Lists and
// objects are true when they hold something, and null is false.
bool _saved_bool(const QJsonValue &value, bool def)
{
    if (value.isString()) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("on") || t == QLatin1String("yes") || t == QLatin1String("true"))
            return true;
        if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("no") || t == QLatin1String("off")
            || t == QLatin1String("none") || t == QLatin1String("null") || t == QLatin1String("false"))
            return false;
        return def;
    }
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: return value.toDouble() != 0.0;
    case QJsonValue::Array: return !value.toArray().isEmpty();
    case QJsonValue::Object: return !value.toObject().isEmpty();
    case QJsonValue::Null: return false;
    // Reached for an undefined value, meaning a missing key; the lookups in last_match_settings
    // rely on this.
    default: return def;
    }
}

// Requires the hash sign and exactly six digits, so short forms such as "#fff" fail.
bool isHexColour(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return re.match(text).hasMatch();
}

// Expects width x height followed by two signed offsets, such as "1200x800+10+20"; an offset may
// carry a second minus, as in "+-5". "800x600+0+0" fits the pattern but fails the minimum width of
// 1000. Five digits at most keep toInt from overflowing. The offsets are not compared with a
// screen.
bool isUsableGeometry(const QString &geometry)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{3,5})x(\\d{3,5})([+-]-?\\d+)([+-]-?\\d+)$"));
    const auto m = re.match(geometry.trimmed());
    return m.hasMatch() && m.captured(1).toInt() >= 1000 && m.captured(2).toInt() >= 600;
}

// The values are six-digit lower-case texts, the same form into which read brings the stored
// colours.
QMap<QString, QString> Settings::defaultHighlightColors()
{
    return {{"selected", "#bbcb2b"},       {"last_move", "#f5f682"},      {"legal_move", "#bbcb2b"},
            {"arrow_fill", "#5dade2"},     {"move_arrow_fill", "#38bdf8"}, {"manual_highlight", "#ef4444"},
            {"manual_arrow", "#ef4444"},   {"premove", "#b58cff"},        {"coordinates", "#e94560"},
            {"threat", "#ff2bd6"}};
}

// Three entries, because read accepts a stored list only if it has exactly three. The first one
// holds ten minutes, the other two are zero.
QJsonArray Settings::defaultTimeControlPhases()
{
    return QJsonArray{QJsonObject{{"moves", 0}, {"minutes", 10}}, QJsonObject{{"moves", 0}, {"minutes", 0}},
                      QJsonObject{{"moves", 0}, {"minutes", 0}}};
}

// Works on top of the present field values: most missing keys leave their field untouched, so the
// caller should pass an object that holds its defaults. Several blocks use earlier results: the
// appearance override follows the fields it replaces, and the sides follow game_mode.
void Settings::read(const QJsonObject &o, const SettingsContext &ctx, QStringList *errors)
{
    Reader r(o, errors);
    r.integer("threads", threads);
    r.integer("hash", hash);
    r.flag("ponder", ponder);
    r.flag("show_pv", show_pv);

    QString storedTheme;
    // A stored theme that is not available is replaced, whereas a missing key keeps the present
    // theme.
    if (r.text("theme", storedTheme)) {
        if (ctx.boardThemes.contains(storedTheme))
            theme = storedTheme;
        else
            theme = ctx.boardThemes.contains(QStringLiteral("ZEL Studio Pro")) ? QStringLiteral("ZEL Studio Pro")
                                                                                : QStringLiteral("ZEL Default");
    }
    QString iface;
    if (r.text("interface_theme", iface))
        interface_theme = InterfaceThemes::isKnown(iface) ? iface : QStringLiteral("graphite");

    // A missing key or a value that is not a list gives an empty orderList, and entries that are
    // not texts become empty strings. The list is then accepted or turned down as a whole.
    const QJsonValue order = r.value("panel_layout_order");
    QStringList orderList;
    if (order.isArray())
        for (const QJsonValue &v : order.toArray())
            orderList << v.toString();
    if (ColumnOrder::isValid(orderList)) {
        panel_layout_order = orderList;
    } else if (r.has("panel_docking")) {
        // Consulted only if there was no valid order. Controls docked on the right become an order
        // with the controls last; another value leaves the order unchanged. toJson then saves the
        // result as panel_layout_order.
        const QJsonValue docking = r.value("panel_docking");
        if (docking.isObject()
            && docking.toObject().value(QStringLiteral("controls")).toString().compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
            panel_layout_order = {QStringLiteral("information"), QStringLiteral("board"), QStringLiteral("controls")};
    }

    QString set;
    // piece_font stands in only when piece_set is missing; if both exist, piece_font is ignored.
    const char *setKey = r.has("piece_set") ? "piece_set" : "piece_font";
    if (r.text(setKey, set)) {
        // These two names are translated before the lookup, so the result still has to be among
        // the available sets.
        if (set.compare(QLatin1String("neo"), Qt::CaseInsensitive) == 0
            || set.compare(QLatin1String("neo_wood"), Qt::CaseInsensitive) == 0)
            set = QStringLiteral("Clip");
        // Unlike the theme, an unavailable set has no substitute: the present one stays.
        if (ctx.pieceSets.contains(set))
            piece_set = set;
    }
    r.integer("piece_scale_percent", piece_scale_percent, 50, 100);

    // Remains 0 when the key is missing or unreadable, so such files, and the empty object that
    // load passes, go through the block below.
    int appearanceOverride = 0;
    r.integer("appearance_defaults_override", appearanceOverride);
    // Has to come after the theme, piece set and scale have been read, because it overwrites them:
    // a file with marker 1 and a scale of 70 ends up with 90. toJson writes marker 2, so choices
    // made afterwards survive the next start.
    if (appearanceOverride < 2) {
        if (ctx.boardThemes.contains(QStringLiteral("ZEL Studio Pro")))
            theme = QStringLiteral("ZEL Studio Pro");
        if (ctx.pieceSets.contains(QStringLiteral("cardinal")))
            piece_set = QStringLiteral("cardinal");
        interface_theme = QStringLiteral("graphite");
        piece_scale_percent = 90;
    }

    r.flag("chess960_enabled", chess960_enabled);
    chess960_enabled = false;  // a Chess960 choice never survives a restart
    QString border;
    // A stored text that is not a colour turns into white; valid ones are put into lower case.
    if (r.text("board_border_color", border))
        board_border_color = isHexColour(border) ? border.toLower() : QStringLiteral("#ffffff");
    r.integer("board_border_width", board_border_width, 0, 12);
    QString speed;
    if (r.text("piece_move_speed", speed))
        piece_move_speed = kPieceMoveSpeeds.contains(speed) ? speed : QStringLiteral("Fast");
    r.integer("pgn_playback_seconds", pgn_playback_seconds, 1, 10);
    r.flag("pgn_fixed_format", pgn_fixed_format);
    r.flag("move_list_figurines", move_list_figurines);
    r.integer("system_monitor_refresh_ms", system_monitor_refresh_ms, 250, 10000);
    r.flag("auto_analyze_finished_human_games", auto_analyze_finished_human_games);
    r.flag("check_updates_at_startup", check_updates_at_startup);
    if (r.has("game_review_phase_ms")) {
        if (const auto d = toFloat(r.value("game_review_phase_ms"))) {
            // Whole seconds, rounding halves up (2500 -> 3000).
            const double rounded = std::floor(*d / 1000.0 + 0.5) * 1000.0;
            // Clamping follows the rounding, so 400 is first rounded to 0 and then raised to 1000.
            // It also bounds the value before the cast to int.
            game_review_phase_ms = int(std::clamp(rounded, 1000.0, 240000.0));
        } else {
            r.fail("game_review_phase_ms", QStringLiteral("not a number"));
        }
    }
    r.flag("game_review_quick", game_review_quick);
    r.text("tablebase_path", tablebase_path, true);
    r.integer("syzygy_probe_depth", syzygy_probe_depth, 1, 100);
    r.flag("sound", sound);
    if (r.has("highlight_colors")) {
        const QJsonValue hc = r.value("highlight_colors");
        if (hc.isObject()) {
            const QJsonObject h = hc.toObject();
            // Walks the names already in the map, so the file can change a colour but not add a
            // name; extra names are gone after the next save. A missing or invalid colour keeps
            // the present one.
            for (auto it = highlight_colors.begin(); it != highlight_colors.end(); ++it) {
                const QString c = h.value(it.key()).toString();
                if (isHexColour(c))
                    it.value() = c.toLower();
            }
        } else {
            r.fail("highlight_colors", QStringLiteral("expected an object"));
        }
    }
    r.flag("show_legal_moves", show_legal_moves);
    r.flag("show_threats", show_threats);
    r.flag("enable_nonhuman_match_live_analysis", enable_nonhuman_match_live_analysis);
    r.flag("show_nonhuman_match_analysis_arrows", show_nonhuman_match_analysis_arrows);
    r.flag("show_live_move_classification", show_live_move_classification);
    r.flag("gui_book_enabled", gui_book_enabled);
    r.text("gui_book_file", gui_book_file);
    r.integer("gui_book_depth", gui_book_depth, 1, 80);
    r.integer("gui_book_variety", gui_book_variety, 0, 100);
    r.integer("tournament_pause_seconds", tournament_pause_seconds, 10, 240);
    r.integer("base_white_time_ms", base_white_time_ms);
    r.integer("base_increment_ms", base_increment_ms);
    r.integer("base_delay_ms", base_delay_ms);
    r.flag("continue_after_time", continue_after_time);
    r.flag("confirm_game_actions", confirm_game_actions);
    r.integer("clock_turn_tolerance_ms", clock_turn_tolerance_ms, 0, 10000);
    r.text("time_control_mode", time_control_mode);
    if (r.has("time_control_phases")) {
        const QJsonValue p = r.value("time_control_phases");
        // The list is taken completely or not at all: one bad entry, or a length other than three,
        // leaves the present phases in place.
        bool ok = p.isArray() && p.toArray().size() == 3;
        QJsonArray phases;
        if (ok) {
            for (const QJsonValue &e : p.toArray()) {
                const auto moves = toInt(e.toObject().value(QStringLiteral("moves")));
                const auto minutes = toInt(e.toObject().value(QStringLiteral("minutes")));
                // An entry that is not an object has already read as an empty one, so both
                // conversions failed; testing it here ends the loop before anything is appended
                // for it.
                if (!e.isObject() || !moves || !minutes) {
                    ok = false;
                    break;
                }
                // Each entry is rebuilt from its two numbers, which drops extra keys and turns a
                // text such as "40" into the number 40.
                phases.append(QJsonObject{{"moves", double(*moves)}, {"minutes", double(*minutes)}});
            }
        }
        if (ok)
            time_control_phases = phases;
    }
    r.text("current_personality", current_personality);
    r.text("current_personality_elo", current_personality_elo);
    // A value that is not an object is passed over without an error line.
    if (r.has("last_match_settings") && r.value("last_match_settings").isObject()) {
        const QJsonObject m = r.value("last_match_settings").toObject();
        // Starts from a fresh record that replaces the previous one as a whole, so fields missing
        // in the file do not keep earlier values.
        LastMatchSettings lm;
        const QString w = m.value(QStringLiteral("white")).toString().trimmed();
        const QString b = m.value(QStringLiteral("black")).toString().trimmed();
        lm.white = w.isEmpty() ? QStringLiteral("Velmar") : w;
        lm.black = b.isEmpty() ? QStringLiteral("Velmar") : b;
        const auto minutes = toInt(m.value(QStringLiteral("minutes")));
        const auto inc = toInt(m.value(QStringLiteral("increment")));
        // The two times are taken as a pair: if either cannot be read, both stay at the defaults
        // of LastMatchSettings. Out-of-range values are clamped, so 500 minutes become 180.
        if (minutes && inc) {
            lm.minutes = int(std::clamp<qint64>(*minutes, 1, 180));
            lm.increment = int(std::clamp<qint64>(*inc, 0, 3600));
        }
        lm.dynamic_rating = _saved_bool(m.value(QStringLiteral("dynamic_rating")), false);
        lm.chess960 = _saved_bool(m.value(QStringLiteral("chess960")), false);
        last_match_settings = lm;
    }
    r.flag("external_engine_browse_initialized", external_engine_browse_initialized);
    r.text("active_external_engine_id", active_external_engine_id);
    r.text("analysis_external_engine_id", analysis_external_engine_id);
    QString mode;
    // A stored mode other than "human_vs_human" counts as a game against the engine. This has to
    // be settled before the sides are read below.
    if (r.text("game_mode", mode))
        game_mode = (mode == QLatin1String("human_vs_human")) ? mode : QStringLiteral("human_vs_zel");
    QString side;
    // Between two people the side is "auto" whatever the file says. Against the engine a text
    // other than "black" means "white", so a leftover "auto" becomes "white".
    if (r.text("human_side", side)) {
        if (game_mode == QLatin1String("human_vs_human"))
            human_side = QStringLiteral("auto");
        else
            human_side = (side == QLatin1String("black")) ? side : QStringLiteral("white");
    } else if (game_mode == QLatin1String("human_vs_human")) {
        // Needed when the file has no human_side: the field's present value might not suit the
        // mode just read.
        human_side = QStringLiteral("auto");
    }
    // Provides a value for files without free_play_human_side: "black" is carried over, while
    // "white" and "auto" give "white". A stored value then replaces it.
    free_play_human_side = (human_side == QLatin1String("black")) ? human_side : QStringLiteral("white");
    QString freeSide;
    if (r.text("free_play_human_side", freeSide))
        free_play_human_side = (freeSide == QLatin1String("black")) ? freeSide : QStringLiteral("white");
    r.flag("rated_game", rated_game);
    r.flag("personality_dynamic_rating_enabled", personality_dynamic_rating_enabled);
    r.flag("external_engines_dynamic_rating_enabled", external_engines_dynamic_rating_enabled);
    r.flag("career_short_first_season", career_short_first_season);
    QString lang;
    if (r.text("language", lang)) {
        // Normalised before the lookup, so " IT " is looked up as "it". A language the context
        // does not know becomes English.
        lang = lang.trimmed().toLower();
        language = ctx.languageExists(lang) ? lang : QStringLiteral("en");
    }
    r.flag("talk_enabled", talk_enabled);
    r.flag("program_log_enabled", program_log_enabled);
    r.integer("program_log_max_mb", program_log_max_mb, 1, 500);
    r.flag("italian_talk", italian_talk);
    r.flag("move_announcements", move_announcements);
    r.integer("voice_rate", voice_rate, -5, 5);
    r.integer("speech_pause_ms", speech_pause_ms, 0, 2000);
    r.text("tts_language", tts_language);
    r.text("tts_gender", tts_gender);
    r.flag("personality_resign_enabled", personality_resign_enabled);
    r.flag("engine_resign_enabled", engine_resign_enabled);
    if (r.has("engine_resign_threshold")) {
        // The range is negative: -20 becomes -15 and -1 becomes -3.
        if (const auto d = toFloat(r.value("engine_resign_threshold")))
            engine_resign_threshold = std::clamp(*d, -15.0, -3.0);
        else
            r.fail("engine_resign_threshold", QStringLiteral("not a number"));
    }
    r.integer("engine_resign_after_moves", engine_resign_after_moves, 3, 5);
    r.text("player_name", player_name, true);
    r.text("player_country", player_country, true);
    r.integer("player_elo", player_elo, 100);
    // A value that is not a list empties the history without an error line; a missing key keeps
    // it.
    if (r.has("player_history"))
        player_history = r.value("player_history").isArray() ? r.value("player_history").toArray() : QJsonArray();
    // A present key replaces the whole list. The old records are cleared first, so a value of the
    // wrong type leaves no profiles and an error line.
    if (r.has("profiles")) {
        profiles.clear();
        const QJsonValue pl = r.value("profiles");
        if (pl.isArray()) {
            for (const QJsonValue &e : pl.toArray()) {
                // An entry that is not an object reads as an empty one and is dropped below for
                // lack of an id.
                const QJsonObject p = e.toObject();
                ProfileRecord rec;
                rec.id = p.value(QStringLiteral("id")).toString().trimmed();
                rec.name = p.value(QStringLiteral("name")).toString().trimmed();
                const QString c = p.value(QStringLiteral("country")).toString().trimmed();
                rec.country = c.isEmpty() ? QStringLiteral("Italy") : c;
                // Both id and name are required. A dropped record is also absent from the next
                // save, because toJson writes only what is in profiles.
                if (!rec.id.isEmpty() && !rec.name.isEmpty())
                    profiles << rec;
            }
        } else {
            r.fail("profiles", QStringLiteral("expected a list"));
        }
    }
    r.text("active_profile_id", active_profile_id, true);
    QString geometry;
    if (r.text("window_geometry", geometry))
        window_geometry = geometry.trimmed();
    r.flag("window_zoomed", window_zoomed);

    // Emptied first, so that a second read on the same object does not carry over unknown keys
    // from an earlier document.
    unknownKeys = QJsonObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!kKnownKeys.contains(it.key()))
            unknownKeys.insert(it.key(), it.value());
}

// Builds the complete document for the file. A field that is not put here, and is not in
// unknownKeys, is lost at the next save.
QJsonObject Settings::toJson() const
{
    // The unknown keys go in first, so a known setting of the same name would overwrite them.
    QJsonObject o = unknownKeys;
    auto put = [&o](const char *k, const QJsonValue &v) { o.insert(QLatin1String(k), v); };
    put("threads", threads);
    put("hash", hash);
    put("ponder", ponder);
    put("show_pv", show_pv);
    put("theme", theme);
    put("interface_theme", interface_theme);
    put("panel_layout_order", QJsonArray::fromStringList(panel_layout_order));
    put("piece_set", piece_set);
    put("piece_scale_percent", piece_scale_percent);
    // Tells read that the appearance defaults have been applied and that the stored theme, pieces
    // and scale are to be respected.
    put("appearance_defaults_override", 2);
    put("chess960_enabled", chess960_enabled);
    put("board_border_color", board_border_color);
    put("board_border_width", board_border_width);
    put("piece_move_speed", piece_move_speed);
    put("pgn_playback_seconds", pgn_playback_seconds);
    put("pgn_fixed_format", pgn_fixed_format);
    put("move_list_figurines", move_list_figurines);
    put("system_monitor_refresh_ms", system_monitor_refresh_ms);
    put("auto_analyze_finished_human_games", auto_analyze_finished_human_games);
    put("check_updates_at_startup", check_updates_at_startup);
    put("game_review_phase_ms", game_review_phase_ms);
    put("game_review_quick", game_review_quick);
    put("tablebase_path", tablebase_path);
    put("syzygy_probe_depth", syzygy_probe_depth);
    put("sound", sound);
    QJsonObject hc;
    for (auto it = highlight_colors.begin(); it != highlight_colors.end(); ++it)
        hc.insert(it.key(), it.value());
    put("highlight_colors", hc);
    put("show_legal_moves", show_legal_moves);
    put("show_threats", show_threats);
    put("enable_nonhuman_match_live_analysis", enable_nonhuman_match_live_analysis);
    put("show_nonhuman_match_analysis_arrows", show_nonhuman_match_analysis_arrows);
    put("show_live_move_classification", show_live_move_classification);
    put("gui_book_enabled", gui_book_enabled);
    put("gui_book_file", gui_book_file);
    put("gui_book_depth", gui_book_depth);
    put("gui_book_variety", gui_book_variety);
    // Clamped to the same range as in read, since the field may have been changed in between. The
    // other clamped values here follow the same rule.
    put("tournament_pause_seconds", std::clamp(tournament_pause_seconds, 10, 240));
    // JSON numbers are doubles, which hold whole milliseconds exactly up to 2^53.
    put("base_white_time_ms", double(base_white_time_ms));
    put("base_increment_ms", double(base_increment_ms));
    put("base_delay_ms", double(base_delay_ms));
    put("continue_after_time", continue_after_time);
    put("confirm_game_actions", confirm_game_actions);
    put("clock_turn_tolerance_ms", std::clamp(clock_turn_tolerance_ms, 0, 10000));
    put("time_control_mode", time_control_mode);
    put("time_control_phases", time_control_phases);
    put("current_personality", current_personality);
    put("current_personality_elo", current_personality_elo);
    put("last_match_settings",
        QJsonObject{{"white", last_match_settings.white},
                    {"black", last_match_settings.black},
                    {"minutes", std::clamp(last_match_settings.minutes, 1, 180)},
                    {"increment", std::clamp(last_match_settings.increment, 0, 3600)},
                    {"dynamic_rating", last_match_settings.dynamic_rating},
                    {"chess960", last_match_settings.chess960}});
    put("external_engine_browse_initialized", external_engine_browse_initialized);
    put("active_external_engine_id", active_external_engine_id);
    put("analysis_external_engine_id", analysis_external_engine_id);
    put("game_mode", game_mode);
    put("human_side", human_side);
    put("free_play_human_side", free_play_human_side);
    put("rated_game", rated_game);
    put("personality_dynamic_rating_enabled", personality_dynamic_rating_enabled);
    put("external_engines_dynamic_rating_enabled", external_engines_dynamic_rating_enabled);
    put("career_short_first_season", career_short_first_season);
    put("language", language);
    put("talk_enabled", talk_enabled);
    put("program_log_enabled", program_log_enabled);
    put("program_log_max_mb", std::clamp(program_log_max_mb, 1, 500));
    put("italian_talk", italian_talk);
    put("move_announcements", move_announcements);
    put("voice_rate", voice_rate);
    put("speech_pause_ms", speech_pause_ms);
    put("tts_language", tts_language);
    put("tts_gender", tts_gender);
    put("personality_resign_enabled", personality_resign_enabled);
    put("engine_resign_enabled", engine_resign_enabled);
    put("engine_resign_threshold", engine_resign_threshold);
    put("engine_resign_after_moves", engine_resign_after_moves);
    put("player_name", player_name);
    put("player_country", player_country);
    put("player_elo", player_elo);
    put("player_history", player_history);
    QJsonArray pl;
    for (const ProfileRecord &p : profiles)
        pl.append(QJsonObject{{"id", p.id}, {"name", p.name}, {"country", p.country}});
    put("profiles", pl);
    put("active_profile_id", active_profile_id);
    // An empty geometry is left out, so the next read finds no key and does not touch the field.
    if (!window_geometry.isEmpty())
        put("window_geometry", window_geometry);
    put("window_zoomed", window_zoomed);
    return o;
}

// Also true for a folder at that path, which load then reports as damage and not as a missing
// file.
bool SettingsStore::exists() const
{
    return QFile::exists(m_path);
}

// Leaves s usable in each case and reports problems in the returned value. A missing file is not
// damage. An unreadable one counts as damage and its content is not used; one with bad keys counts
// as damage too, but its good keys are applied. log may be empty and is tested before each call.
SettingsDamage SettingsStore::load(Settings &s, const SettingsContext &ctx, const std::function<void(const QString &)> &log) const
{
    SettingsDamage damage;
    if (!exists()) {
        // Reading an empty object is not idle: it applies the appearance defaults, derives the
        // free play side and clears unknownKeys.
        s.read(QJsonObject(), ctx, nullptr);
        return damage;
    }
    // Copies the damaged file beside the original, which stays in place. QFile::copy does not
    // overwrite, so an earlier copy has to be removed first and just the latest one is kept. A
    // folder is skipped, and keptCopy is set only if the copy succeeded.
    auto keepCopy = [&] {
        const QString keep = m_path + QStringLiteral(".corrupt");
        QFile::remove(keep);
        if (QFileInfo(m_path).isFile() && QFile::copy(m_path, keep)) {
            damage.keptCopy = keep;
            if (log)
                log(QStringLiteral(" Impossibile caricare le impostazioni: a copy was kept in ") + keep);
        }
    };
    // Read leniently: a key written twice (a hand edit, an older version's bug) must not
    // cost every other setting, so the last value wins and the repetition is logged.
    // Only the language catalogues reject repeated keys.
    QString error;
    std::optional<QJsonValue> value;
    QFile file(m_path);
    // Tested before opening, to give a clearer reason than the system's error text.
    if (QFileInfo(m_path).isDir()) {
        error = QStringLiteral("a folder stands where the file should be");
    } else if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        QString strictError;
        // The strict parse serves only to notice repeated keys; its result is discarded and the
        // values come from QJsonDocument below. The case is recognised by the start of the
        // message, so a new wording in parseStrictJson would silence this line.
        if (!parseStrictJson(bytes, &strictError) && strictError.startsWith(QLatin1String("duplicate JSON key")) && log)
            log(QStringLiteral(" Impossibile caricare le impostazioni: ") + strictError + QStringLiteral(" (the last value is used)"));
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
        // Asked before the parse error, because an empty file is a parse error as well and this
        // reason says more.
        if (bytes.trimmed().isEmpty())
            error = QStringLiteral("the file is empty");
        else if (pe.error != QJsonParseError::NoError)
            error = pe.errorString() + QStringLiteral(" at byte %1").arg(pe.offset);
        else if (doc.isObject())
            value = QJsonValue(doc.object());
    }
    if (!value || !value->isObject()) {
        damage.damaged = true;
        // error is still empty when the JSON is valid but its root is a list; the general reason
        // covers that case.
        damage.reason = error.isEmpty() ? QStringLiteral("the file does not hold a JSON object") : error;
        if (log)
            log(QStringLiteral(" Impossibile caricare le impostazioni: ") + damage.reason);
        // The copy is needed because the settings now start from defaults, and the next successful
        // save replaces the file's content.
        keepCopy();
        s.read(QJsonObject(), ctx, nullptr);
        return damage;
    }
    QStringList errors;
    // Conversion problems do not stop the read; they are gathered here, logged one by one and then
    // turned into a damage report.
    s.read(value->toObject(), ctx, &errors);
    if (log)
        for (const QString &e : errors)
            log(QStringLiteral(" Impossibile caricare le impostazioni: ") + e);
    if (!errors.isEmpty()) {
        // The keys after the bad one kept their defaults: the next save would lose them.
        damage.damaged = true;
        // The report carries the first problem; the others are found in the log.
        damage.reason = errors.first();
        keepCopy();
    }
    return damage;
}

// Writes the complete document in place of the old one. A failure is logged if possible and
// returned as false; s is not changed, so the caller can try again.
bool SettingsStore::save(const Settings &s, const std::function<void(const QString &)> &log) const
{
    QString error;
    if (writeJsonAtomically(m_path, s.toJson(), 4, true, &error))
        return true;
    if (log)
        log(QStringLiteral(" Impossibile salvare le impostazioni: ") + error);
    return false;
}
