# tavro_folder(TARGET FOLDER [PART])
# Makes the headers of the source folder FOLDER reachable as "FOLDER/name.h"
# to TARGET and to whatever links TARGET, and to nothing else. PART: TARGET
# is one of the folder's targets that needs only some of the folders its row
# allows (the folder rules check that it reaches no other, not that it
# reaches them all). The include
# root is a directory of the build holding only a link to FOLDER; the source
# root itself is on no include path, so a file that includes a folder its
# target does not link fails to compile.
function(tavro_folder target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  if(ARGV2 STREQUAL "PART")
    set_property(GLOBAL APPEND PROPERTY TAVRO_FOLDER_TARGETS "${folder}~=${target}")
  else()
    set_property(GLOBAL APPEND PROPERTY TAVRO_FOLDER_TARGETS "${folder}=${target}")
  endif()
endfunction()

# tavro_module_part(FOLDER [LINK ...])
# One of the statement module's folders as a static library tavro_FOLDER of
# all the folder's sources, compiled with hidden symbols: only the module's
# entry point leaves the module.
function(tavro_module_part folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(tavro_${folder} STATIC ${sources})
  set_target_properties(tavro_${folder} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  tavro_folder(tavro_${folder} ${folder})
endfunction()
