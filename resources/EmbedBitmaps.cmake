# cmake -P script: reads BitmapTable.inc and writes a C++ file holding every listed PNG as bytes.
# Inputs: TABLE (BitmapTable.inc), DIR (folder of the PNG files), OUT (the .cpp to write).
file(STRINGS ${TABLE} entries REGEX "^QUORREL_BITMAP\\(")
set(arrays "")
set(rows "")
set(ids "")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^QUORREL_BITMAP\\(([0-9]+), *([A-Za-z0-9_]+), *\"([^\"]+)\"\\)")
    message(FATAL_ERROR "Bad bitmap table line: ${entry}")
  endif()
  set(id ${CMAKE_MATCH_1})
  set(file ${CMAKE_MATCH_3})
  if(NOT EXISTS ${DIR}/${file})
    message(FATAL_ERROR "Bitmap ${id}: missing file ${DIR}/${file}")
  endif()
  file(READ ${DIR}/${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const std::uint8_t k${id}[] = {${bytes}};\n")
  string(APPEND rows "    {${id}, k${id}, sizeof k${id}, \"${file}\"},\n")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from resources/BitmapTable.inc; do not edit.
#include \"resources/EmbeddedBitmaps.h\"

namespace res::embedded {
namespace {
${arrays}} // namespace

const EmbeddedBitmap kBitmaps[] = {
${rows}    {0, nullptr, 0, nullptr},
};
const std::size_t kBitmapCount = sizeof kBitmaps / sizeof kBitmaps[0] - 1;

} // namespace res::embedded
")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
