#include "talk.h"

namespace zel {

std::vector<std::string> talk_after_search(const TalkRequest&) { return {}; }

}  // namespace zel
