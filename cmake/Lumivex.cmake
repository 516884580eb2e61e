# Most of a file's compile time goes to parsing the Qt headers (and the test framework's, in a
# suite). With LUMIVEX_PCH those most files include are compiled once per room library and once for
# all suites. Off by default: a precompiled header lets a file that forgets an include of its own
# build, and the compiler cache cannot share results between trees through it; CI, which starts
# from an empty cache, turns it on.
set(LUMIVEX_PCH_HEADERS
    <QString> <QByteArray> <QList> <QObject> <QWidget> <QPainter> <QImage> <QDir> <QFile> <QFileInfo>
    <QApplication> <QTimer> <QLabel> <QPushButton> <QLineEdit> <QKeyEvent> <QMouseEvent> <QComboBox>
    <QTreeWidget> <QMenu> <QAction> <QToolBar> <QBoxLayout> <QGridLayout>
    <algorithm> <cstdint> <cstring> <functional> <memory> <string> <vector>)
# A room library of many files gets headers of its own; one of a few files would spend more on them
# than it saves.
function(lumivex_precompile_room_headers target)
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs n)
  if(LUMIVEX_PCH AND n GREATER_EQUAL 8)
    target_precompile_headers(${target} PRIVATE ${LUMIVEX_PCH_HEADERS})
  endif()
endfunction()
# Every suite takes the headers that lumivex_test_pch (tests/CMakeLists.txt) compiled.
function(lumivex_precompile_test_headers target)
  if(LUMIVEX_PCH)
    target_precompile_headers(${target} REUSE_FROM lumivex_test_pch)
  endif()
endfunction()

# lumivex_room(NAME TYPE DIR... LIBS...) : a room target from every .cpp below its folders.
function(lumivex_room name type)
  cmake_parse_arguments(R "" "" "DIRS;LIBS;PUBLIC_INCLUDE" ${ARGN})
  set(srcs "")
  foreach(d ${R_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
    list(APPEND srcs ${s})
  endforeach()
  add_library(${name} ${type} ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${R_LIBS})
  lumivex_precompile_room_headers(${name})
endfunction()

# lumivex_test(NAME SOURCES... LIBS... [SANITIZE])
# Suites that feed outside input to the code (files, streams, replies, what a scanner or a host
# sends) are the sanitizer set: every suite of a room in LUMIVEX_SANITIZE_ROOMS (tests/CMakeLists.txt)
# and each suite of another room that says SANITIZE. They carry the label unit_sanitize, so that
# ctest -L sanitize picks them out, the target lumivex_sanitize_suites builds just them and
# sanitize_suites.txt in the build folder names their programs, for a machine too small to build
# and run the whole suite twice.
function(lumivex_test name)
  cmake_parse_arguments(T "SANITIZE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lumivex_testsupport GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  lumivex_precompile_test_headers(${name})
  file(RELATIVE_PATH room ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  set(labels unit)
  if(T_SANITIZE OR room IN_LIST LUMIVEX_SANITIZE_ROOMS)
    # One label only: a list would be split by test discovery into separate properties, losing
    # this label and the environment after it. ctest -L takes a pattern, so both "unit" and
    # "sanitize" select it.
    set(labels unit_sanitize)
    add_dependencies(lumivex_sanitize_suites ${name})
    set_property(GLOBAL APPEND PROPERTY LUMIVEX_SANITIZE_SUITES ${name})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${labels}
               ENVIRONMENT QT_QPA_PLATFORM=offscreen
    DISCOVERY_TIMEOUT 60)
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt: rooms join the build by
# being there.
function(lumivex_add_subfolders)
  file(GLOB subs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(sub ${subs})
    if(IS_DIRECTORY ${sub} AND EXISTS ${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()
