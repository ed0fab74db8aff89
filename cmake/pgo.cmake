# Profile-guided build of the engine (GCC).
#
# With ZEL_PGO on, the build first makes an instrumented engine in a build tree of its
# own (<build>/pgo/build, engine only), runs its bench as the training run (the profile
# goes to <build>/pgo/profile), and then compiles the engine libraries here with that
# profile. Any change to an engine source trains again and rebuilds the engine. The
# search is the same; only the speed differs (the bench signature is checked after the
# training run, and by the engine tests).
#
#   cmake --preset release -DZEL_PGO=ON     # profile-guided engine in build/release
#
# Off by default: on this code base the profile gave no speed-up above the noise of
# the measurements (see bench/engine_speed.sh), while it doubles every engine build.
option(ZEL_PGO "Build the engine with profile-guided optimisation (GCC; the bench trains it)" OFF)
# Set only by the training tree's configuration: ZEL_PGO_TRAINING (profile folder) and
# ZEL_PGO_STAMP (touched after each training run).

if(ZEL_PGO_TRAINING)
  set(ZEL_PGO OFF CACHE BOOL "" FORCE)
  set(zel_pgo_mode train)
elseif(ZEL_PGO)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "ZEL_PGO needs GCC; configure with -DZEL_PGO=OFF")
  endif()
  set(zel_pgo_mode use)
  set(zel_pgo_dir ${CMAKE_BINARY_DIR}/pgo)
  set(zel_pgo_profile ${zel_pgo_dir}/profile)
  set(zel_pgo_stamp ${zel_pgo_dir}/trained.stamp)
  set(zel_pgo_args
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DBUILD_GUI=OFF -DBUILD_TESTS=OFF -DZEL_PGO=OFF
    -DZEL_PGO_TRAINING=${zel_pgo_profile}
    -DZEL_PGO_STAMP=${zel_pgo_stamp}
    -DZEL_AUTHOR=${ZEL_AUTHOR}
    -DZEL_WERROR=${ZEL_WERROR})
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND zel_pgo_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  include(ExternalProject)
  ExternalProject_Add(zel_pgo_training
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${zel_pgo_dir}/build
    PREFIX ${zel_pgo_dir}
    CMAKE_ARGS ${zel_pgo_args}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zel_pgo_profile
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${zel_pgo_stamp}
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
else()
  set(zel_pgo_mode "")
endif()

# Compiles an engine target instrumented (training tree) or with the profile (release).
# Both trees strip their own build folder from the profile's file names, so the
# objects of both find the same profile entries.
function(zel_profile_guided target)
  if(zel_pgo_mode STREQUAL "train")
    target_compile_options(${target} PRIVATE -fprofile-generate=${ZEL_PGO_TRAINING}
                           -fprofile-prefix-path=${CMAKE_BINARY_DIR})
    target_link_options(${target} PUBLIC -fprofile-generate)
  elseif(zel_pgo_mode STREQUAL "use")
    target_compile_options(${target} PRIVATE -fprofile-use=${zel_pgo_profile}
                           -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-partial-training
                           -Wno-missing-profile -Wno-error=coverage-mismatch)
    add_dependencies(${target} zel_pgo_training)
    # Every object is compiled again after a new training run.
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(absolute)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
      list(APPEND absolute ${path})
    endforeach()
    set_source_files_properties(${absolute} DIRECTORY ${dir} PROPERTIES OBJECT_DEPENDS ${zel_pgo_stamp})
  endif()
endfunction()

# Training tree only: the training run. The profile is made afresh from the bench of the
# instrumented program, whose node signature must be the expected one.
function(zel_profile_training_run program)
  if(NOT zel_pgo_mode STREQUAL "train")
    return()
  endif()
  add_custom_command(OUTPUT ${ZEL_PGO_STAMP}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DPROFILE=${ZEL_PGO_TRAINING}
            -DWORKDIR=${ZEL_ENGINE_STAGE_DIR} -DSIGNATURE=${CMAKE_SOURCE_DIR}/tests/data/search/bench_signature.txt
            -DSTAMP=${ZEL_PGO_STAMP} -P ${CMAKE_SOURCE_DIR}/cmake/pgo_train.cmake
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/pgo_train.cmake
    COMMENT "Training run of the instrumented engine (bench)"
    VERBATIM)
  add_custom_target(zel_pgo_profile DEPENDS ${ZEL_PGO_STAMP})
  add_dependencies(zel_pgo_profile zel_engine_data)
endfunction()
