# Writes OUTPUT, a C++ source that holds the text of every instrument of
# the library folder FOLDER (FOLDER/instruments/NAME.txt), sorted by name,
# for programs that carry the library inside themselves (the plugin):
#   cmake -DFOLDER=library -DOUTPUT=embedded_instruments.cpp -P embed_library.cmake
file(GLOB files ${FOLDER}/instruments/*.txt)
list(SORT files)
set(entries "")
foreach(file ${files})
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} text)
  string(FIND "${text}" ")vornel\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the end mark of the raw string that would carry it")
  endif()
  string(APPEND entries "    {\"${name}\", R\"vornel(${text})vornel\"},\n")
endforeach()
file(WRITE ${OUTPUT}.new
  "// Written by cmake/embed_library.cmake from the library's instruments.\n"
  "#include \"plugin/embedded_library.h\"\n\n"
  "namespace {\n\nconstexpr EmbeddedInstrument instruments[] = {\n${entries}};\n\n}  // namespace\n\n"
  "std::span<const EmbeddedInstrument> embeddedInstruments()\n{\n    return instruments;\n}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
