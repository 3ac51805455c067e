# Fails when clang-format, with the tree's .clang-format, would change any of the named sources.
# cmake -DCLANG_FORMAT=... -DSTYLE=path/.clang-format -DROOT=dir -DFOLDERS="a;b" -P CheckFormat.cmake
#   checks every C and C++ source under ROOT/<folder> for each folder;
# cmake -DCLANG_FORMAT=... -DSTYLE=... -DFILES="x.cpp;y.cpp" -P CheckFormat.cmake checks those alone.
if(NOT FILES)
  foreach(folder ${FOLDERS})
    file(GLOB_RECURSE found ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.c)
    list(APPEND FILES ${found})
  endforeach()
endif()
list(LENGTH FILES count)
if(count EQUAL 0)
  message(FATAL_ERROR "no source to check")
endif()

set(unformatted "")
foreach(file ${FILES})
  execute_process(COMMAND ${CLANG_FORMAT} --style=file:${STYLE} --dry-run --Werror ${file}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE detail)
  if(NOT result EQUAL 0)
    string(APPEND unformatted "${file}\n")
  endif()
endforeach()
if(unformatted)
  message(FATAL_ERROR "clang-format would change these files (run clang-format -i on them):\n${unformatted}")
endif()
message(STATUS "${count} sources formatted as .clang-format says")
