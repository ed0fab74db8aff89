#pragma once
// Which profile the program starts with: the steps of the start-up before the main window
// shows (the welcome on a first launch, the player's name when none is known, the choice
// of profile otherwise), the profiles made on the way, and the name window's answer. The
// windows are the program's; the caller saves the settings when told they changed.

#include "persistence/profiles.h"

namespace startupprofile {

enum class Step {
    ShowWindow,     // the profile is settled
    Welcome,        // a first launch: the welcome window, then ensure()
    AskName,        // the player's name window, then the window
    ChooseProfile,  // the profile selector
};

// The first step. An unattended start (unattendedPlayer given: tests, screenshots,
// benchmarks) makes the profile it needs and shows the window; *changed tells that the
// settings must be saved.
Step first(ProfileManager &profiles, Settings &settings, bool firstLaunch, const QString &unattendedPlayer,
           bool *changed);
// After the welcome, or with the name or profile missing: a profile made from a stored
// name (then the window), or the name asked.
Step ensure(ProfileManager &profiles, Settings &settings, bool *changed);
// The name window's answer: a new profile when asked for one (creationMode) or when none
// is active, else the active profile's name and country.
void acceptName(ProfileManager &profiles, Settings &settings, const QString &name, const QString &country,
                bool creationMode);
// The selector's choice: true when another profile than the active one was chosen (the
// program switches to it and restarts).
bool switchesProfile(const Settings &settings, const QString &chosenId);

}  // namespace startupprofile
