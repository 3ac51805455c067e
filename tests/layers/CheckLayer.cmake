# cmake -DBUILD_DIR=dir -DPROBE=name -DFORBIDDEN=header,header... -P CheckLayer.cmake
# Passes when <PROBE>_allowed compiles and each <PROBE>_forbidden<i> fails because header i is not
# found.
function(build target status output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${status} ${result} PARENT_SCOPE)
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

build(${PROBE}_allowed status output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROBE}: the allowed include does not compile:\n${output}")
endif()
string(REPLACE "," ";" headers "${FORBIDDEN}")
set(index 0)
foreach(header ${headers})
  build(${PROBE}_forbidden${index} status output)
  if(status EQUAL 0)
    message(FATAL_ERROR "${PROBE}: ${header} compiles where the layer must not see it")
  endif()
  string(FIND "${output}" "${header}: No such file or directory" missing)
  if(missing EQUAL -1)
    message(FATAL_ERROR "${PROBE}: ${header} failed for another reason than being out of reach:\n${output}")
  endif()
  message(STATUS "${PROBE}: ${header} is out of reach")
  math(EXPR index "${index} + 1")
endforeach()
