# Protocol and personality sources of engine_core (paths relative to engine/).
list(APPEND ZEL_ENGINE_CORE_SOURCES
  platform/process_posix.cpp
  protocol/bench.cpp
  protocol/book.cpp
  protocol/options.cpp
  protocol/output.cpp
  protocol/personality.cpp
  protocol/talk.cpp
  protocol/uci.cpp)
