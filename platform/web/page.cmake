# The web page: the page's platform on the layers below the programs, the entry point, and the
# page's files, all in build/web/ (index.html, page.js, virn.js, virn.wasm).
virn_layer(virn_web platform/web)
target_link_libraries(virn_web PUBLIC virn_platform)

set(VIRN_PAGE_FOLDER ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the page's files go")
add_executable(virn-page programs/virn_web.cpp)
target_include_directories(virn-page PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(virn-page PRIVATE virn_dialogue virn_web)
set_target_properties(virn-page PROPERTIES OUTPUT_NAME virn SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${VIRN_PAGE_FOLDER})
# Asyncify lets the dialogue block as it does in the window: a wait gives the browser its turn and
# the program resumes where it was. The program's failures are C++ exceptions, caught as in the
# window.
target_link_options(virn-page PRIVATE
  -fexceptions
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=262144 "-sASYNCIFY_IMPORTS=['virn_page_yield']"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=5242880
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_virn_file_arrived','_virn_history_link']"
  --js-library ${CMAKE_SOURCE_DIR}/platform/web/page_library.js)
set_property(TARGET virn-page APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/page_library.js)
foreach(file index.html page.js)
  add_custom_command(TARGET virn-page POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/web/${file} ${VIRN_PAGE_FOLDER}/${file})
endforeach()
