# What `cmake --install` puts in place, under the GNU directory names, and the Debian
# package that `cpack -G DEB` (`make package`) makes of the same.

# Installing (and so cpack, which installs into its staging directory first) builds what
# it installs and nothing else: by default it would build every target, the tests and
# benchmarks too, which takes minutes after `make run`.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(CODE "
  message(STATUS \"Building the program and its manual page\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${PROJECT_BINARY_DIR}\"
                          --target tikko tikko_docs RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR \"The program could not be built\")
  endif()")

install(TARGETS tikko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page, with the version and year of project() and TIKKO_YEAR, goes in
# compressed, without a time stamp in the gzip header.
configure_file(docs/tikko.1.in ${PROJECT_BINARY_DIR}/tikko.1 @ONLY)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  set(TIKKO_MANPAGE ${PROJECT_BINARY_DIR}/tikko.1.gz)
  add_custom_command(OUTPUT ${TIKKO_MANPAGE}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_BINARY_DIR}/tikko.1 > ${TIKKO_MANPAGE}
    DEPENDS ${PROJECT_BINARY_DIR}/tikko.1 VERBATIM)
  set(TIKKO_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${TIKKO_CHANGELOG}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${TIKKO_CHANGELOG}
    DEPENDS packaging/changelog VERBATIM)
else()
  set(TIKKO_MANPAGE ${PROJECT_BINARY_DIR}/tikko.1)
  set(TIKKO_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
endif()
add_custom_target(tikko_docs ALL DEPENDS ${TIKKO_MANPAGE} ${TIKKO_CHANGELOG})
install(FILES ${TIKKO_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop entry starts the window; the icon is the stopwatch picture (drawn by
# tools/mkicons.py).
install(FILES packaging/tikko.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY packaging/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Our licence and the fonts' notice, which asks to travel with the program, in one file
# under Debian's name for it; and the README, to which the About window sends questions.
install(FILES packaging/copyright ${TIKKO_CHANGELOG} README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pages the README links to, with their pictures, so that its links lead somewhere.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.svg")

# The Debian package.
set(TIKKO_PACKAGE_CONTACT "Tikko developers <tikko@example.org>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tikko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TIKKO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tikko is a stopwatch and lap timer driven from the keyboard: start, split,
stop and reset, a countdown against the last lap, and a history of every lap.
It is a DOS palmtop program brought to Linux pixel for pixel: the palmtop's
640 x 200 one-bit screen is emulated and shown in the terminal, in a desktop
window, or written to pictures by a headless script runner.
.
Every split is appended to a lap file, which can be exported as CSV or JSON.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program is linked with, as dpkg-shlibdeps finds their packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# cairo is opened only when a chart is drawn (chart/cairo_lazy.cpp), and --export svg|png
# needs it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libcairo2)
if(TIKKO_HAVE_WINDOW)
  # SDL2 is opened only when a window opens (frontends/window/sdl_lazy.cpp).
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl2-2.0-0)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
