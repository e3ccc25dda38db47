# Writes an index of the library (library/) as JSON: for each instrument,
# example song and template its name, kind, one-line description and file,
# read from the first line of the file ("# NAME (KIND): DESCRIPTION"). The
# web page lists the library from it.
#
#   cmake -DLIBRARY=path/to/library -DOUTPUT=index.json -P library_index.cmake

function(json_text out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(json "{")
set(first_part TRUE)
foreach(part instruments songs templates)
  file(GLOB files RELATIVE ${LIBRARY} ${LIBRARY}/${part}/*.txt)
  list(SORT files)
  if(NOT first_part)
    string(APPEND json ",")
  endif()
  set(first_part FALSE)
  string(APPEND json "\n  \"${part}\": [")
  set(first TRUE)
  foreach(file ${files})
    get_filename_component(name ${file} NAME_WE)
    file(STRINGS ${LIBRARY}/${file} heading LIMIT_COUNT 1)
    set(kind "")
    set(description "")
    if(heading MATCHES "^# ${name} \\(([a-z]+)\\): (.*)$")
      set(kind "${CMAKE_MATCH_1}")
      set(description "${CMAKE_MATCH_2}")
    endif()
    json_text(description "${description}")
    if(NOT first)
      string(APPEND json ",")
    endif()
    set(first FALSE)
    string(APPEND json "\n    {\"name\": \"${name}\", \"kind\": \"${kind}\", \"description\": ${description}, \"file\": \"${file}\"}")
  endforeach()
  string(APPEND json "\n  ]")
endforeach()
string(APPEND json "\n}\n")
file(WRITE ${OUTPUT} "${json}")
