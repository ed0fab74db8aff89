#pragma once
// Countries of players, personalities and engines, and their flag files.
//
// A country is stored as text ("Italy", "Czech Republic", or an older value such as
// "united_states"). Texts are compared through their country key: trimmed, case-folded,
// every run of other characters than a-z and 0-9 turned into "_", outer underscores
// dropped, then a few aliases folded ("italia" -> "italy", "united_states" -> "usa", ...).

#include <QList>
#include <QString>

struct CountryInfo {
    QString name;      // English name, the value stored for a player
    QString flagCode;  // code of the flag in Debian's famfamfam-flag-png set ("it")
    QString flagStem;  // flag file name in assets/flags without extension ("Italy")
};

namespace Countries {

// Every country offered in the pickers, sorted by name (more than 90).
const QList<CountryInfo> &all();

// The country key of a text (see above); empty for a text without letters or digits.
QString countryKey(const QString &text);

// The listed country whose name or flag stem has the same key as `text`, or nullptr.
const CountryInfo *find(const QString &text);

// The flag image of a country in `flagsDir`: the first image file (".gif", ".jpg",
// ".jpeg", ".png", any case; name order) whose stem has the country's key, else the
// "pawn" file, else empty. An empty country gives the "pawn" file too.
QString flagFile(const QString &flagsDir, const QString &country);

// The text to show for a stored country: the listed English name when known, else the
// text with underscores and hyphens as blanks and each word capitalised.
QString displayName(const QString &country);

}  // namespace Countries
