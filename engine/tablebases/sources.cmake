# Tablebase sources of engine_core (paths relative to engine/), with the file
# mapping they read the tables through.
list(APPEND ZEL_ENGINE_CORE_SOURCES
  platform/file_mapping_posix.cpp
  tablebases/syzygy.cpp
  tablebases/tb_format.cpp)
