# Search tests: tables and move ordering in process, and the search driven through
# the real program over its standard input.
add_executable(search_tests
  search_unit_test.cpp
  search_protocol_test.cpp)
target_link_libraries(search_tests PRIVATE engine_core GTest::gtest GTest::gtest_main)
target_compile_definitions(search_tests PRIVATE
  ZEL_ENGINE_PROGRAM="$<TARGET_FILE:zel_engine>"
  ZEL_BENCH_SIGNATURE_FILE="${CMAKE_SOURCE_DIR}/tests/data/search/bench_signature.txt")
add_dependencies(search_tests zel_engine)
zel_warnings(search_tests)

# Steps the wall clock inside the engine program (preloaded) for the clock test; a
# preloaded library does not mix with the sanitizer runtimes, so plain builds only.
if(NOT SANITIZE)
  add_library(clock_step_shim SHARED clock_step_shim.cpp)
  target_link_libraries(clock_step_shim PRIVATE ${CMAKE_DL_LIBS})
  zel_warnings(clock_step_shim)
  add_dependencies(search_tests clock_step_shim)
  target_compile_definitions(search_tests PRIVATE ZEL_CLOCK_STEP_SHIM="$<TARGET_FILE:clock_step_shim>")
endif()
gtest_discover_tests(search_tests PROPERTIES LABELS fast DISCOVERY_TIMEOUT 60)

# Speed figures of the search (run by bench/search_bench.sh; not a test).
add_executable(search_bench ${CMAKE_SOURCE_DIR}/bench/search_bench.cpp)
target_link_libraries(search_bench PRIVATE engine_core)
zel_warnings(search_bench)
