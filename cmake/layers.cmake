# The layer rule, kept by the build: a library includes the headers of, and calls, only its own
# folder and the libraries it links. Each folder's CMakeLists.txt links its library to the layer
# below it, so the link chain is the one place the order of the layers is written; virn_layer
# holds a library to it with two checks, one over the include lines and one at link time.
set(VIRN_LAYER_TOOLS ${CMAKE_CURRENT_LIST_DIR})

# The folders, relative to the project, of the library and of every layer it links, near or far.
function(virn_layer_folders library result)
  set(folders)
  set(pending ${library})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(folder ${current} VIRN_LAYER_FOLDER)
    list(APPEND folders ${folder})
    get_target_property(links ${current} LINK_LIBRARIES)
    foreach(link ${links})
      if(TARGET ${link})
        get_target_property(linked_folder ${link} VIRN_LAYER_FOLDER)
        if(linked_folder)
          list(APPEND pending ${link})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${result} ${folders} PARENT_SCOPE)
endfunction()

# Makes the library of the current folder a layer: called after its target_link_libraries, and
# after the layers below it are made.
function(virn_layer library)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(TARGET ${library} PROPERTY VIRN_LAYER_FOLDER ${folder})
  virn_layer_folders(${library} allowed)

  # Includes: every header and source of the folder, checked before the library compiles.
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  string(REPLACE ";" "," allowed_text "${allowed}")
  string(REPLACE ";" "|" files_text "${files}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${library}_includes.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -D library=${library} -D root=${PROJECT_SOURCE_DIR}
            "-D allowed=${allowed_text}" "-D files=${files_text}" -D stamp=${stamp}
            -P ${VIRN_LAYER_TOOLS}/check_includes.cmake
    DEPENDS ${files} ${VIRN_LAYER_TOOLS}/check_includes.cmake
    COMMENT "Checking that ${library} includes no layer above it" VERBATIM)
  add_custom_target(${library}_includes DEPENDS ${stamp})
  add_dependencies(${library} ${library}_includes)

  # Calls: the whole library linked into an empty program with only what it links, so that a
  # call upward is left unresolved; the link is run by a launcher that names the rule. The web
  # page's build (emscripten) has no whole-archive link: the native build checks the same layers.
  if(EMSCRIPTEN)
    return()
  endif()
  add_executable(${library}_calls ${VIRN_LAYER_TOOLS}/layer_calls.cpp)
  target_link_libraries(${library}_calls PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_property(TARGET ${library}_calls PROPERTY RULE_LAUNCH_LINK
    "sh ${VIRN_LAYER_TOOLS}/check_calls.sh ${library} ${allowed_text}")
endfunction()
