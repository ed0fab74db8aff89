# Evaluation tests: symmetry over the position suites, the king-and-pawn bitbase
# against an independent solution, endgame knowledge, and the evaluation terms.
add_executable(eval_tests
  ${CMAKE_CURRENT_LIST_DIR}/eval_endgame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eval_kpk_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eval_symmetry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eval_terms_test.cpp)
target_link_libraries(eval_tests PRIVATE engine_core GTest::gtest GTest::gtest_main)
target_compile_definitions(eval_tests PRIVATE ZEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
zel_warnings(eval_tests)
gtest_discover_tests(eval_tests PROPERTIES LABELS fast DISCOVERY_TIMEOUT 60)

# Evaluation speed and table hit rates (bench/eval_bench.sh runs it; never part of ctest).
add_executable(eval_bench ${CMAKE_SOURCE_DIR}/bench/eval_bench.cpp)
target_link_libraries(eval_bench PRIVATE engine_core)
zel_warnings(eval_bench)
