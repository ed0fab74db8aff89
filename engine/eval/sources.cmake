# Evaluation sources of engine_core (paths relative to engine/).
list(APPEND ZEL_ENGINE_CORE_SOURCES
  eval/evaluate.cpp)
