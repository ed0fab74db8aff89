/*
 * Derives the next start-up step from the launch flags, the stored name and the active profile id.
 * first() hands over to ensure() when name or id is missing, and an AskName result is completed by
 * acceptName().
 */
#include "startupprofile.h"

namespace startupprofile {

Step first(ProfileManager &profiles, Settings &settings, bool firstLaunch, const QString &unattendedPlayer,
           bool *changed)
{
    *changed = false;
    if (!unattendedPlayer.isEmpty()) {
        // One missing value is enough to create a profile; with both present *changed stays false.
        if (settings.active_profile_id.isEmpty() || settings.player_name.isEmpty()) {
            profiles.create_player_profile(unattendedPlayer, QStringLiteral("Italy"), settings.profiles.isEmpty());
            *changed = true;
        }
        return Step::ShowWindow;
    }
    // Tested before name and id, so a first launch gets Welcome even when both are stored.
    if (firstLaunch)
        return Step::Welcome;
    if (settings.player_name.isEmpty() || settings.active_profile_id.isEmpty())
        return ensure(profiles, settings, changed);
    return Step::ChooseProfile;
}

Step ensure(ProfileManager &profiles, Settings &settings, bool *changed)
{
    *changed = false;
    // An id without a name is not handled here: it falls through to AskName.
    if (settings.active_profile_id.isEmpty() && !settings.player_name.isEmpty()) {
        profiles.create_player_profile(settings.player_name, settings.player_country, true);
        *changed = true;
        return Step::ShowWindow;
    }
    return settings.player_name.isEmpty() ? Step::AskName : Step::ShowWindow;
}

void acceptName(ProfileManager &profiles, Settings &settings, const QString &name, const QString &country,
                bool creationMode)
{
    // Without creationMode, an active profile just gets its two settings fields overwritten.
    if (creationMode || settings.active_profile_id.isEmpty()) {
        profiles.create_player_profile(name, country, settings.profiles.isEmpty());
    } else {
        settings.player_name = name;
        settings.player_country = country;
    }
}

bool switchesProfile(const Settings &settings, const QString &chosenId)
{
    return !chosenId.isEmpty() && chosenId != settings.active_profile_id;
}

}  // namespace startupprofile
