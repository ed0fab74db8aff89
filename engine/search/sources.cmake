# Search sources of engine_core (paths relative to engine/).
list(APPEND ZEL_ENGINE_CORE_SOURCES
  platform/large_memory_posix.cpp
  search/movepick.cpp
  search/search.cpp
  search/thread.cpp
  search/timeman.cpp
  search/tt.cpp)
