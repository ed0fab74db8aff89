/*
 * Writes the player's look and log choices straight into the Settings passed in, replacing
 * out-of-range input with a usable value; saving and applying are left to the caller.
 */
#include "lookchoices.h"

#include "columnorder.h"
#include "interfacethemes.h"
#include "settings.h"

#include <algorithm>

namespace lookchoices {

void resetLayoutAndStyle(Settings &s)
{
    s.theme = QStringLiteral("ZEL Default");
    s.interface_theme = QStringLiteral("zel_neon");
    s.piece_set = QStringLiteral("Clip");
    s.piece_scale_percent = 90;
    s.board_border_color = QStringLiteral("#ffffff");
    s.board_border_width = 3;
    s.piece_move_speed = QStringLiteral("Fast");
    s.highlight_colors = Settings::defaultHighlightColors();
    s.show_legal_moves = true;
    s.show_threats = false;
    s.panel_layout_order = ColumnOrder::defaultOrder();
}

void chooseInterfaceTheme(Settings &s, const QString &key)
{
    // An unknown key also replaces a theme that was set before, rather than leaving it.
    s.interface_theme = InterfaceThemes::isKnown(key) ? key : QStringLiteral("zel_neon");
}

void setProgramLog(Settings &s, bool enabled, int maxMb)
{
    s.program_log_enabled = enabled;
    // 0 becomes 1 and 900 becomes 500, even when the log is switched off.
    s.program_log_max_mb = std::clamp(maxMb, 1, 500);
}

}  // namespace lookchoices
