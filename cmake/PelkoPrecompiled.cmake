# pelko_precompile(target kind): the heavy headers most of a target's files include, parsed once per
# target instead of once per file. The kinds build on each other; each names only headers the
# target's own dependencies bring (a precompiled header is built with the target's flags):
#   std               the standard library
#   chainlib          + Boost.Multiprecision and nlohmann::json (the chain library's public headers)
#   qt_core           std + Qt Core
#   qt_state          + QCoro and Qt GUI
#   qt_services       + the chain library's heavy headers
#   qt_ui             + Qt Quick and QML
# and each with _test: + GoogleTest and GoogleMock. Qt Test stays out: its headers read macros
# Qt sets per folder, which would make a shared header unusable in the other folders.
# Programs of a single file gain nothing: they are left as they are. The test programs of one kind
# share one precompiled header where pelko_precompile_holder made one for it.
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

function(pelko_precompile target kind)
  if(NOT DEFINED PELKO_PCH_${kind})
    message(FATAL_ERROR "pelko_precompile: no header kind '${kind}'")
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  if(TARGET pelko_pch_${kind})
    target_precompile_headers(${target} REUSE_FROM pelko_pch_${kind})
  else()
    target_precompile_headers(${target} PRIVATE ${PELKO_PCH_${kind}})
  endif()
endfunction()

# pelko_precompile_holder(kind lib...): one precompiled header of that kind for every test program
# of it, built with the flags the programs get from the libraries they link (lib...). A program
# whose flags differ where the headers read them gets a warning (-Winvalid-pch) and parses them.
function(pelko_precompile_holder kind)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/pelko_pch_${kind}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The holder of the ${kind} precompiled header.\n")
  add_library(pelko_pch_${kind} OBJECT ${source})
  target_link_libraries(pelko_pch_${kind} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  pelko_test_code(pelko_pch_${kind})
  target_precompile_headers(pelko_pch_${kind} PRIVATE ${PELKO_PCH_${kind}})
endfunction()
