#include "syzygy.h"

namespace zel::Tablebases {

int MaxCardinality = 0;

void init(const std::string&) {}
int probe_wdl(Position&, bool& success) { return success = false, 0; }
int probe_dtz(Position&, bool& success) { return success = false, 0; }
bool root_probe(Position&, RootMoves&, Value&) { return false; }
bool root_probe_wdl(Position&, RootMoves&, Value&) { return false; }

}  // namespace zel::Tablebases
