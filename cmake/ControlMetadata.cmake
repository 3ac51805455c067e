# uuid_constant(HEADER NAME OUT): the UUID that HEADER defines as `NAME{"{...}"}`, read at configure
# time so that ids written once in C++ can also reach plug-in metadata and test plug-ins.
function(uuid_constant header name out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} definition REGEX "[ ]${name}{\"{")
  string(REGEX MATCH "{[0-9A-Fa-f-]+}" uuid "${definition}")
  if(NOT uuid)
    message(FATAL_ERROR "${header} defines no UUID named ${name}")
  endif()
  set(${out} ${uuid} PARENT_SCOPE)
endfunction()

# control_metadata(TARGET plugin HEADER file NAME constant [FILE name]): writes the plug-in's metadata,
# which names the class id the plug-in creates, from the class id constant in HEADER.
# Q_PLUGIN_METADATA(... FILE "<name>", by default "<plugin>.json") finds it on the target's include path.
function(control_metadata)
  cmake_parse_arguments(M "" "TARGET;HEADER;NAME;FILE" "" ${ARGN})
  if(NOT M_FILE)
    set(M_FILE ${M_TARGET}.json)
  endif()
  uuid_constant(${M_HEADER} ${M_NAME} class_id)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${M_TARGET}_metadata)
  file(CONFIGURE OUTPUT ${folder}/${M_FILE} CONTENT "{ \"classId\": \"${class_id}\" }\n")
  target_include_directories(${M_TARGET} PRIVATE ${folder})
endfunction()

# qt_free(target...): the target is plain C++; it must neither need nor run Qt's code generators.
function(qt_free)
  set_target_properties(${ARGN} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()
