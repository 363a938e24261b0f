# Writes OUT, a C++ file that holds the bytes of FONT for eng::builtinFont().
file(READ ${FONT} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Made by cmake/embed_font.cmake from ${FONT}.\n#include \"engine/display/BuiltinFont.h\"\n\n"
  "namespace eng {\nnamespace {\nconst unsigned char kFont[] = {\n${bytes}\n};\n}  // namespace\n"
  "FontBytes builtinFont() { return {kFont, ${size}}; }\n}  // namespace eng\n")
