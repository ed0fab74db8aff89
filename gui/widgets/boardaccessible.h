#pragma once
// The main board for screen readers: the board is a group of 64 squares, each one an
// accessible button named by its square and piece ("e4, white pawn", "e4, empty") whose
// press action is a click on it; the focused child is the keyboard cursor, and the
// board's description is its last announcement. GUI thread only.

class QAccessibleInterface;
class QObject;
class QString;

namespace BoardAccessibility {
// Installs the factory that gives every BoardWidget this interface (once per process).
void install();
// Tells screen readers that the cursor moved to square / that the announcement changed.
void notifyCursor(QObject *board, int square);
void notifyAnnouncement(QObject *board);
}  // namespace BoardAccessibility
