# What the evaluation, the search and the protocol share, below all of them: the
# output lock, the option table and the active personality (paths relative to engine/).
list(APPEND ZEL_ENGINE_CORE_SOURCES
  core/options.cpp
  core/output.cpp
  core/personality.cpp)
