#pragma once
// What an engine reports about its search, as every part of the program passes it on.

#include <QMap>
#include <QString>

// Merged snapshot of an engine's latest search telemetry. Keys (each present only once
// seen in the current job): depth, seldepth, score_type ("cp"/"mate"), score_val,
// score_bound ("lower"/"upper"/""), nodes, nps, pv.
using AnalysisInfo = QMap<QString, QString>;
