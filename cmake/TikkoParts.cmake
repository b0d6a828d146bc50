# Optional parts of the build: the tests, the window, the benchmarks. Each is chosen by a
# cache variable that is AUTO, ON or OFF:
#   AUTO  built when what it needs is installed; when it is not, the next build looks
#         again, so that installing the package is enough (no `make clean`);
#   ON    required: configuring fails and names the Debian package to install;
#   OFF   left out, and what it needs is not even looked for.

# tikko_part(VAR DEFAULT HELP): declares VAR and sets VAR_MODE to AUTO, ON or OFF.
function(tikko_part var default help)
  # An older build directory may hold the switch as an on/off option, whose ON was only
  # the default then: it becomes AUTO.
  get_property(type CACHE ${var} PROPERTY TYPE)
  if(type STREQUAL "BOOL" AND "${${var}}")
    set(${var} ${default} CACHE STRING "${help}: AUTO, ON or OFF" FORCE)
  endif()
  set(${var} ${default} CACHE STRING "${help}: AUTO, ON or OFF")
  set_property(CACHE ${var} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${${var}}" value)
  if(value STREQUAL "AUTO" OR value STREQUAL "")
    set(mode AUTO)
  elseif(value MATCHES "^(ON|YES|TRUE|Y|1)$")
    set(mode ON)
  elseif(value MATCHES "^(OFF|NO|FALSE|N|0)$")
    set(mode OFF)
  else()
    message(FATAL_ERROR "${var} is \"${${var}}\"; it must be AUTO, ON or OFF")
  endif()
  set(${var}_MODE ${mode} PARENT_SCOPE)
endfunction()

# tikko_part_result(VAR FOUND WHAT DEBIAN_PACKAGE): after the search for what part VAR
# needs; sets VAR_ENABLED. A part that is ON and not found stops the configuration.
function(tikko_part_result var found what package)
  if(found AND NOT ${var}_MODE STREQUAL "OFF")
    set(${var}_ENABLED ON PARENT_SCOPE)
    return()
  endif()
  set(${var}_ENABLED OFF PARENT_SCOPE)
  if(${var}_MODE STREQUAL "OFF")
    return()
  endif()
  if(${var}_MODE STREQUAL "ON")
    message(FATAL_ERROR
      "${var} is ON, but ${what} was not found. Install the Debian package ${package}:\n"
      "    apt-get install ${package}\n"
      "or configure with -D${var}=OFF.")
  endif()
  message(STATUS "${what} not found (Debian package ${package}): ${var} is off for now; "
                 "installing ${package} turns it on at the next build")
  tikko_watch_install_dirs()
endfunction()

# A package that is installed later adds its CMake configuration, pkg-config file and
# headers to these directories, which changes their modification time: the build then runs
# the configuration again and finds it.
function(tikko_watch_install_dirs)
  set(prefixes ${CMAKE_PREFIX_PATH} ${CMAKE_SYSTEM_PREFIX_PATH})
  list(REMOVE_DUPLICATES prefixes)
  set(dirs)
  foreach(p ${prefixes})
    foreach(sub lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake lib/cmake share/cmake
                lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig lib/pkgconfig share/pkgconfig
                include)
      if(IS_DIRECTORY "${p}/${sub}")
        list(APPEND dirs "${p}/${sub}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dirs})
endfunction()

# tikko_require(FOUND WHAT DEBIAN_PACKAGE): what the program itself cannot do without.
function(tikko_require found what package)
  if(NOT found)
    message(FATAL_ERROR "${what} was not found. Install the Debian package ${package}:\n"
                        "    apt-get install ${package}")
  endif()
endfunction()
