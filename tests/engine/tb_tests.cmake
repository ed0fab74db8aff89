# Tablebase tests: the file reader, the probes against the sample tables and their
# expected values, root ranking, folders, damaged files.
add_executable(tb_tests tb_test.cpp)
target_link_libraries(tb_tests PRIVATE engine_core GTest::gtest GTest::gtest_main)
target_compile_definitions(tb_tests PRIVATE ZEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
  ZEL_ENGINE_PATH="$<TARGET_FILE:zel_engine>")
add_dependencies(tb_tests zel_engine)
zel_warnings(tb_tests)
gtest_discover_tests(tb_tests PROPERTIES LABELS fast DISCOVERY_TIMEOUT 60)

# Truncated and altered copies of every sample table (meant to run under ASan too).
add_executable(tb_corruption_tests tb_corruption_test.cpp)
target_link_libraries(tb_corruption_tests PRIVATE engine_core GTest::gtest GTest::gtest_main)
target_compile_definitions(tb_corruption_tests PRIVATE ZEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
zel_warnings(tb_corruption_tests)
gtest_discover_tests(tb_corruption_tests PROPERTIES LABELS fast DISCOVERY_TIMEOUT 60)

# Probe speed figures (bench/tb_bench.sh); built on demand, not a test.
add_executable(tb_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/tb_bench.cpp)
target_link_libraries(tb_bench PRIVATE engine_core)
zel_warnings(tb_bench)
