#include "process.h"

#include <sys/resource.h>

namespace zel::platform {

void raise_process_priority() {
    // A negative nice value needs privileges; an ordinary user keeps the default.
    (void)setpriority(PRIO_PROCESS, 0, -10);
}

}  // namespace zel::platform
