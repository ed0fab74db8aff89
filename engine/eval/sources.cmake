# Evaluation sources of engine_core (paths relative to engine/).
list(APPEND ZEL_ENGINE_CORE_SOURCES
  eval/bitbase.cpp
  eval/endgame.cpp
  eval/eval_tables.cpp
  eval/evaluate.cpp
  eval/material.cpp
  eval/pawns.cpp)
