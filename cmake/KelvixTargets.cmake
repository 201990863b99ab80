# Helpers that give every target the same warnings and sanitizer flags and
# keep the layer order honest: a library may only link libraries of its own
# or a lower layer.

set(KELVIX_LAYERS base fitting stream events core import calc plot model app)

function(_kelvix_layer_rank layer out)
  list(FIND KELVIX_LAYERS "${layer}" rank)
  if(rank EQUAL -1)
    message(FATAL_ERROR "Unknown layer '${layer}'")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

function(kelvix_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 at -O3 reports overflows inside inlined std::vector code that
    # cannot happen (its known stringop/array-bounds false positives).
    target_compile_options(${target} PRIVATE -Wno-stringop-overflow -Wno-array-bounds -Wno-restrict)
  endif()
  if(KELVIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KELVIX_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=${KELVIX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PUBLIC -fsanitize=${KELVIX_SANITIZE})
  endif()
endfunction()

# kelvix_library(NAME LAYER layer SOURCES ... DEPENDS ...)
function(kelvix_library name)
  cmake_parse_arguments(KL "" "LAYER" "SOURCES;DEPENDS;EXTERNAL" ${ARGN})
  _kelvix_layer_rank(${KL_LAYER} my_rank)
  foreach(dep IN LISTS KL_DEPENDS)
    get_target_property(dep_layer ${dep} KELVIX_LAYER)
    _kelvix_layer_rank(${dep_layer} dep_rank)
    if(dep_rank GREATER my_rank)
      message(FATAL_ERROR "${name} (layer ${KL_LAYER}) must not depend on ${dep} (layer ${dep_layer})")
    endif()
  endforeach()
  add_library(${name} STATIC ${KL_SOURCES})
  set_target_properties(${name} PROPERTIES KELVIX_LAYER ${KL_LAYER})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${KL_DEPENDS} ${KL_EXTERNAL})
  kelvix_target_defaults(${name})
endfunction()

# kelvix_ui_library(NAME LAYER layer SOURCES ... DEPENDS ... QT components...)
# A window library on Qt Widgets: same layer check as the logic libraries,
# so windows of a lower subsystem never reach up to a higher one.
function(kelvix_ui_library name)
  cmake_parse_arguments(KL "" "LAYER" "SOURCES;DEPENDS;QT" ${ARGN})
  _kelvix_layer_rank(${KL_LAYER} my_rank)
  foreach(dep IN LISTS KL_DEPENDS)
    get_target_property(dep_layer ${dep} KELVIX_LAYER)
    _kelvix_layer_rank(${dep_layer} dep_rank)
    if(dep_rank GREATER my_rank)
      message(FATAL_ERROR "${name} (layer ${KL_LAYER}) must not depend on ${dep} (layer ${dep_layer})")
    endif()
  endforeach()
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets ${KL_QT})
  set(qt_targets Qt6::Core Qt6::Gui Qt6::Widgets)
  foreach(c IN LISTS KL_QT)
    list(APPEND qt_targets Qt6::${c})
  endforeach()
  add_library(${name} STATIC ${KL_SOURCES})
  set_target_properties(${name} PROPERTIES KELVIX_LAYER ${KL_LAYER} AUTOMOC ON AUTORCC ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${KL_DEPENDS} ${qt_targets})
  kelvix_target_defaults(${name})
endfunction()

# The sources of one folder; a placeholder keeps a library defined while its
# folder is still empty.
function(kelvix_folder_sources out)
  set(all "")
  foreach(folder IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
