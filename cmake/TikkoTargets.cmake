# What every target of this project carries, and the libraries of the layers.

# Our own warnings, for our own targets.
add_library(tikko_warnings INTERFACE)
target_compile_options(tikko_warnings INTERFACE -Wall -Wextra)

# The sanitizers of a TIKKO_SANITIZE build, and the fuzz build's instrumentation of the
# code under test: for our targets only, never for what we link from the system.
add_library(tikko_sanitize INTERFACE)
if(TIKKO_SANITIZE OR TIKKO_FUZZ)
  target_compile_options(tikko_sanitize INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tikko_sanitize INTERFACE -fsanitize=address,undefined)
endif()
if(TIKKO_FUZZ)
  # Coverage for libFuzzer, which only the fuzz targets link (fuzz/CMakeLists.txt).
  target_compile_options(tikko_sanitize INTERFACE -fsanitize=fuzzer-no-link
    -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
endif()

# Hardening, as Debian builds its packages: checked buffer calls (which need the
# optimiser, so only in the optimised builds), stack guards, and every symbol bound at
# start so that the relocations can be read-only. Not with the sanitizers, which check
# more and intercept the same calls.
add_library(tikko_hardening INTERFACE)
if(NOT TIKKO_SANITIZE AND NOT TIKKO_FUZZ)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  target_compile_options(tikko_hardening INTERFACE -fstack-protector-strong
    "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  target_link_options(tikko_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

# tikko_target(NAME): C++20 without extensions, our warnings, the hardening and the
# sanitizers.
function(tikko_target name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)   # their headers are C++20 too
  endif()
  target_compile_features(${name} ${scope} cxx_std_20)
  set_target_properties(${name} PROPERTIES CXX_EXTENSIONS OFF)
  target_link_libraries(${name} PRIVATE tikko_warnings tikko_hardening tikko_sanitize)
endfunction()

# tikko_include_root(TARGET SCOPE FOLDER...): TARGET sees the headers of these folders of
# the source tree, as "folder/header.h", and no others: its include root in the build tree
# holds links to these folders alone.
function(tikko_include_root target scope)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# tikko_library(NAME FOLDERS folder... [DEPENDS library...]): one library a layer or front
# end, its sources listed by the CMakeLists.txt of its folders. It links only the layers
# beneath it, so that a call past them does not link (see the layer checks), and sees only
# their headers, so that an include past them does not compile: its own include root holds
# its own folders, and each library it depends on brings its root.
function(tikko_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPENDS" ${ARGN})
  add_library(${name} STATIC)
  tikko_include_root(${name} PUBLIC ${ARG_FOLDERS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  tikko_target(${name})
  set_property(GLOBAL APPEND PROPERTY TIKKO_LAYERS ${name})
  # What its sources see, one directory a line, for the check that a header of a layer
  # above does not compile there (tests/include_roots_test.sh).
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/include/${name}.dirs
    CONTENT "$<JOIN:$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>,\n>\n")
endfunction()
