# Personalities, engine book, talk and the explorer.
add_executable(personality_tests
  personality_test.cpp
  book_test.cpp
  talk_test.cpp
  explorer_test.cpp
  datafolders_test.cpp
  personality_program_test.cpp)
target_link_libraries(personality_tests PRIVATE engine_core GTest::gtest GTest::gtest_main)
target_compile_definitions(personality_tests PRIVATE ZEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
  ZEL_ENGINE_PATH="$<TARGET_FILE:zel_engine>"
  ZEL_PERSONALITY_DIR="${CMAKE_SOURCE_DIR}/data/engines/ZEL_26.7/personality")
add_dependencies(personality_tests zel_engine)
zel_warnings(personality_tests)
gtest_discover_tests(personality_tests PROPERTIES LABELS fast DISCOVERY_TIMEOUT 60)

# Builds the characters' books from the openings list (by hand, not part of "all").
add_executable(make_books EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/../tools/books/make_books.cpp)
target_link_libraries(make_books PRIVATE engine_board)
zel_warnings(make_books)

# The explorer and creator pages in headless Chromium: registered only where
# Debian's chromium is installed (label "browser"; about 10 s).
find_program(ZEL_CHROMIUM chromium)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(ZEL_CHROMIUM AND Python3_Interpreter_FOUND)
  add_test(NAME explorer_pages_in_chromium
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/browser/explorer_in_chromium.py
            $<TARGET_FILE:zel_engine> ${CMAKE_SOURCE_DIR}/data/engines/ZEL_26.7/personality)
  set_tests_properties(explorer_pages_in_chromium PROPERTIES LABELS browser TIMEOUT 300)
endif()

# The evaluation weights of a personality, once the evaluation reports its terms.
file(STRINGS ${CMAKE_SOURCE_DIR}/engine/eval/evaluate.h zel_eval_trace REGEX "struct EvalTrace")
if(zel_eval_trace)
  target_sources(personality_tests PRIVATE personality_eval_test.cpp)
endif()
# Their time settings, once the search has its time budget.
if(EXISTS ${CMAKE_SOURCE_DIR}/engine/search/timeman.h)
  target_sources(personality_tests PRIVATE personality_search_test.cpp)
endif()
