# Protocol and personality sources of engine_core (paths relative to engine/).
list(APPEND ZEL_ENGINE_CORE_SOURCES
  platform/desktop_posix.cpp
  platform/file_lock_posix.cpp
  platform/process_posix.cpp
  protocol/bench.cpp
  protocol/book.cpp
  protocol/datafolders.cpp
  protocol/explorer.cpp
  protocol/explorer_page.cpp
  protocol/personality.cpp
  protocol/talk.cpp
  protocol/talk_lines.cpp
  protocol/text_file.cpp
  protocol/uci.cpp)
