# Training run of the instrumented engine: a fresh profile from one bench, whose node
# signature must be the expected one. Run by the training build (cmake/pgo.cmake).
# Variables: PROGRAM, PROFILE (folder), WORKDIR (the staged engine folder), SIGNATURE
# (file holding the expected node count), STAMP (touched when the profile is ready).
file(REMOVE_RECURSE ${PROFILE})
execute_process(COMMAND ${PROGRAM} bench
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE result
  OUTPUT_QUIET
  ERROR_VARIABLE report)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "training run failed (${result}):\n${report}")
endif()
string(REGEX MATCH "Nodes evaluated[^0-9]*([0-9]+)" found "${report}")
file(READ ${SIGNATURE} expected)
string(STRIP "${expected}" expected)
if(NOT CMAKE_MATCH_1 STREQUAL expected)
  message(FATAL_ERROR "training run: bench signature '${CMAKE_MATCH_1}', expected ${expected}")
endif()
file(TOUCH ${STAMP})
