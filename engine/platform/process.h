// Operating-system services the engine takes as given, behind one small interface.
#pragma once

namespace zel::platform {

// Asks the system to run this process at high priority; silently keeps the current
// priority when that is not allowed.
void raise_process_priority();

}  // namespace zel::platform
