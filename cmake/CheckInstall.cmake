# cmake -DBUILD_DIR=<build folder> -P CheckInstall.cmake
# Installs the build into a fresh prefix, checks that the program, its data, manual and desktop
# integration are there and that the desktop entry is valid, then builds the Debian package with
# CPack and checks that it carries the same files.
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(expected
  bin/dbeditor bin/dbeditor-cli
  share/applications/dbeditor.desktop
  share/icons/hicolor/scalable/apps/dbeditor.svg
  share/mime/packages/vexa-dbeditor.xml
  share/dbeditor/data/SQLite.scm
  share/dbeditor/data/schemas/Dark.schema
  share/dbeditor/data/help/index.html)
foreach(f IN LISTS expected)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${prefix}/share/applications/dbeditor.desktop
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc OR out)
    message(FATAL_ERROR "the desktop entry is not valid: ${out}")
  endif()
endif()
file(REMOVE_RECURSE ${prefix})

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message(STATUS "dpkg-deb is missing: no Debian package built")
  return()
endif()
set(pack ${BUILD_DIR}/package-check)
file(REMOVE_RECURSE ${pack})
file(MAKE_DIRECTORY ${pack})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB -B ${pack} --config ${BUILD_DIR}/CPackConfig.cmake
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs ${pack}/*.deb)
if(rc OR NOT debs)
  message(FATAL_ERROR "cpack built no Debian package: ${out}")
endif()
list(GET debs 0 deb)
execute_process(COMMAND ${DPKG_DEB} --contents ${deb} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
foreach(f IN LISTS expected)
  string(FIND "${listing}" "./usr/${f}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not in the package: /usr/${f}")
  endif()
endforeach()
execute_process(COMMAND ${DPKG_DEB} --field ${deb} Package Depends OUTPUT_VARIABLE fields)
message(STATUS "${deb}: ${fields}")
file(REMOVE_RECURSE ${pack})
