#pragma once
// The program's base look: Fusion over the dark blue palette and DejaVu Sans 10 pt. The
// interface themes restyle on top of it. The entry and the picture tools share it, so the
// pictures show what the program shows.

class QApplication;

void applyProgramLook(QApplication &app);
