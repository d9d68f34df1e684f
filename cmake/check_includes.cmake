# Run by the build (cmake -P) for one layer: fails, naming the rule, when a file of the layer
# includes a header of a folder the layer does not link. Arguments (-D): library, root (the
# project), allowed (folders joined by ",") and files (joined by "|"), stamp (touched when all is well).
cmake_minimum_required(VERSION 3.24)
string(REPLACE "," ";" allowed "${allowed}")
string(REPLACE "|" ";" files "${files}")
set(problems)
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  file(RELATIVE_PATH name ${root} ${file})
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      continue()  # a piece of a line that held a semicolon
    endif()
    set(header ${CMAKE_MATCH_1})
    # A header without a folder is the file's own folder's or one the build writes.
    if(NOT header MATCHES "/")
      continue()
    endif()
    get_filename_component(folder ${header} DIRECTORY)
    if(header MATCHES "\\.\\." OR NOT folder IN_LIST allowed)
      list(APPEND problems "  ${name} includes \"${header}\"")
    endif()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n" listing)
  list(JOIN allowed ", " seen)
  message(FATAL_ERROR "${library} breaks the layer rule: a layer includes only the headers of its "
    "own folder and of the layers below it that it links (here ${seen}).\n${listing}")
endif()
file(TOUCH ${stamp})
