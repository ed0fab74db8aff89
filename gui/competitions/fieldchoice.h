#pragma once
// Who fills an event whose participants should lie in a rating range (the preset
// tournaments' categories, the career's leagues).

#include <QList>
#include <QString>
#include <QStringList>

struct RatedEntry {
    QString id;
    int rating = 0;  // 0: unknown (outside every range)
};

struct FieldChoice {
    QStringList ids;  // the pool the event draws its participants from
    int inRange = 0;  // how many of the catalogue lie in the range
    int needed = 0;
    int lowest = 0, highest = 0;  // the pool's lowest and highest rating (0: empty pool)
    // Too few in range: the pool holds the nearest ratings outside it too.
    bool shortOfRange() const { return inRange < needed; }
};

// Distance of a rating from [low, high] (0 inside).
int distanceFromRange(int rating, int low, int high);

// With at least `needed` in range, the pool is everyone in range (the event draws among
// them). Otherwise it is those in range and then the nearest ratings outside it (nearest to
// the range first, ties in catalogue order), `needed` in all (or the whole catalogue when
// it is smaller): never participants far away while nearer ones are left out.
FieldChoice chooseField(const QList<RatedEntry> &catalogue, int low, int high, int needed);
