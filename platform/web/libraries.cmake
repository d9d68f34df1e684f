# The C libraries of the page, compiled to WebAssembly from Debian's own sources (unpacked into
# VIRN_WEB_SOURCES by platform/web/library_sources.sh): zlib, libpng, giflib and lz4, as the
# targets ZLIB::ZLIB, PNG::PNG, GIF::GIF and PkgConfig::LZ4 that the native build finds installed. Included by the
# top-level CMakeLists.txt in the page's build, before the layers, whose compile options it sets.
enable_language(C)
add_compile_options(-fexceptions -Wno-missing-braces)  # the program's failures are exceptions
set(VIRN_WEB_SOURCES "" CACHE PATH "Folder with Debian's zlib, libpng, giflib and lz4 sources unpacked")
if(NOT EXISTS ${VIRN_WEB_SOURCES}/zlib/zlib.h)
  message(FATAL_ERROR "VIRN_WEB_SOURCES (${VIRN_WEB_SOURCES}) holds no zlib: run platform/web/library_sources.sh")
endif()

function(virn_web_library target alias folder)
  list(TRANSFORM ARGN PREPEND ${VIRN_WEB_SOURCES}/${folder}/)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${VIRN_WEB_SOURCES}/${folder})
  target_compile_options(${target} PRIVATE -w)  # their own code, their own warnings
  add_library(${alias} ALIAS ${target})
endfunction()

virn_web_library(web_zlib ZLIB::ZLIB zlib adler32.c compress.c crc32.c deflate.c inffast.c inflate.c
                 inftrees.c trees.c uncompr.c zutil.c)
target_compile_definitions(web_zlib PRIVATE HAVE_UNISTD_H)

virn_web_library(web_png PNG::PNG libpng png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c
                 pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
# libpng's configuration as its own build ships it for every platform.
configure_file(${VIRN_WEB_SOURCES}/libpng/scripts/pnglibconf.h.prebuilt
               ${CMAKE_BINARY_DIR}/web_png/pnglibconf.h COPYONLY)
target_include_directories(web_png PUBLIC ${CMAKE_BINARY_DIR}/web_png)
target_link_libraries(web_png PUBLIC web_zlib)

virn_web_library(web_gif GIF::GIF giflib dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c
                 openbsd-reallocarray.c quantize.c)

# The engine's compressor of the census's cold pages: the page never runs the census, but its
# engine is the one library.
virn_web_library(web_lz4 PkgConfig::LZ4 lz4/lib lz4.c)

# The command lines' header-only library is the programs' only; the page has none.
add_library(CLI11::CLI11 INTERFACE IMPORTED)
