#pragma once
// The installation-wide settings file "zel_settings.json": every key with its default
// and read rule, lenient reading that skips (and logs) a bad value without losing the
// rest, and atomic writing.

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

struct ProfileRecord {
    QString id;
    QString name;
    QString country = QStringLiteral("Italy");
};

struct LastMatchSettings {
    QString white = QStringLiteral("Velmar");
    QString black = QStringLiteral("Velmar");
    int minutes = 10;
    int increment = 0;
    bool dynamic_rating = false;
    bool chess960 = false;
};

// What the read rules need to know about the installation.
struct SettingsContext {
    QStringList boardThemes{QStringLiteral("ZEL Default")};  // flat and image themes
    QStringList pieceSets{QStringLiteral("Clip")};
    std::function<bool(const QString &)> languageExists = [](const QString &c) { return c == QLatin1String("en"); };
};

struct Settings {
    int threads = 1;
    int hash = 128;
    bool ponder = false;
    bool show_pv = true;
    QString theme = QStringLiteral("ZEL Studio Pro");
    QString interface_theme = QStringLiteral("graphite");
    QStringList panel_layout_order{QStringLiteral("board"), QStringLiteral("information"), QStringLiteral("controls")};
    QString piece_set = QStringLiteral("cardinal");
    int piece_scale_percent = 90;
    bool chess960_enabled = false;
    QString board_border_color = QStringLiteral("#ffffff");
    int board_border_width = 3;
    QString piece_move_speed = QStringLiteral("Fast");
    int pgn_playback_seconds = 2;
    // The move list: the one-move-per-line format or the compact one (pairs per line,
    // comment commands hidden); piece letters or figurines.
    bool pgn_fixed_format = false;
    bool move_list_figurines = false;
    int system_monitor_refresh_ms = 1000;
    bool auto_analyze_finished_human_games = false;
    bool check_updates_at_startup = true;
    int game_review_phase_ms = 3000;
    // Quick review: one short analysis per position instead of two timed phases per move.
    bool game_review_quick = false;
    QString tablebase_path;
    int syzygy_probe_depth = 1;
    bool sound = true;
    QMap<QString, QString> highlight_colors = defaultHighlightColors();
    bool show_legal_moves = true;
    bool show_threats = false;
    bool enable_nonhuman_match_live_analysis = true;
    bool show_nonhuman_match_analysis_arrows = true;
    bool show_live_move_classification = true;
    bool gui_book_enabled = false;
    QString gui_book_file;
    int gui_book_depth = 16;
    int gui_book_variety = 50;
    int tournament_pause_seconds = 60;
    qint64 base_white_time_ms = 600000;
    qint64 base_increment_ms = 0;
    qint64 base_delay_ms = 0;  // time_control_mode "delay" and "bronstein"
    bool continue_after_time = false;
    bool confirm_game_actions = true;  // ask before resigning, offering a draw or leaving a running game
    int clock_turn_tolerance_ms = 1000;
    QString time_control_mode = QStringLiteral("simple");
    QJsonArray time_control_phases = defaultTimeControlPhases();
    QString current_personality = QStringLiteral("Velmar");
    QString current_personality_elo = QStringLiteral("1250");
    LastMatchSettings last_match_settings;
    bool external_engine_browse_initialized = false;
    QString active_external_engine_id;
    QString analysis_external_engine_id;
    QString game_mode = QStringLiteral("human_vs_zel");
    QString human_side = QStringLiteral("white");
    QString free_play_human_side = QStringLiteral("white");
    bool rated_game = false;
    bool personality_dynamic_rating_enabled = false;
    bool external_engines_dynamic_rating_enabled = false;
    // The career's first season: one game per opponent at quick time controls.
    bool career_short_first_season = false;
    QString language = QStringLiteral("en");
    bool talk_enabled = true;
    bool program_log_enabled = false;
    int program_log_max_mb = 10;
    bool italian_talk = false;
    bool move_announcements = true;
    int voice_rate = 0;
    int speech_pause_ms = 250;
    QString tts_language = QStringLiteral("en");
    QString tts_gender = QStringLiteral("female");
    bool personality_resign_enabled = true;
    bool engine_resign_enabled = false;
    double engine_resign_threshold = -5.0;
    int engine_resign_after_moves = 3;
    QString player_name;
    QString player_country = QStringLiteral("Italy");
    int player_elo = 1200;
    QJsonArray player_history;
    QList<ProfileRecord> profiles;
    QString active_profile_id;
    QString window_geometry;  // "WxH+X+Y", empty when unknown
    bool window_zoomed = false;
    // Keys this version does not know, kept so that saving never drops them.
    QJsonObject unknownKeys;

    static QMap<QString, QString> defaultHighlightColors();
    static QJsonArray defaultTimeControlPhases();

    // Applies a settings object. A value that cannot be converted keeps that key's
    // default and adds a reason to *errors; every other key is still applied.
    void read(const QJsonObject &o, const SettingsContext &ctx, QStringList *errors);
    QJsonObject toJson() const;
};

// Lenient flag reading: texts "1","on","yes","true" are true and "","0","no","off",
// "none","null","false" false (trimmed, any case); other texts give def; other values
// their truth value.
bool _saved_bool(const QJsonValue &value, bool def);
// True for "#" followed by six hexadecimal digits.
bool isHexColour(const QString &text);
// True for "WxH+X+Y" with 3-5 digit sizes, W >= 1000 and H >= 600 (offsets may be negative).
bool isUsableGeometry(const QString &geometry);

// What reading the settings file found wrong with it (nothing for a missing file).
struct SettingsDamage {
    bool damaged = false;
    QString reason;    // the first problem, in the log's words
    QString keptCopy;  // where the damaged file was copied before it is ever rewritten
};

class SettingsStore {
public:
    explicit SettingsStore(const QString &path) : m_path(path) {}
    QString path() const { return m_path; }
    bool exists() const;
    // Reads the file into s; messages (" Impossibile caricare le impostazioni: ...")
    // go to log. A missing or unreadable file leaves the defaults. A damaged file (not
    // JSON, not an object, a value that stops the reading) is copied to "<name>.corrupt"
    // first, since the next save rewrites it.
    SettingsDamage load(Settings &s, const SettingsContext &ctx, const std::function<void(const QString &)> &log) const;
    // Writes atomically (indent 4, non-ASCII escaped); logs " Impossibile salvare le impostazioni: ".
    bool save(const Settings &s, const std::function<void(const QString &)> &log) const;

private:
    QString m_path;
};
