// Operating-system services the engine takes as given, behind one small interface.
#pragma once

#include <string>

namespace zel::platform {

// Asks the system to run this process at high priority; silently keeps the current
// priority when that is not allowed.
void raise_process_priority();

// The folder of the running program (symbolic links resolved), or empty.
std::string program_folder();

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; empty without a home.
std::string user_data_home();

}  // namespace zel::platform
