# The web page's program (included by programs/CMakeLists.txt in the page's build): the entry
# point on the dialogue and the page's platform, and the page's files, all in VIRN_PAGE_FOLDER
# (index.html, page.js, virn.js, virn.wasm).
set(VIRN_PAGE_FOLDER ${PROJECT_BINARY_DIR}/page CACHE PATH "Where the page's files go")
set(page_sources ${PROJECT_SOURCE_DIR}/platform/web)
add_executable(virn-page virn_web.cpp)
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
  --js-library ${page_sources}/page_library.js)
set_property(TARGET virn-page APPEND PROPERTY LINK_DEPENDS ${page_sources}/page_library.js)
set(page_files)
foreach(file index.html page.js)
  add_custom_command(OUTPUT ${VIRN_PAGE_FOLDER}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${page_sources}/${file} ${VIRN_PAGE_FOLDER}/${file}
    DEPENDS ${page_sources}/${file})
  list(APPEND page_files ${VIRN_PAGE_FOLDER}/${file})
endforeach()
add_custom_target(page-files ALL DEPENDS ${page_files})
