# pelko_precompile(target kind): the heavy headers most of a target's files include, parsed once per
# target instead of once per file. The kinds build on each other; each names only headers the
# target's own dependencies bring (a precompiled header is built with the target's flags):
#   std               the standard library
#   chainlib          + Boost.Multiprecision and nlohmann::json (the chain library's public headers)
#   qt_core           std + Qt Core
#   qt_state          + QCoro and Qt GUI
#   qt_services       + the chain library's heavy headers
#   qt_ui             + Qt Quick and QML
# and each with _test: + GoogleTest and GoogleMock (Qt Test is left to the files that use it).
# Programs of a single file gain nothing: they are left as they are. The test programs of a kind
# that pelko_precompile_holder named share one precompiled header.
set(PELKO_PCH_std <algorithm> <functional> <map> <memory> <optional> <string> <string_view> <vector>)
set(PELKO_PCH_chainlib ${PELKO_PCH_std} <boost/multiprecision/cpp_int.hpp> <nlohmann/json.hpp>)
set(PELKO_PCH_qt_core ${PELKO_PCH_std} <QDateTime> <QDebug> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QList> <QObject> <QString> <QStringList> <QVariant>)
set(PELKO_PCH_qt_state ${PELKO_PCH_qt_core} <QCoro/QCoroTask> <QGuiApplication> <QPointer> <QTimer>)
set(PELKO_PCH_qt_services ${PELKO_PCH_qt_state} <boost/multiprecision/cpp_int.hpp> <nlohmann/json.hpp>)
set(PELKO_PCH_qt_ui ${PELKO_PCH_qt_services} <QCoro/QCoroQmlTask> <QQmlEngine> <QQuickItem> <QQuickWindow>)
set(PELKO_PCH_gtest <gmock/gmock.h> <gtest/gtest.h>)
foreach(kind std chainlib qt_core qt_state qt_services)
  set(PELKO_PCH_${kind}_test ${PELKO_PCH_${kind}} ${PELKO_PCH_gtest})
endforeach()
set(PELKO_PCH_qt_ui_test ${PELKO_PCH_qt_ui} ${PELKO_PCH_gtest})

# A precompiled header is used only where the compile agrees with the one that made it: the same
# position independence (shared libraries' -fPIC against the programs' default), and every macro
# defined when it was made defined alike (macros defined only in the user are fine when the headers
# never read them). Each header file is about 200 MB, so one is made per kind and kind of code, and
# the targets that agree with it reuse it (REUSE_FROM):
#   - libraries: each makes its own (one library reusing another's would depend on it); the test
#     doubles, shared too, reuse the one of the first library of their kind (their -Og -g1 takes a
#     header made at -O2 -g);
#   - test programs: one holder per kind for the whole project (pelko_precompile_holder), built with
#     the libraries the programs link and without Qt Test, whose per-folder macros
#     (QT_TESTCASE_BUILDDIR) the headers never read.
# Shared libraries define no <target>_EXPORTS: nothing reads it, and it would differ between the
# library that made the header and the ones reusing it.
function(pelko_precompile target kind)
  if(NOT DEFINED PELKO_PCH_${kind})
    message(FATAL_ERROR "pelko_precompile: no header kind '${kind}'")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
  if(type STREQUAL "SHARED_LIBRARY" OR pic)
    set(code pic)
  else()
    set(code default)
  endif()
  get_property(libs GLOBAL PROPERTY PELKO_PCH_LIBS_${kind})
  if(libs AND code STREQUAL "default")
    set(holder pelko_pch_${kind})
    if(NOT TARGET ${holder})
      set(source ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "// The holder of the ${kind} precompiled header.\n")
      add_library(${holder} OBJECT ${source})
      target_link_libraries(${holder} PRIVATE ${libs} GTest::gtest GTest::gmock)
      pelko_test_code(${holder})
      target_precompile_headers(${holder} PRIVATE ${PELKO_PCH_${kind}})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
    return()
  endif()
  get_property(owner GLOBAL PROPERTY PELKO_PCH_OWNER_${kind}_${code})
  get_target_property(test_code ${target} PELKO_TEST_CODE)
  if(owner AND test_code)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${PELKO_PCH_${kind}})
  if(NOT owner)
    set_property(GLOBAL PROPERTY PELKO_PCH_OWNER_${kind}_${code} ${target})
  endif()
endfunction()

# pelko_precompile_holder(kind lib...): the test programs of that kind share one precompiled header,
# built with the flags the programs get from the libraries they link (lib...; Qt Test and Qt Quick
# Test are left out, see above). A program whose flags differ where the headers read them is warned
# (-Winvalid-pch) and parses them itself.
function(pelko_precompile_holder kind)
  set(libs ${ARGN})
  list(REMOVE_ITEM libs Qt6::Test Qt6::QuickTest)
  set_property(GLOBAL PROPERTY PELKO_PCH_LIBS_${kind} ${libs})
endfunction()
