# Every target of the project links parvela_warnings; the Qt-free raster code links the stricter set.
add_library(parvela_warnings INTERFACE)
target_compile_options(parvela_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wunused -Wformat=2 -Wimplicit-fallthrough
  # The test backends are C, where these two mean nothing.
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>)
if(PARVELA_WERROR)
  target_compile_options(parvela_warnings INTERFACE -Werror)
endif()

add_library(parvela_strict_warnings INTERFACE)
target_link_libraries(parvela_strict_warnings INTERFACE parvela_warnings)
target_compile_options(parvela_strict_warnings INTERFACE -Wconversion -Wsign-conversion -Wold-style-cast)

if(PARVELA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
